#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace zotune::test
{
    /** Another copy of the program in a process of its own (tests/copies), on this test's
        configuration folder: a second host, or the standalone program beside a host. */
    class OtherCopy
    {
    public:
        /** Starts the copy with these commands; it runs while the test goes on. */
        explicit OtherCopy (const juce::StringArray& commands)
        {
            juce::StringArray args { ZOTUNE_STORAGE_COPY,
                                     juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}) };
            args.addArray (commands);
            started = process.start (args, juce::ChildProcess::wantStdOut);
        }

        /** Waits for the copy to end; what it printed. A copy that does not end well
            fails the test. */
        juce::String finish()
        {
            if (! started)
            {
                ADD_FAILURE() << "the other copy did not start";
                return {};
            }

            const auto output = process.readAllProcessOutput();

            if (! process.waitForProcessToFinish (120000))
            {
                process.kill();
                ADD_FAILURE() << "the other copy did not end";
            }
            else
            {
                EXPECT_EQ (process.getExitCode(), 0u) << output;
            }

            return output;
        }

        /** Runs the commands to the end; what the copy printed. */
        static juce::String run (const juce::StringArray& commands)
        {
            OtherCopy copy (commands);
            return copy.finish();
        }

        /** The lines it printed. */
        static juce::StringArray lines (const juce::String& output)
        {
            auto result = juce::StringArray::fromLines (output.trimEnd());
            result.removeEmptyStrings();
            return result;
        }

    private:
        juce::ChildProcess process;
        bool started = false;
    };
}
