/*
 * Carries SIGINT and SIGTERM from a signal handler to the message loop through one process-wide
 * pipe. The constructor opens the pipe, has the loop watch its read end and only then installs the
 * handler, so a byte always finds a reader registered. The destructor removes just the loop's
 * callback. On other platforms the callback is stored but not called.
 */
#include "KTQuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>

namespace
{
    // Created once per process and never closed: a handler may run at any moment.
    int signalPipe[2] = { -1, -1 };

    void writeQuitByte (int)
    {
        // The interrupted code may be about to read errno, which write can change.
        const auto savedErrno = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
        errno = savedErrno;
    }

    bool openSignalPipe()
    {
        return signalPipe[0] >= 0 || ::pipe2 (signalPipe, O_NONBLOCK | O_CLOEXEC) == 0;
    }

    // Signals that piled up give one request; the non-blocking read ends the loop once the pipe is
    // empty.
    void drainSignalPipe (int fd)
    {
        char bytes[64];

        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {}
    }
}

KTQuitSignals::KTQuitSignals (std::function<void()> callback)
    : onQuitRequest (std::move (callback))
{
    if (! openSignalPipe())
        return;

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [this] (int fd)
    {
        drainSignalPipe (fd);

        if (onQuitRequest != nullptr)
            onQuitRequest();
    });

    watching = true;

    struct sigaction action {};
    action.sa_handler = writeQuitByte;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

KTQuitSignals::~KTQuitSignals()
{
    if (watching)
        juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
}

#else

KTQuitSignals::KTQuitSignals (std::function<void()> callback) : onQuitRequest (std::move (callback)) {}
KTQuitSignals::~KTQuitSignals() = default;

#endif
