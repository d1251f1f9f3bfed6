#pragma once

#include "SpawnedProcess.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace zotune::test
{
    /** Another copy of the program in a process of its own (tests/copies), on this test's
        configuration folder: a second host, or the standalone program beside a host. */
    class OtherCopy
    {
    public:
        /** Starts the copy with these commands; it runs while the test goes on. */
        explicit OtherCopy (const juce::StringArray& commands)
            : process (argumentsFor (commands), SpawnedProcess::Output::captured)
        {
        }

        /** Waits for the copy to end; what it printed. A copy that does not end well
            fails the test. */
        juce::String finish()
        {
            return finish (std::chrono::minutes (2), std::numeric_limits<juce::int64>::max());
        }

        /** The same for a copy that may hang or read without end: one that has not ended
            within timeout, or holds more than maxResidentBytes of memory meanwhile, is
            ended and fails the test, with why. */
        juce::String finish (std::chrono::milliseconds timeout, juce::int64 maxResidentBytes)
        {
            if (! process.started())
            {
                ADD_FAILURE() << "the other copy did not start: " << process.getStartError();
                return {};
            }

            const auto deadline = std::chrono::steady_clock::now() + timeout;
            auto ended = false, tooLarge = false;

            while (! ended && ! tooLarge && std::chrono::steady_clock::now() < deadline)
            {
                ended = process.readOutputUntil (std::min (deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds (10)));
                tooLarge = residentBytesOf (process.getPid()) > maxResidentBytes;
            }

            const auto status = ended ? process.waitUntil (deadline) : std::nullopt;

            // Not left to eat the machine's memory, or to hold what it holds, meanwhile.
            if (! status.has_value())
            {
                process.signal (SIGKILL);
                process.waitForEnd();
            }
            const auto output = juce::String::fromUTF8 (process.getOutput().data(), (int) process.getOutput().size());

            if (tooLarge)
            {
                ADD_FAILURE() << "the other copy took more than " << maxResidentBytes << " bytes of memory: " << output;
            }
            else if (! status.has_value())
            {
                ADD_FAILURE() << "the other copy did not end within " << timeout.count() << " ms: " << output;
            }
            else
            {
                const auto code = status.value_or (-1);
                EXPECT_TRUE (WIFEXITED (code) && WEXITSTATUS (code) == 0) << "status " << code << ": " << output;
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
        SpawnedProcess process;

        static std::vector<std::string> argumentsFor (const juce::StringArray& commands)
        {
            std::vector<std::string> args { ZOTUNE_STORAGE_COPY,
                                            juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}).toStdString() };

            for (const auto& c : commands)
                args.push_back (c.toStdString());

            return args;
        }
    };
}
