#include "KTMidiOutputQueue.h"

#include <algorithm>
#include <chrono>

namespace
{
    int soundingIndex (int channelIndex, int note) noexcept   { return channelIndex * 128 + note; }

    bool isNoteOn (const juce::uint8* bytes, int numBytes) noexcept
    {
        return numBytes == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0;
    }

    bool isNoteOff (const juce::uint8* bytes, int numBytes) noexcept
    {
        return numBytes == 3 && ((bytes[0] & 0xf0) == 0x80 || ((bytes[0] & 0xf0) == 0x90 && bytes[2] == 0));
    }

    // Waits are cut into pieces no longer than this, so that a stamp however far off
    // never overflows a duration, and a clock that jumps is looked at again.
    constexpr double longestWaitMs = 1000.0;
}

//==============================================================================
/** A ring of events written by one thread and read by another, made at its full size. */
class KTMidiOutputQueue::Ring
{
public:
    explicit Ring (int capacity)
        // The framework's queue holds one event less than its size.
        : events ((size_t) juce::jmax (1, capacity) + 1),
          fifo ((int) events.size())
    {
    }

    /** Room at the end for one hand-over, taken at its start; what was written is
        published to the reader at its end, in one step. */
    class Writer
    {
    public:
        explicit Writer (Ring& r) noexcept
            : ring (r)
        {
            ring.fifo.prepareToWrite (ring.fifo.getFreeSpace(), start1, size1, start2, size2);
        }

        ~Writer()
        {
            if (numWritten > 0)
                ring.fifo.finishedWrite (numWritten);
        }

        int getRoomLeft() const noexcept    { return size1 + size2 - numWritten; }
        int getNumWritten() const noexcept  { return numWritten; }

        void add (const juce::uint8* bytes, int numBytes, double time) noexcept
        {
            if (getRoomLeft() < 1)
                return;

            auto& event = ring.events[(size_t) (numWritten < size1 ? start1 + numWritten
                                                                   : start2 + numWritten - size1)];
            event.time = time;
            event.numBytes = (juce::uint8) numBytes;
            std::copy (bytes, bytes + numBytes, event.bytes.begin());
            ++numWritten;
        }

    private:
        Ring& ring;
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        int numWritten = 0;

        JUCE_DECLARE_NON_COPYABLE (Writer)
    };

    /** The oldest event, or null when there is none. */
    const Event* front() const noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        return size1 > 0 ? &events[(size_t) start1] : nullptr;
    }

    int getNumReady() const noexcept                { return fifo.getNumReady(); }
    void pop (int count) noexcept                   { fifo.finishedRead (juce::jmin (count, fifo.getNumReady())); }
    void clear() noexcept                           { fifo.reset(); }

private:
    std::vector<Event> events;
    juce::AbstractFifo fifo;
};

//==============================================================================
KTMidiOutputQueue::KTMidiOutputQueue (std::unique_ptr<Sink> s, int capacity, Clock c, double lateness)
    : sink (std::move (s)),
      clock (c != nullptr ? std::move (c) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); })),
      maxLatenessMs (lateness),
      // The smallest queue still takes one note with the room kept to end it.
      queued (std::make_unique<Ring> (juce::jmax (KTNoteAdmission::reservedEventsPerRiff + 1, capacity))),
      aheadOfQueue (std::make_unique<Ring> (aheadOfQueueCapacity))
{
}

KTMidiOutputQueue::~KTMidiOutputQueue() = default;

//==============================================================================
void KTMidiOutputQueue::handOver (const juce::MidiBuffer& buffer, double start, double samplesPerSecond) noexcept
{
    if (! (samplesPerSecond > 0.0) || buffer.isEmpty())
        return;

    const auto msPerSample = 1000.0 / samplesPerSecond;

    {
        Ring::Writer writer (*queued);

        for (const auto metadata : buffer)
        {
            if (metadata.numBytes < 1 || metadata.numBytes > maxMessageBytes)
                continue;

            // Asked even when the queue is full: a note-on left out for want of room
            // must take its note-off with it, and one that got in keeps room for what
            // ends it.
            if (! admission.admit (metadata.data, writer.getRoomLeft(), KTNoteAdmission::reservedEventsPerRiff))
                continue;

            writer.add (metadata.data, metadata.numBytes, start + metadata.samplePosition * msPerSample);
        }

        numHandedOver += writer.getNumWritten();
    }

    wake();
}

void KTMidiOutputQueue::handOverAheadOfQueue (const juce::MidiMessage& message) noexcept
{
    // Set before the message is published: the sending thread that sees the message
    // also sees how much of the queue goes with it. The drop stands even when there
    // is no room left for the message itself.
    dropThrough.store (numHandedOver);

    const auto numBytes = message.getRawDataSize();

    if (numBytes >= 1 && numBytes <= maxMessageBytes)
        Ring::Writer (*aheadOfQueue).add (message.getRawData(), numBytes, clock());

    wake();
}

void KTMidiOutputQueue::reset() noexcept
{
    queued->clear();
    aheadOfQueue->clear();
    admission = {};
    numHandedOver = numTaken = 0;
    dropThrough.store (0);
    sounding.fill (false);

    const std::lock_guard<std::mutex> lock (signalMutex);
    woken = exitRequested = false;
    finished.store (false);
}

