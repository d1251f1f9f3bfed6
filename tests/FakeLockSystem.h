#pragma once

#include "KTFileLock.h"

#include <cerrno>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace zotune::test
{
    /** A file system that answers the lock's calls as some do where this test runs on
        another: a folder's flock answered with an error, or taken on this computer alone
        (it succeeds and keeps nobody out, as on a network share), the lock file's likewise,
        and statfs telling another type of file system. What is not faked is answered by
        the system. */
    class FakeLockSystem : public KTFileLock::System
    {
    public:
        /** A flock answered as the system answers it. */
        static constexpr int asTheSystemDoes = 0;

        /** A flock that succeeds and keeps no other copy out. */
        static constexpr int onThisComputerAlone = -1;

        struct Answers
        {
            int folder = asTheSystemDoes;           // or an errno value, or onThisComputerAlone
            int lockFile = asTheSystemDoes;
            long fileSystemType = 0;                // statfs's f_type; 0: the system's own
        };

        explicit FakeLockSystem (Answers a) : answers (a) {}

        int lockAtOnce (int fd) const override
        {
            struct stat info {};
            const auto answer = ::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode) ? answers.folder : answers.lockFile;

            if (answer == onThisComputerAlone)
                return 0;

            if (answer != asTheSystemDoes)
            {
                errno = answer;
                return -1;
            }

            return ::flock (fd, LOCK_EX | LOCK_NB);
        }

        int describeFileSystem (int fd, struct statfs& info) const override
        {
            const auto described = ::fstatfs (fd, &info);

            if (described == 0 && answers.fileSystemType != 0)
                info.f_type = (decltype (info.f_type)) answers.fileSystemType;

            return described;
        }

        /** The option that makes another copy of the program (tests/copies) answer so too. */
        juce::StringArray optionForACopy() const
        {
            return { optionName, juce::String (answers.folder), juce::String (answers.lockFile), juce::String ((juce::int64) answers.fileSystemType) };
        }

        /** The answers of that option, when the arguments start with it (which it then
            takes from them). */
        static std::optional<Answers> takeOption (juce::StringArray& args)
        {
            if (args.size() < 4 || args[0] != optionName)
                return std::nullopt;

            const Answers taken { args[1].getIntValue(), args[2].getIntValue(), (long) args[3].getLargeIntValue() };
            args.removeRange (0, 4);
            return taken;
        }

    private:
        static constexpr const char* optionName = "--lock-answers";
        const Answers answers;
    };

    /** Every lock of this process is taken on that file system while it lives. */
    class ScopedFakeLockSystem
    {
    public:
        explicit ScopedFakeLockSystem (FakeLockSystem::Answers answers) : system (answers)
        {
            KTFileLock::useSystem (&system);
        }

        ~ScopedFakeLockSystem()
        {
            KTFileLock::useSystem (nullptr);
        }

    private:
        const FakeLockSystem system;

        JUCE_DECLARE_NON_COPYABLE (ScopedFakeLockSystem)
    };
}
