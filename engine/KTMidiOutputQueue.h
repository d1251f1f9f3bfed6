#pragma once

#include "KTNoteAdmission.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

/** Everything an external output's sending thread works with: the events handed over
    for the device, the device, and what the device is sounding.

    The output and its sending thread share it. A device can hang in a send; then the
    output gives up waiting for the thread and counts as closed, and the thread, when
    the device lets go at last, still finds everything it touches here and frees it as
    it ends.

    Handing over (one thread at a time, the audio thread among them) only copies events
    into queues made in advance, without a lock: nothing is allocated, the sending thread
    is never waited for, and a block costs in proportion to its events. Waking the
    sending thread takes a mutex that thread holds only to look at its flags, never
    while it sends.

    Queued events go out in the order they were handed over, each at its time stamp or,
    when the device is behind, right after the one before it, so a note-off never
    overtakes its note-on. A device that can't keep up falls behind: a note-on that is
    more than maxNoteOnLatenessMs late by the time its turn comes is left out with its
    note-off, while the note-off of a note the device was sent always goes. So a slow
    device plays late notes no later than that, never hangs a note, and drops notes
    rather than falling further behind.

    A message sent ahead of the queue (the panic, the transport's stop, a rerouting)
    is there to end notes now: it goes before everything queued, what was handed over
    before it and not yet sent is dropped, and every note the device still sounds gets
    its note-off first. So nothing handed over before it sounds after it, and no note
    is left hanging.

    A queue that runs full leaves out later note-ons, each with its note-off, and keeps
    room for what must follow a note that got in (KTNoteAdmission).

    A queue can be told to send nothing before the queues of earlier outputs on the same
    device have finished: their sending threads were asked to end and may still be ending
    their notes, or waiting in the device to be let go. Their note-offs then reach the
    device first and never cut short a note of this queue; what this one was handed
    meanwhile goes by the rule for late note-ons. */
class KTMidiOutputQueue : public std::enable_shared_from_this<KTMidiOutputQueue>
{
public:
    /** Where due messages go. Called from the sending thread only. */
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    };

    /** Milliseconds on the clock the time stamps are on. */
    using Clock = std::function<double()>;

    /** The riffs send note-ons, note-offs and controllers: three bytes at most. Longer
        messages are not sent. */
    static constexpr int maxMessageBytes = 3;

    /** The framework's own output drops what is more than 200 ms late: a note that
        late no longer belongs to the music around it. */
    static constexpr double maxNoteOnLatenessMs = 200.0;

    /** No note-on is ever too late (tests that look at order alone). */
    static constexpr double neverTooLate = std::numeric_limits<double>::infinity();

    /** Messages sent ahead of the queue come a few at a time (the panic sends two per
        riff); this holds far more than come between two turns of the sending thread. */
    static constexpr int aheadOfQueueCapacity = 256;

    /** capacity: the events the queue holds. clock: where "now" is read; the framework's
        high-resolution millisecond counter when empty. lateness: how late a note-on may
        be and still go. */
    KTMidiOutputQueue (std::unique_ptr<Sink> sink, int capacity, Clock clock, double maxLatenessMs);
    ~KTMidiOutputQueue();

    //==============================================================================
    /** Queues a block's events, each stamped start + samplePosition * 1000 / rate. */
    void handOver (const juce::MidiBuffer& buffer, double start, double samplesPerSecond) noexcept;

    /** Queues a message to go ahead of everything queued (see above). */
    void handOverAheadOfQueue (const juce::MidiMessage& message) noexcept;

    /** Forgets everything handed over and everything the device was sent; only while no
        sending thread runs. */
    void reset() noexcept;

    /** Sends nothing before earlier has finished (see above); only while no sending
        thread runs. Any number of earlier queues may be given. */
    void sendAfter (std::shared_ptr<KTMidiOutputQueue> earlier);

    //==============================================================================
    /** The sending thread's loop: returns once asked to, after dropping what is queued
        and ending every note the device still sounds. */
    void run();

    /** Asks the sending thread to end, at once, however far off its next event is. */
    void requestExit() noexcept;

    /** Waits until run() has returned or the timeout has passed; true when it returned. */
    bool waitUntilFinished (int timeoutMs);

    /** True while no sending thread works on the queue: before it is first reset for
        one, and once run() has returned. Never waits. */
    bool hasFinished() const noexcept                  { return finished.load(); }

private:
    struct Event
    {
        double time = 0.0;
        std::array<juce::uint8, maxMessageBytes> bytes {};
        juce::uint8 numBytes = 0;
    };

    class Ring;

    std::unique_ptr<Sink> sink;
    Clock clock;
    double maxLatenessMs;

    std::unique_ptr<Ring> queued, aheadOfQueue;
    KTNoteAdmission admission;

    // Counts of queued events, handed over and taken, and how many of those handed over
    // a message ahead of the queue drops: its sending thread drops up to there.
    juce::int64 numHandedOver = 0;                  // the handing-over thread's
    juce::int64 numTaken = 0;                       // the sending thread's
    std::atomic<juce::int64> dropThrough { 0 };

    // Sending thread only: which notes (channel * 128 + note) the device is sounding.
    std::array<bool, 16 * 128> sounding {};

    std::mutex signalMutex;
    std::condition_variable signal;
    bool woken = false, exitRequested = false;
    std::atomic<bool> finished { true };            // written under signalMutex

    // The queues this one sends after: set before its sending thread starts, let go by
    // that thread once they have finished. And the queues that send after this one,
    // woken as it finishes (under signalMutex).
    std::vector<std::shared_ptr<KTMidiOutputQueue>> earlierQueues;
    std::vector<std::weak_ptr<KTMidiOutputQueue>> laterQueues;

    void wake() noexcept;
    bool shouldExit();
    void waitForEarlierQueues();
    void finish();
    void waitForWork();
    bool waitUntil (double time);

    bool hasMessagesAheadOfQueue() const noexcept;
    void sendMessagesAheadOfQueue();
    void dropQueuedEvents (juce::int64 count) noexcept;
    void sendQueuedEvent (const Event& event);
    void send (const Event& event);
    void endSoundingNotes();

    JUCE_DECLARE_NON_COPYABLE (KTMidiOutputQueue)
};
