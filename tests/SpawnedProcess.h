#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zotune::test
{
    /** The memory a process holds (its resident set), in bytes; 0 when it cannot be read. */
    inline long long residentBytesOf (pid_t pid)
    {
        std::ifstream status ("/proc/" + std::to_string (pid) + "/status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::atoll (line.c_str() + 6) * 1024;

        return 0;
    }

    /** Another program started by a test, through posix_spawn.

        A process forked from the tests' many threads may not allocate before it runs the
        new program: an allocator lock held by another thread at the fork stays held in the
        child for ever (the thread sanitizer's own allocator does exactly that). posix_spawn
        runs nothing but system calls before the new program starts, so the tests never
        fork themselves and never use the framework's ChildProcess (which builds its
        argument list after forking).

        Whatever the program writes to its standard output can be read; its standard error
        goes where the tests' own goes, so that what a failing program says is seen. It
        takes the tests' environment, with the settings given ("NAME=value") in place of
        those of the same names. Plain C++, for the tests that do without the framework. */
    class SpawnedProcess
    {
    public:
        enum class Output { ignored, captured };

        /** Starts the program (the first argument: a path, or a name looked up in PATH). */
        SpawnedProcess (std::vector<std::string> arguments, Output output, const std::vector<std::string>& settings = {})
        {
            std::vector<char*> argv;

            for (auto& a : arguments)
                argv.push_back (a.data());

            argv.push_back (nullptr);

            auto environment = environmentWith (settings);
            std::vector<char*> envp;

            for (auto& e : environment)
                envp.push_back (e.data());

            envp.push_back (nullptr);

            int pipeEnds[2] = { -1, -1 };

            if (output == Output::captured && ::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            {
                startError = errno;
                return;
            }

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);

            if (output == Output::captured)
                posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
            else
                posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

            startError = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());

            if (startError != 0)
                pid = -1;

            posix_spawn_file_actions_destroy (&actions);

            if (output == Output::captured)
            {
                ::close (pipeEnds[1]);
                outputEnd = pipeEnds[0];
            }
        }

        ~SpawnedProcess()
        {
            if (pid > 0 && ! exitStatus.has_value())
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }

            if (outputEnd >= 0)
                ::close (outputEnd);
        }

        bool started() const noexcept       { return pid > 0; }
        pid_t getPid() const noexcept       { return pid; }

        /** Why it did not start, when it did not. */
        std::string getStartError() const   { return started() ? std::string() : std::string (std::strerror (startError)); }

        void signal (int sig) const         { if (pid > 0) ::kill (pid, sig); }

        /** Reads its standard output until it closes it or the deadline passes; false on
            the deadline. */
        bool readOutputUntil (std::chrono::steady_clock::time_point deadline)
        {
            while (outputEnd >= 0)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());

                if (left.count() <= 0)
                    return false;

                pollfd p { outputEnd, POLLIN, 0 };

                if (const auto ready = ::poll (&p, 1, (int) left.count()); ready < 0 && errno != EINTR)
                    break;
                else if (ready <= 0)
                    continue;

                char buffer[4096];
                const auto n = ::read (outputEnd, buffer, sizeof (buffer));

                if (n > 0)
                {
                    output.append (buffer, (size_t) n);
                }
                else if (n == 0 || errno != EINTR)
                {
                    ::close (outputEnd);
                    outputEnd = -1;
                }
            }

            return true;
        }

        /** What it wrote to its standard output so far. */
        const std::string& getOutput() const noexcept   { return output; }

        /** Waits until it ends or the deadline passes: its raw wait status, when it ended. */
        std::optional<int> waitUntil (std::chrono::steady_clock::time_point deadline)
        {
            while (pid > 0 && ! exitStatus.has_value())
            {
                int status = 0;

                if (::waitpid (pid, &status, WNOHANG) == pid)
                    exitStatus = status;
                else if (std::chrono::steady_clock::now() >= deadline)
                    break;
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }

            return exitStatus;
        }

        /** Waits for it to end, however long it takes: its raw wait status. */
        int waitForEnd()
        {
            if (pid > 0 && ! exitStatus.has_value())
            {
                int status = 0;
                ::waitpid (pid, &status, 0);
                exitStatus = status;
            }

            return exitStatus.value_or (-1);
        }

    private:
        pid_t pid = -1;
        int startError = 0;
        int outputEnd = -1;
        std::string output;
        std::optional<int> exitStatus;

        static std::vector<std::string> environmentWith (const std::vector<std::string>& settings)
        {
            std::vector<std::string> result;

            const auto setsName = [] (const std::string& setting, const std::string& entry)
            {
                const auto name = setting.substr (0, setting.find ('=') + 1);
                return entry.compare (0, name.size(), name) == 0;
            };

            for (auto** e = environ; *e != nullptr; ++e)
            {
                const std::string entry (*e);

                if (std::none_of (settings.begin(), settings.end(), [&] (const auto& s) { return setsName (s, entry); }))
                    result.push_back (entry);
            }

            result.insert (result.end(), settings.begin(), settings.end());
            return result;
        }
    };
}
