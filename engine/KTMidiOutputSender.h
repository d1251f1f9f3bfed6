#pragma once

#include "KTMidiDevices.h"
#include "KTMidiOutputQueue.h"

#include <memory>
#include <thread>

/** An external output's sending thread: sends the events handed to it at their time
    stamps, each with the device's sendMessageNow. What the thread works with, and how
    events are queued, late ones left out and messages sent ahead of the queue, is in
    KTMidiOutputQueue.

    The thread asks for real-time scheduling where the system grants it, so that events
    go out on time on a busy machine, and runs under ordinary scheduling where not.

    Stopping wakes the thread at once, however far off its next event is; what is still
    queued is dropped and every note the device was sent and not yet ended gets its
    note-off. Asking the thread to end and waiting for it are apart, so that the MIDI
    manager can ask several outputs before it waits for any. A device that hangs in a
    send keeps its thread there: a wait gives up at its timeout, then the output counts
    as closed and the thread is left to end on its own when the device lets go, with
    the library that holds its code kept loaded until then and after (KTLibraryPin). It
    is never killed: a thread killed inside a device driver takes the process with it,
    and the user's unsaved work.

    Events are handed over by one thread at a time (the MIDI manager's lock sees to it),
    and they are one riff's: the room kept for note-offs is one riff's. Start and stop
    are called while nothing hands over. */
class KTMidiOutputSender final : public KTMidiOutputDevice
{
public:
    using Sink = KTMidiOutputQueue::Sink;
    using Clock = KTMidiOutputQueue::Clock;

    /** The busiest riff (64ths with density 8 at 999 BPM) makes about 4,300 events a
        second, and the queue holds what is handed over ahead of its time: about one
        block. 16,384 events hold almost 4 seconds of it, more than two of the longest
        blocks a host asks for (65,536 samples at 44,100 Hz), at 16 bytes an event. */
    static constexpr int defaultCapacity = 16384;

    /** How long stopping waits for a thread held in its device, as the framework's own
        output does before it gives up on it. */
    static constexpr int defaultStopTimeoutMs = 5000;

    static constexpr int maxMessageBytes = KTMidiOutputQueue::maxMessageBytes;

    struct Options
    {
        int capacity;
        Clock clock;                    // the clock the time stamps are on
        double maxNoteOnLatenessMs;
        int stopTimeoutMs;
    };

    /** The system's outputs: the framework's high-resolution millisecond counter,
        defaultCapacity, KTMidiOutputQueue::maxNoteOnLatenessMs, defaultStopTimeoutMs. */
    static Options defaultOptions();

    explicit KTMidiOutputSender (std::unique_ptr<Sink> sink);
    KTMidiOutputSender (std::unique_ptr<Sink> sink, Options options);
    ~KTMidiOutputSender() override;

    /** Ahead of everything queued, ending what was handed over before it (see
        KTMidiOutputQueue). */
    void sendMessageNow (const juce::MidiMessage& message) override;
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                              double samplesPerSecond) override;

    /** Drops whatever was handed over while stopped, then starts the sending thread.
        An output whose thread was left behind in its device stays closed. */
    void startBackgroundThread() override;

    /** Only another sender has a thread to wait for. */
    void sendAfter (KTMidiOutputDevice& earlier) override;

    void signalThreadShouldExit() override;
    bool isThreadRunning() override;
    bool waitForThreadToExit (int timeoutMs) override;
    int getStopTimeoutMs() const override                      { return stopTimeoutMs; }

    /** True once a wait gave up on a thread held in its device. */
    bool wasThreadLeftBehind() const noexcept                  { return threadLeftBehind; }

private:
    std::shared_ptr<KTMidiOutputQueue> queue;
    std::thread thread;
    int stopTimeoutMs;
    bool threadLeftBehind = false;

    void leaveThreadBehind();

    JUCE_DECLARE_NON_COPYABLE (KTMidiOutputSender)
};
