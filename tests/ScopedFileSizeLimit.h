#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>

namespace zotune::test
{
    /** Limits the size of any file this process writes, for one scope, as a nearly full
        disk does: a write that goes past the limit writes up to it and then fails with
        EFBIG (the signal the system sends then is only counted meanwhile). */
    class ScopedFileSizeLimit
    {
    public:
        explicit ScopedFileSizeLimit (rlim_t bytes)
        {
            ::getrlimit (RLIMIT_FSIZE, &previous);
            writesPastTheLimit().store (0);
            previousHandler = std::signal (SIGXFSZ, countWritePastTheLimit);

            auto limited = previous;
            limited.rlim_cur = bytes;
            ::setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~ScopedFileSizeLimit()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        /** How many writes went past the limit so far: whether a save was tried at all. */
        int getWritesPastTheLimit() const    { return writesPastTheLimit().load(); }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = SIG_DFL;

        static std::atomic<int>& writesPastTheLimit()
        {
            static std::atomic<int> count { 0 };
            return count;
        }

        static void countWritePastTheLimit (int)
        {
            writesPastTheLimit().fetch_add (1);
        }

        JUCE_DECLARE_NON_COPYABLE (ScopedFileSizeLimit)
    };

    /** The names of the files in a folder, sorted. */
    inline juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }
}
