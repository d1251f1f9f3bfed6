#include "TestIsolation.h"

#include <gtest/gtest.h>

using zotune::test::ProcessWideState;

/** The check that runs after every test sees each kind of leak it can put back, and
    puts it back. */
TEST (ProcessWideStateCheck, SeesEveryLeakItCanPutBackAndPutsItBack)
{
    const auto before = ProcessWideState::capture();

    // Left behind on purpose, each as a careless test would leave it.
    KTUserScales::addUserScale ("Left behind", { 0, 4, 7 }, 0);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AudioUnit);
    ::setenv ("HOME", "/nonexistent-home", 1);
    juce::File::getSpecialLocation (juce::File::tempDirectory).setAsCurrentWorkingDirectory();

    const auto differences = ProcessWideState::capture().differencesFrom (before);
    before.restore();

    const auto mentions = [&differences] (const char* text)
    {
        return std::any_of (differences.begin(), differences.end(), [text] (const juce::String& line) { return line.contains (text); });
    };

    EXPECT_EQ (differences.size(), 5) << differences.joinIntoString ("\n");
    EXPECT_TRUE (mentions ("\"Left behind\""));
    EXPECT_TRUE (mentions ("plug-in wrapper type"));
    EXPECT_TRUE (mentions ("next processor"));
    EXPECT_TRUE (mentions ("HOME"));
    EXPECT_TRUE (mentions ("working directory"));

    EXPECT_TRUE (ProcessWideState::capture().differencesFrom (before).isEmpty());
}
