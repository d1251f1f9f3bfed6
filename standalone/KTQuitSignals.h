#pragma once

#include <functional>

/** Turns the operating system's quit signals (SIGINT from a terminal, SIGTERM from a
    logout or a service manager) into a quit request on the message thread, so the
    program ends through its ordinary quit path and writes its state.

    The signal handler only writes a byte into a pipe that the message loop watches;
    nothing else is safe inside a handler. Further signals while the program quits are
    requests like the first one. The handlers stay installed for the life of the
    process (with the pipe), so a signal late in the shutdown changes nothing. */
class KTQuitSignals
{
public:
    explicit KTQuitSignals (std::function<void()> onQuitRequest);
    ~KTQuitSignals();

private:
    std::function<void()> onQuitRequest;
    bool watching = false;

    KTQuitSignals (const KTQuitSignals&) = delete;
    KTQuitSignals& operator= (const KTQuitSignals&) = delete;
};
