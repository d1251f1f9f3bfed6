#pragma once

#include "KTMidiDevices.h"
#include "KTNoteAdmission.h"

#include <array>
#include <memory>
#include <vector>

/** An external output's sending thread: sends the events handed to it at their time
    stamps, each with the device's sendMessageNow.

    Block processing hands a riff's events over on the audio thread, so handing over
    only copies them into a queue made with the sender, without a lock (one thread hands
    over, the sending thread takes): nothing is allocated, the sending thread is never
    waited for, and a block costs in proportion to its events. Waking the sending
    thread takes its event's mutex, which that thread holds only to look at the event's
    flag, never while it sends.

    Events go out in the order they were handed over, each at its time stamp or, when
    one handed over before it is still to go, right after that one. A block that comes
    early (audio callbacks jitter) has its first events stamped before the last of the
    block before: they go late rather than ahead, so a note-off never overtakes the
    note-on it ends. sendMessageNow queues too, due at once: the device is written by
    the sending thread alone, and a note-off sent "now" still follows its note-on.

    A queue that runs full leaves out later note-ons, each with its note-off, and keeps
    room for what must follow a note that got in: its note-off, and the panic's note-off
    and all-notes-off (KTNoteAdmission).

    Stopping wakes the thread at once, however far off the next event is. What is still
    queued is dropped, and every note the device was sent and not yet ended gets its
    note-off, so no note is left sounding on the device.

    Events are handed over by one thread at a time (the MIDI manager's lock sees to it),
    and they are one riff's: the room kept for note-offs is one riff's. Start and stop
    are called while nothing hands over. */
class KTMidiOutputSender final : public KTMidiOutputDevice,
                                 private juce::Thread
{
public:
    /** Where due messages go. Called from the sending thread only. */
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    };

    /** The busiest riff (64ths with density 8 at 999 BPM) makes about 4,300 events a
        second, and the queue holds what is handed over ahead of its time: about one
        block. 16,384 events hold almost 4 seconds of it, more than two of the longest
        blocks a host asks for (65,536 samples at 44,100 Hz), at 16 bytes an event. */
    static constexpr int defaultCapacity = 16384;

    /** The riffs send note-ons, note-offs and controllers: three bytes at most. Longer
        messages are not sent. */
    static constexpr int maxMessageBytes = 3;

    explicit KTMidiOutputSender (std::unique_ptr<Sink> sink, int capacity = defaultCapacity);
    ~KTMidiOutputSender() override;

    void sendMessageNow (const juce::MidiMessage& message) override;
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                              double samplesPerSecond) override;

    /** Drops whatever was handed over while stopped, then starts the sending thread. */
    void startBackgroundThread() override;
    void stopBackgroundThread() override;

private:
    struct Event
    {
        double time = 0.0;
        std::array<juce::uint8, maxMessageBytes> bytes {};
        juce::uint8 numBytes = 0;
    };

    class Handover;

    std::unique_ptr<Sink> sink;

    // The queue: written at its end by whoever hands over, read at its start by the
    // sending thread.
    std::vector<Event> queue;
    juce::AbstractFifo fifo;
    KTNoteAdmission admission;

    // Sending thread only: which notes (channel * 128 + note) the device is sounding.
    std::array<bool, 16 * 128> sounding {};

    void run() override;
    const Event* nextEvent() const noexcept;
    bool waitUntil (double time);
    void send (const Event& event);
    void dropQueuedEvents() noexcept;
    void endSoundingNotes();

    JUCE_DECLARE_NON_COPYABLE (KTMidiOutputSender)
};
