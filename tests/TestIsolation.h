#pragma once

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace zotune::test
{
    /** Gives every test a configuration folder of its own inside the test process's, as
        a test that CTest runs in a process of its own has. A manager reads presets.xml
        and scales.xml when it is made, and writes them: in a folder the tests shared,
        one test's presets and scales would reach the next. */
    class ConfigFolderPerTest : public ::testing::EmptyTestEventListener
    {
    public:
        explicit ConfigFolderPerTest (juce::File processFolder)
            : parent (std::move (processFolder)) {}

        void OnTestStart (const ::testing::TestInfo&) override
        {
            testFolder = parent.getNonexistentChildFile ("test", {}, false);
            testFolder.createDirectory();
            ScopedEnvironmentVariable::set ("XDG_CONFIG_HOME", testFolder.getFullPathName());
        }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            testFolder.deleteRecursively();
            ScopedEnvironmentVariable::set ("XDG_CONFIG_HOME", parent.getFullPathName());
        }

    private:
        const juce::File parent;
        juce::File testFolder;
    };
}
