#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#if ! ZOTUNE_TESTS_WITHOUT_ENGINE
 #include "TestIsolation.h"
#endif

#include <cstdlib>

namespace
{
    // Every test process gets a fresh, empty configuration folder, so no test can read
    // or write the user's real presets and scales.
    juce::File makeFreshConfigFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zotune-tests-" + juce::String (juce::Time::currentTimeMillis())
                                         + "-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
        folder.createDirectory();
        return folder;
    }
}

int main (int argc, char** argv)
{
    const auto configFolder = makeFreshConfigFolder();
    ::setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);
   #if ! ZOTUNE_TESTS_WITHOUT_ENGINE
    // In this order: the check sees each test's own folder at both ends. Appended after
    // the printer, the check runs before the result is printed (a test's end is told to
    // the listeners last to first), so a leak is a failure of the test that leaked.
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append (new zotune::test::ConfigFolderPerTest (configFolder));
    listeners.Append (new zotune::test::ProcessWideStateCheck());
   #endif

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    configFolder.deleteRecursively();
    return result;
}
