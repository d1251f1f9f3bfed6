// The framework's X declarations (display, client library entry points) are wanted here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "KTQueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
    // Short enough that a waiting key press or close request is not felt as a delay.
    constexpr int checkIntervalMs = 20;
}

KTQueuedWindowEvents::KTQueuedWindowEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    startTimer (checkIntervalMs);
   #endif
}

KTQueuedWindowEvents::~KTQueuedWindowEvents()
{
    stopTimer();
}

void KTQueuedWindowEvents::timerCallback()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    int waiting = 0;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x->xEventsQueued (display, QueuedAlready);
    }

    // The framework's own handler of the connection reads the queue empty and dispatches
    // each event as if the connection had woken the loop.
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
   #endif
}
