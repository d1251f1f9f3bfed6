#include "HungOutputLibrary.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    /** Far beyond anything the test needs: reached only when something hangs. */
    constexpr auto hangLimit = std::chrono::seconds (60);

    /** How long closing the output waits for a thread held in its device. */
    constexpr int stopTimeoutMs = 100;

    /** The device, all of it code of this program: it hangs in a send while held, and
        records what it took. */
    class Device
    {
    public:
        explicit Device (bool startHeld) : held (startHeld) {}

        static void send (void* context, const unsigned char* bytes, int numBytes)
        {
            static_cast<Device*> (context)->take (bytes, numBytes);
        }

        ZotuneTestDevice face()     { return { this, &Device::send }; }

        void release()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            held = false;
            changed.notify_all();
        }

        bool waitUntilEntered (size_t count)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, hangLimit, [&] { return numEntered >= count; });
        }

        bool waitUntilTaken (size_t count)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, hangLimit, [&] { return taken.size() >= count; });
        }

        std::vector<std::vector<int>> getTaken()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return taken;
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        bool held;
        size_t numEntered = 0;
        std::vector<std::vector<int>> taken;

        void take (const unsigned char* bytes, int numBytes)
        {
            std::unique_lock<std::mutex> lock (mutex);
            ++numEntered;
            changed.notify_all();
            changed.wait (lock, [this] { return ! held; });
            taken.emplace_back (bytes, bytes + numBytes);
            changed.notify_all();
        }
    };

    int countThreads()
    {
        int count = 0;

        if (auto* dir = opendir ("/proc/self/task"))
        {
            while (auto* entry = readdir (dir))
                if (entry->d_name[0] != '.')
                    ++count;

            closedir (dir);
        }

        return count;
    }

    bool waitForThreadCount (int count)
    {
        const auto deadline = Clock::now() + hangLimit;

        while (countThreads() != count)
        {
            if (Clock::now() > deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    }

    bool isLibraryMapped()
    {
        std::ifstream maps ("/proc/self/maps");
        const std::string name = std::strrchr (ZOTUNE_HUNG_OUTPUT_LIBRARY, '/') + 1;

        for (std::string line; std::getline (maps, line);)
            if (line.find (name) != std::string::npos)
                return true;

        return false;
    }

    /** The library, loaded as a host loads a plug-in. */
    struct Library
    {
        Library() : handle (dlopen (ZOTUNE_HUNG_OUTPUT_LIBRARY, RTLD_NOW | RTLD_LOCAL))
        {
            if (handle != nullptr)
            {
                open  = reinterpret_cast<ZotuneTestOpenOutput>  (dlsym (handle, "zotuneTestOpenOutput"));
                send  = reinterpret_cast<ZotuneTestSendNote>    (dlsym (handle, "zotuneTestSendNote"));
                close = reinterpret_cast<ZotuneTestCloseOutput> (dlsym (handle, "zotuneTestCloseOutput"));
            }
        }

        bool isUsable() const noexcept   { return open != nullptr && send != nullptr && close != nullptr; }

        void unload()
        {
            dlclose (handle);
            handle = nullptr;
        }

        void* handle;
        ZotuneTestOpenOutput open = nullptr;
        ZotuneTestSendNote send = nullptr;
        ZotuneTestCloseOutput close = nullptr;
    };

    /** Ends the child process: 0 when every check held, else the first failed check's
        line, after naming it. */
    #define CHILD_CHECK(condition) \
        do { if (! (condition)) { std::fprintf (stderr, "failed in the child: %s\n", #condition); std::fflush (stderr); std::_Exit (__LINE__ % 250 + 1); } } while (false)

    /** Runs what a host process does in a child process, so that a crash fails this test
        rather than ending the test program. Returns how the child ended. */
    std::string runAsHost (const std::function<void()>& host)
    {
        const auto pid = fork();

        if (pid == 0)
        {
            host();
            std::exit (0);      // as a host ends, with the library's own ending run
        }

        if (pid < 0)
            return "fork failed";

        const auto deadline = Clock::now() + 2 * hangLimit;
        int status = 0;

        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (Clock::now() > deadline)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                return "hung";
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        if (WIFSIGNALED (status))
            return std::string ("killed by signal ") + std::to_string (WTERMSIG (status)) + " (" + strsignal (WTERMSIG (status)) + ")";

        return "exit " + std::to_string (WEXITSTATUS (status));
    }

    const std::vector<int> noteOn64 { 0x90, 64, 100 }, noteOff64 { 0x80, 64, 0 };
}

//==============================================================================
TEST (LibraryUnload, AHostThatUnloadsThePluginWhileAnOutputThreadHangsInItsDeviceLivesOnAndTheThreadEnds)
{
    // The output's device hangs in a note; closing it leaves its thread there; the host
    // removes the plug-in and unloads its library; then the device lets go. The thread
    // sends its note-off and ends, and the host goes on.
    const auto outcome = runAsHost ([]
    {
        const auto threadsBefore = countThreads();
        Library library;
        CHILD_CHECK (library.isUsable());

        Device device (true);
        auto* output = library.open (device.face(), stopTimeoutMs);
        library.send (output, 64);
        CHILD_CHECK (device.waitUntilEntered (1));
        CHILD_CHECK (library.close (output) == 1);

        library.unload();
        device.release();

        CHILD_CHECK (device.waitUntilTaken (2));
        CHILD_CHECK (device.getTaken() == (std::vector<std::vector<int>> { noteOn64, noteOff64 }));
        CHILD_CHECK (waitForThreadCount (threadsBefore));
    });

    EXPECT_EQ (outcome, "exit 0");
}

TEST (LibraryUnload, WithNoThreadLeftBehindTheLibraryUnloadsAsUsual)
{
    // A device that works: its thread ends when the output closes, and the library is
    // gone from the process once the host unloads it; nothing keeps it.
    const auto outcome = runAsHost ([]
    {
        const auto threadsBefore = countThreads();
        Library library;
        CHILD_CHECK (library.isUsable());

        Device device (false);
        auto* output = library.open (device.face(), stopTimeoutMs);
        library.send (output, 64);
        CHILD_CHECK (device.waitUntilTaken (1));
        CHILD_CHECK (library.close (output) == 0);
        CHILD_CHECK (device.getTaken() == (std::vector<std::vector<int>> { noteOn64, noteOff64 }));
        CHILD_CHECK (waitForThreadCount (threadsBefore));

        library.unload();
        CHILD_CHECK (! isLibraryMapped());
    });

    EXPECT_EQ (outcome, "exit 0");
}
