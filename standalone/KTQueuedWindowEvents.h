#pragma once

#include <juce_events/juce_events.h>

/** Hands the program's window events over that the X client library already read from
    the display but nobody dispatched.

    The framework's message loop wakes when the display's connection has bytes to read.
    But its own timers ask the display questions too (is the window minimised, where is
    the pointer), and each answer brings along every event that arrived before it, into
    the client library's queue, leaving nothing to read on the connection. Such an event
    (a close request from the window manager, a key press) would wait until some later
    event happens to arrive: on a quiet display, forever. Checking the queue often and
    dispatching what waits there costs no trip to the display. */
class KTQueuedWindowEvents : private juce::Timer
{
public:
    KTQueuedWindowEvents();
    ~KTQueuedWindowEvents() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (KTQueuedWindowEvents)
};
