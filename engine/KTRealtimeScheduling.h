#pragma once

/** Real-time scheduling for the program's own threads whose lateness the user hears:
    an external output's sending thread and the standalone program's silent clock.

    On a busy machine a thread under ordinary scheduling can wait for a core for half a
    second; one under real-time scheduling runs as soon as it wakes. The system grants
    it only where the user may have it (a rights limit, a container), so a thread asks
    and carries on under ordinary scheduling when refused. The framework's own
    non-real-time priorities are all the same ordinary scheduling on Linux: there is
    nothing between the two. */
struct KTRealtimeScheduling
{
    /** The priority both threads ask for, on the framework's real-time scale of 0..10
        (juce::Thread::RealtimeOptions): near the top, as an audio driver's thread. */
    static constexpr int timeCriticalPriority = 9;

    /** Asks for round-robin real-time scheduling for the calling thread at this priority
        (0..10, mapped onto the system's range as the framework maps it). Returns true
        when granted; when refused the thread keeps the scheduling it had. */
    static bool requestForCurrentThread (int priority) noexcept;

    /** True when the calling thread runs under real-time scheduling. */
    static bool isCurrentThreadRealtime() noexcept;
};
