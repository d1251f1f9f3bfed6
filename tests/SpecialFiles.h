#pragma once

#include "SpawnedProcess.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zotune::test
{
    /** What other tools and users can leave where one of the user's files should be,
        other than a file, and what the user is told of it. */
    struct SpecialFile
    {
        enum class Kind { namedPipe, linkToNamedPipe, linkToZeroDevice, linkToDeviceNode };

        const char* what;
        Kind kind;
        const char* reason;         // as "Could not read presets.xml: <reason>" tells it
    };

    inline const std::vector<SpecialFile>& specialFiles()
    {
        static const std::vector<SpecialFile> all {
            { "a named pipe",            SpecialFile::Kind::namedPipe,        "it is a named pipe, not a file" },
            { "a link to a named pipe",  SpecialFile::Kind::linkToNamedPipe,  "it is a named pipe, not a file" },
            { "a link to /dev/zero",     SpecialFile::Kind::linkToZeroDevice, "it is a device, not a file" },
            { "a link to a device node", SpecialFile::Kind::linkToDeviceNode, "it is a device, not a file" },
        };

        return all;
    }

    /** Makes the special file at path; what a link leads to is made in the folder
        elsewhere. Empty when it was made, or why it could not be (a device node needs
        root), for the test to skip that case with. */
    inline std::string placeSpecialFile (const SpecialFile& special, const juce::File& path, const juce::File& elsewhere)
    {
        path.getParentDirectory().createDirectory();
        elsewhere.createDirectory();
        path.deleteRecursively();

        const auto makeNode = [] (const juce::File& node, unsigned int major, unsigned int minor) -> std::string
        {
            if (::mknod (node.getFullPathName().toRawUTF8(), S_IFCHR | 0666, ::makedev (major, minor)) == 0)
                return {};

            return "a device node cannot be made here (" + std::string (std::strerror (errno)) + "; it needs root)";
        };

        const auto link = [&path] (const juce::File& target) -> std::string
        {
            if (::symlink (target.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()) == 0)
                return {};

            return "the link cannot be made: " + std::string (std::strerror (errno));
        };

        switch (special.kind)
        {
            case SpecialFile::Kind::namedPipe:
                return ::mkfifo (path.getFullPathName().toRawUTF8(), 0666) == 0 ? std::string()
                                                                                : "mkfifo: " + std::string (std::strerror (errno));

            case SpecialFile::Kind::linkToNamedPipe:
            {
                const auto pipe = elsewhere.getChildFile (path.getFileName() + ".pipe");
                pipe.deleteFile();

                if (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0666) != 0)
                    return "mkfifo: " + std::string (std::strerror (errno));

                return link (pipe);
            }

            case SpecialFile::Kind::linkToZeroDevice:
            {
                // Root may replace /dev/zero itself, which a program that saves over what it
                // read would do: root's link leads to a node of its own that reads the
                // same, endless zeros. Any other user's leads to /dev/zero.
                if (::geteuid() != 0)
                    return link (juce::File ("/dev/zero"));

                const auto node = elsewhere.getChildFile (path.getFileName() + ".zero");
                node.deleteFile();

                if (auto failure = makeNode (node, 1, 5); ! failure.empty())
                    return failure;

                return link (node);
            }

            case SpecialFile::Kind::linkToDeviceNode:
            {
                // The numbers of /dev/null: read, it ends at once, as an empty file would.
                const auto node = elsewhere.getChildFile (path.getFileName() + ".node");
                node.deleteFile();

                if (auto failure = makeNode (node, 1, 3); ! failure.empty())
                    return failure;

                return link (node);
            }
        }

        return "unknown kind";
    }

    /** What stands at path, links followed one by one: "named pipe", "character device
        1:3", "link to <path>: <what stands there>", "regular file", "folder", "nothing". */
    inline std::string describeWhatStandsAt (const juce::File& path, int linksFollowed = 0)
    {
        struct stat info {};

        if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
            return "nothing";

        if (S_ISLNK (info.st_mode) && linksFollowed < 8)
        {
            char target[4096] = {};
            const auto length = ::readlink (path.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
            const juce::String named (juce::CharPointer_UTF8 (target), (size_t) std::max<ssize_t> (0, length));
            const auto linked = path.getParentDirectory().getChildFile (named);
            return "link to " + named.toStdString() + ": " + describeWhatStandsAt (linked, linksFollowed + 1);
        }

        if (S_ISFIFO (info.st_mode))
            return "named pipe";

        if (S_ISCHR (info.st_mode))
            return "character device " + std::to_string (major (info.st_rdev)) + ":" + std::to_string (minor (info.st_rdev));

        if (S_ISREG (info.st_mode))
            return "regular file";

        if (S_ISDIR (info.st_mode))
            return "folder";

        return "something else";
    }

    /** The named pipe that path leads to, or File() when it leads to none. */
    inline juce::File namedPipeAt (const juce::File& path)
    {
        struct stat info {};

        if (::stat (path.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISFIFO (info.st_mode))
            return {};

        return path;
    }

    /** Watches an operation of this process that meets a special file, so that the test
        fails rather than hangs when the operation waits on it or reads it without end.

        Past the deadline the operation counts as hung, and a reader waiting on the named
        pipe it names for a writer is let go: the pipe is opened for writing and closed,
        so the reader's open returns and its read finds the pipe's end. A reader that
        takes more than maxGrowth bytes of memory beyond what the process held when the
        watch began ends the process with a message: nothing else stops a read without
        end before it takes the machine's memory. */
    class SpecialFileReadWatch
    {
    public:
        SpecialFileReadWatch (juce::File pipeToLetGo, std::chrono::milliseconds deadline, juce::int64 maxGrowth = (juce::int64) 1 << 30)
            : pipe (std::move (pipeToLetGo)),
              memoryLimit (residentBytesOf (::getpid()) + maxGrowth),
              watcher ([this, deadline] { watch (deadline); })
        {
        }

        ~SpecialFileReadWatch()
        {
            operationReturned();
            watcher.join();
        }

        /** Called once the operation returned. */
        void operationReturned()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                returned = true;
            }

            changed.notify_all();
        }

        /** True when the operation had not returned by the deadline. */
        bool hung() const noexcept      { return deadlinePassed.load(); }

    private:
        const juce::File pipe;
        const juce::int64 memoryLimit;
        std::mutex mutex;
        std::condition_variable changed;
        bool returned = false;
        std::atomic<bool> deadlinePassed { false };
        std::thread watcher;

        void watch (std::chrono::milliseconds deadline)
        {
            const auto giveUpAt = std::chrono::steady_clock::now() + deadline;
            std::unique_lock<std::mutex> lock (mutex);

            while (! returned)
            {
                if (residentBytesOf (::getpid()) > memoryLimit)
                {
                    std::fprintf (stderr, "A special file is read without end: the test process ends here.\n");
                    std::fflush (stderr);
                    std::_Exit (EXIT_FAILURE);
                }

                // Again and again: the reader may open the pipe anew after each let-go.
                if (std::chrono::steady_clock::now() >= giveUpAt)
                {
                    deadlinePassed = true;
                    letGoOfPipe();
                }

                changed.wait_for (lock, std::chrono::milliseconds (5));
            }
        }

        void letGoOfPipe() const
        {
            if (pipe == juce::File())
                return;

            const auto fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

            if (fd >= 0)
                ::close (fd);
        }
    };
}