void KTMidiOutputQueue::sendAfter (std::shared_ptr<KTMidiOutputQueue> earlier)
{
    if (earlier == nullptr || earlier.get() == this)
        return;

    {
        // Registered under the earlier queue's mutex: either it sees this queue when it
        // finishes and wakes it, or it had finished before and this queue's thread sees so.
        const std::lock_guard<std::mutex> lock (earlier->signalMutex);

        auto& later = earlier->laterQueues;
        later.erase (std::remove_if (later.begin(), later.end(), [] (const auto& q) { return q.expired(); }), later.end());
        later.push_back (weak_from_this());
    }

    earlierQueues.push_back (std::move (earlier));
}

//==============================================================================
void KTMidiOutputQueue::run()
{
    waitForEarlierQueues();

    while (! shouldExit())
    {
        if (hasMessagesAheadOfQueue())
        {
            sendMessagesAheadOfQueue();
            continue;
        }

        const auto* event = queued->front();

        if (event == nullptr)
        {
            waitForWork();
            continue;
        }

        // Woken before its time (new events, a message ahead of the queue, a stop):
        // look again.
        if (! waitUntil (event->time))
            continue;

        sendQueuedEvent (*event);
        queued->pop (1);
        ++numTaken;
    }

    queued->clear();
    aheadOfQueue->clear();
    endSoundingNotes();
    finish();
}

void KTMidiOutputQueue::waitForEarlierQueues()
{
    if (earlierQueues.empty())
        return;

    {
        std::unique_lock<std::mutex> lock (signalMutex);
        signal.wait (lock, [this]
        {
            return exitRequested || std::all_of (earlierQueues.begin(), earlierQueues.end(),
                                                 [] (const auto& earlier) { return earlier->hasFinished(); });
        });
    }

    earlierQueues.clear();
}

void KTMidiOutputQueue::finish()
{
    std::vector<std::weak_ptr<KTMidiOutputQueue>> toWake;

    {
        const std::lock_guard<std::mutex> lock (signalMutex);
        finished.store (true);
        signal.notify_all();
        toWake.swap (laterQueues);
    }

    for (const auto& later : toWake)
        if (auto queue = later.lock())
            queue->wake();
}

void KTMidiOutputQueue::requestExit() noexcept
{
    const std::lock_guard<std::mutex> lock (signalMutex);
    exitRequested = true;
    signal.notify_all();
}

bool KTMidiOutputQueue::waitUntilFinished (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (signalMutex);
    return signal.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [this] { return finished.load(); });
}

//==============================================================================
void KTMidiOutputQueue::wake() noexcept
{
    const std::lock_guard<std::mutex> lock (signalMutex);
    woken = true;
    signal.notify_all();
}

bool KTMidiOutputQueue::shouldExit()
{
    const std::lock_guard<std::mutex> lock (signalMutex);
    return exitRequested;
}

void KTMidiOutputQueue::waitForWork()
{
    std::unique_lock<std::mutex> lock (signalMutex);
    signal.wait (lock, [this] { return woken || exitRequested; });
    woken = false;
}

bool KTMidiOutputQueue::waitUntil (double time)
{
    const auto remaining = time - clock();

    // A stamp that is no number (never made from a sane rate) goes at once.
    if (! (remaining > 0.0))
        return true;

    std::unique_lock<std::mutex> lock (signalMutex);
    signal.wait_for (lock, std::chrono::duration<double, std::milli> (juce::jmin (remaining, longestWaitMs)),
                     [this] { return woken || exitRequested; });
    woken = false;
    return false;
}

//==============================================================================
bool KTMidiOutputQueue::hasMessagesAheadOfQueue() const noexcept
{
    return aheadOfQueue->getNumReady() > 0 || numTaken < dropThrough.load();
}

void KTMidiOutputQueue::sendMessagesAheadOfQueue()
{
    // The messages first, then how far they drop: a message seen here comes with its
    // drop point or a later one.
    const auto numMessages = aheadOfQueue->getNumReady();

    dropQueuedEvents (dropThrough.load() - numTaken);
    endSoundingNotes();

    for (int i = 0; i < numMessages; ++i)
    {
        send (*aheadOfQueue->front());
        aheadOfQueue->pop (1);
    }
}

void KTMidiOutputQueue::dropQueuedEvents (juce::int64 count) noexcept
{
    if (count <= 0)
        return;

    queued->pop ((int) count);
    numTaken += count;
}

void KTMidiOutputQueue::sendQueuedEvent (const Event& event)
{
    if (isNoteOn (event.bytes.data(), event.numBytes) && clock() - event.time > maxLatenessMs)
        return;   // left out; the device never sounds it, so its note-off is left out too

    send (event);
}

void KTMidiOutputQueue::send (const Event& event)
{
    const auto* bytes = event.bytes.data();
    const auto numBytes = (int) event.numBytes;

    if (isNoteOn (bytes, numBytes) || isNoteOff (bytes, numBytes))
    {
        auto& isSounding = sounding[(size_t) soundingIndex (bytes[0] & 0x0f, bytes[1] & 0x7f)];
        const auto noteOn = isNoteOn (bytes, numBytes);

        // A note-off for a note the device isn't sounding ends nothing: its note-on was
        // left out, or it was ended already.
        if (! noteOn && ! isSounding)
            return;

        isSounding = noteOn;
    }

    sink->sendMessageNow (juce::MidiMessage (bytes, numBytes, event.time));
}

void KTMidiOutputQueue::endSoundingNotes()
{
    for (int channelIndex = 0; channelIndex < 16; ++channelIndex)
    {
        for (int note = 0; note < 128; ++note)
        {
            auto& isSounding = sounding[(size_t) soundingIndex (channelIndex, note)];

            if (isSounding)
            {
                isSounding = false;
                sink->sendMessageNow (juce::MidiMessage::noteOff (channelIndex + 1, note, (juce::uint8) 0));
            }
        }
    }
}
