#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/** One notifying object's notices on their way to its listeners on the message thread.

    The model's setters run on any thread (the audio thread included: MIDI commands,
    playback, fast-preset loads); its listeners only ever run on the message thread. A
    setter raises a notice here: a few bytes stored under a spin lock that is held only
    for the copy. Nothing is allocated and nothing is posted to the message queue. On
    the message thread a timer takes the waiting notices of every queue of the process,
    in the order they were raised, and hands each to its owner's deliver function, which
    reads the model's values at that moment and calls the listeners.

    A notice raised on the message thread is delivered on its own, as every step of an
    editing gesture is heard. A notice raised on any other thread whose kind is already
    waiting is not queued a second time: the waiting one keeps its place and takes the
    newer value. Listeners read the model at delivery, so they end in the same state;
    and whatever the audio thread raises, a queue never holds more of its notices than
    its owner has kinds, however long the message thread is stalled. (The message
    thread's own notices are capped too, for a program that never lets it deliver.)

    The owner declares the queue as its last member, so that it is gone (and no notice
    can reach the owner) before any other member is destroyed.
*/
class KTNoticeQueue
{
public:
    /** Runs on the message thread for each delivered notice. */
    using Deliver = std::function<void (int kind, juce::int64 value)>;

    /** numKinds: the owner's notices are kinds 0 .. numKinds - 1. */
    KTNoticeQueue (int numKinds, Deliver deliver);
    ~KTNoticeQueue();

    /** Raises a notice. Off the message thread it never allocates and never blocks for
        longer than another thread's copy of a few bytes. A kind outside
        0..numKinds - 1 is ignored. */
    void post (int kind, juce::int64 value = 0);

    /** Notices raised and not yet delivered. */
    int getNumWaiting() const noexcept;

    /** Delivers every waiting notice of the process in the order they were raised
        (message thread). A timer calls it every few milliseconds; tests call it to
        deliver at once. Notices raised by the listeners meanwhile wait for the next
        call. */
    static void deliverPending();

private:
    struct Entry
    {
        juce::uint64 order = 0;
        int kind = 0;
        juce::int64 value = 0;
        bool coalesces = true;
    };

    struct Taken
    {
        juce::uint64 order;
        KTNoticeQueue* queue;
        juce::uint64 serial;
        int kind;
        juce::int64 value;
    };

    class Hub;
    friend class Hub;

    const int numKinds;
    const Deliver deliver;
    juce::uint64 serial = 0;

    mutable juce::SpinLock lock;
    std::vector<Entry> waiting;           // capacity: numKinds + room for postEach entries
    std::vector<Entry> spare;             // swapped with waiting when the notices are taken
    std::vector<int> waitingIndexOfKind;  // where a kind's coalescing notice waits, or -1
    int numEachWaiting = 0;

    // Beyond this many waiting message-thread notices, they coalesce like the others.
    static constexpr int maxEachWaiting = 4096;

    bool postEach (int kind, juce::int64 value);
    void postCoalescing (int kind, juce::int64 value) noexcept;
    void reserveRoomForEach (int numEach);
    void takeWaiting (std::vector<Taken>& into);

    JUCE_DECLARE_NON_COPYABLE (KTNoticeQueue)
};
