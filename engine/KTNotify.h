#pragma once

#include <juce_events/juce_events.h>

/** Posting of listener notifications to the message thread.

    Model setters run on the message thread and on the audio thread (MIDI commands,
    playback); their listeners must only ever run on the message thread, and a
    notification may still be queued when its sender is destroyed. So every
    notification is posted through here with a weak reference to its sender: a posted
    call whose sender is gone does nothing.

    The sender class must be JUCE_DECLARE_WEAK_REFERENCEABLE and must call
    KTNotify::prime (this) in its constructor, so that the shared weak-reference block
    exists before two threads can race to create it.
*/
namespace KTNotify
{
    template <typename Owner>
    void prime (Owner* owner)
    {
        juce::WeakReference<Owner> ref (owner);
        juce::ignoreUnused (ref);
    }

    /** Posts fn (Owner&) to the message thread; it runs only if owner is still alive. */
    template <typename Owner, typename Fn>
    void post (Owner* owner, Fn&& fn)
    {
        juce::WeakReference<Owner> weak (owner);
        juce::MessageManager::callAsync ([weak, f = std::forward<Fn> (fn)]() mutable
        {
            if (auto* o = weak.get())
                f (*o);
        });
    }
}
