/*
 * Asks the system to schedule the calling thread in real time and queries it for the current
 * state, keeping none itself.
 */
#include "KTRealtimeScheduling.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <pthread.h>
 #include <sched.h>
#endif

bool KTRealtimeScheduling::requestForCurrentThread (int priority) noexcept
{
   #if JUCE_WINDOWS
    // Every priority asks for the same level here.
    juce::ignoreUnused (priority);
    return SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
   #else
    // A failed query returns -1; the two limits still leave a range of at least one step.
    const auto lowest = juce::jmax (0, sched_get_priority_min (SCHED_RR));
    const auto highest = juce::jmax (lowest + 1, sched_get_priority_max (SCHED_RR));

    sched_param param {};
    // With Linux's range of 1..99, priority 9 gives 1 + 98 * 9 / 10 = 89.
    param.sched_priority = juce::jmap (juce::jlimit (0, 10, priority), 0, 10, lowest, highest);

    // Refused (EPERM) without the rights: the thread's scheduling stays as it was.
    return pthread_setschedparam (pthread_self(), SCHED_RR, &param) == 0;
   #endif
}

bool KTRealtimeScheduling::isCurrentThreadRealtime() noexcept
{
   #if JUCE_WINDOWS
    return GetThreadPriority (GetCurrentThread()) == THREAD_PRIORITY_TIME_CRITICAL;
   #else
    int policy = 0;
    sched_param param {};

    // First-in-first-out counts too, though requests use round-robin; a failed query reads as
    // false.
    return pthread_getschedparam (pthread_self(), &policy, &param) == 0
            && (policy == SCHED_RR || policy == SCHED_FIFO);
   #endif
}
