#include "KTMidiOutputSender.h"

#include <chrono>
#include <thread>

namespace
{
    // How long stopping waits for the sending thread, as the framework's own output does.
    constexpr int stopTimeoutMs = 5000;

    // Due at once: earlier than any clock reading.
    constexpr double dueNow = 0.0;

    int soundingIndex (int channelIndex, int note) noexcept   { return channelIndex * 128 + note; }
}

/** Room at the queue's end for one hand-over, taken at its start; what was written is
    published to the sending thread at its end, in one step. */
class KTMidiOutputSender::Handover
{
public:
    explicit Handover (KTMidiOutputSender& s) noexcept
        : sender (s)
    {
        sender.fifo.prepareToWrite (sender.fifo.getFreeSpace(), start1, size1, start2, size2);
    }

    ~Handover()
    {
        if (numWritten == 0)
            return;

        sender.fifo.finishedWrite (numWritten);
        sender.notify();
    }

    void add (const juce::uint8* bytes, int numBytes, double time) noexcept
    {
        if (numBytes < 1 || numBytes > maxMessageBytes)
            return;

        const auto roomLeft = size1 + size2 - numWritten;

        // Asked even when the queue is full: a note-on left out for want of room must
        // take its note-off with it, and one that got in keeps room for what ends it.
        if (! sender.admission.admit (bytes, roomLeft, KTNoteAdmission::reservedEventsPerRiff) || roomLeft < 1)
            return;

        auto& event = sender.queue[(size_t) (numWritten < size1 ? start1 + numWritten
                                                                 : start2 + numWritten - size1)];
        event.time = time;
        event.numBytes = (juce::uint8) numBytes;
        std::copy (bytes, bytes + numBytes, event.bytes.begin());
        ++numWritten;
    }

private:
    KTMidiOutputSender& sender;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    int numWritten = 0;

    JUCE_DECLARE_NON_COPYABLE (Handover)
};

//==============================================================================
KTMidiOutputSender::KTMidiOutputSender (std::unique_ptr<Sink> s, int capacity)
    : juce::Thread ("Zotune MIDI output"),
      sink (std::move (s)),
      // The framework's queue holds one event less than its size; the smallest still
      // takes one note with the room kept to end it.
      queue ((size_t) juce::jmax (KTNoteAdmission::reservedEventsPerRiff + 1, capacity) + 1),
      fifo ((int) queue.size())
{
}

KTMidiOutputSender::~KTMidiOutputSender()
{
    stopThread (stopTimeoutMs);
}

void KTMidiOutputSender::sendMessageNow (const juce::MidiMessage& message)
{
    Handover (*this).add (message.getRawData(), message.getRawDataSize(), dueNow);
}

void KTMidiOutputSender::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                              double samplesPerSecond)
{
    if (! (samplesPerSecond > 0.0) || buffer.isEmpty())
        return;

    const auto msPerSample = 1000.0 / samplesPerSecond;
    Handover handover (*this);

    for (const auto metadata : buffer)
        handover.add (metadata.data, metadata.numBytes, millisecondCounterToStartAt + metadata.samplePosition * msPerSample);
}

void KTMidiOutputSender::startBackgroundThread()
{
    if (isThreadRunning())
        return;

    dropQueuedEvents();
    admission = {};

    // An output's thread runs at 9 on the framework's old scale of 0..10, above "high"
    // (7.5 on it, where 5 is normal): the highest of the ordinary priorities, so that
    // events go out on time on a busy machine. A realtime thread would need rights a
    // plug-in rarely has.
    startThread (juce::Thread::Priority::highest);
}

void KTMidiOutputSender::stopBackgroundThread()
{
    stopThread (stopTimeoutMs);
}

//==============================================================================
void KTMidiOutputSender::run()
{
    while (! threadShouldExit())
    {
        const auto* event = nextEvent();

        if (event == nullptr)
        {
            wait (-1);
            continue;
        }

        // Woken before its time (new events, a stop): look again.
        if (! waitUntil (event->time))
            continue;

        send (*event);
        fifo.finishedRead (1);
    }

    dropQueuedEvents();
    endSoundingNotes();
}

const KTMidiOutputSender::Event* KTMidiOutputSender::nextEvent() const noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);

    return size1 > 0 ? &queue[(size_t) start1] : nullptr;
}

bool KTMidiOutputSender::waitUntil (double time)
{
    const auto remaining = time - juce::Time::getMillisecondCounterHiRes();

    // A stamp that is no number (never made from a sane rate) goes at once.
    if (! (remaining > 0.0))
        return true;

    // Whole milliseconds on the thread's event, which a stop or new events cut short, and
    // at most a second at a time, so that a stamp however far off never overflows the
    // count; the last fraction of one in a plain sleep, as the event only counts whole ones.
    if (remaining >= 1.0)
        wait ((int) juce::jmin (remaining, 1000.0));
    else
        std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (remaining));

    return false;
}

void KTMidiOutputSender::send (const Event& event)
{
    const auto type = event.bytes[0] & 0xf0;

    if (event.numBytes == 3 && (type == 0x80 || type == 0x90))
        sounding[(size_t) soundingIndex (event.bytes[0] & 0x0f, event.bytes[1] & 0x7f)] = type == 0x90 && event.bytes[2] != 0;

    sink->sendMessageNow (juce::MidiMessage (event.bytes.data(), event.numBytes, event.time));
}

void KTMidiOutputSender::dropQueuedEvents() noexcept
{
    fifo.finishedRead (fifo.getNumReady());
}

void KTMidiOutputSender::endSoundingNotes()
{
    for (int channelIndex = 0; channelIndex < 16; ++channelIndex)
    {
        for (int note = 0; note < 128; ++note)
        {
            auto& isSounding = sounding[(size_t) soundingIndex (channelIndex, note)];

            if (isSounding)
            {
                sink->sendMessageNow (juce::MidiMessage::noteOff (channelIndex + 1, note, (juce::uint8) 0));
                isSounding = false;
            }
        }
    }
}
