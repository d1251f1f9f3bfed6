/*
 * Runs a KTMidiOutputQueue on a thread of its own: messages and blocks go straight into the queue,
 * and the thread sends them. Starting, stopping and status all turn on whether the thread is
 * joinable, which it stays until a wait joins or detaches it. Once detached, it can't be started
 * again.
 */
#include "KTMidiOutputSender.h"
#include "KTLibraryPin.h"
#include "KTRealtimeScheduling.h"
#include "KTThreadNames.h"

KTMidiOutputSender::Options KTMidiOutputSender::defaultOptions()
{
    return { defaultCapacity, {}, KTMidiOutputQueue::maxNoteOnLatenessMs, defaultStopTimeoutMs };
}

KTMidiOutputSender::KTMidiOutputSender (std::unique_ptr<Sink> sink)
    : KTMidiOutputSender (std::move (sink), defaultOptions())
{
}

KTMidiOutputSender::KTMidiOutputSender (std::unique_ptr<Sink> sink, Options options)
    : queue (std::make_shared<KTMidiOutputQueue> (std::move (sink), options.capacity, std::move (options.clock),
                                                  options.maxNoteOnLatenessMs)),
      stopTimeoutMs (options.stopTimeoutMs)
{
}

KTMidiOutputSender::~KTMidiOutputSender()
{
    // The thread must be joined or detached by the time the members go: destroying a joinable
    // std::thread terminates the process.
    stopBackgroundThread();
}

void KTMidiOutputSender::sendMessageNow (const juce::MidiMessage& message)
{
    queue->handOverAheadOfQueue (message);
}

void KTMidiOutputSender::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                              double samplesPerSecond)
{
    queue->handOver (buffer, millisecondCounterToStartAt, samplesPerSecond);
}

void KTMidiOutputSender::startBackgroundThread()
{
    // A thread whose run() has returned is still joinable, so a restart takes effect only after
    // waitForThreadToExit.
    if (thread.joinable() || threadLeftBehind)
        return;

    queue->reset();

    // The thread holds the queue too: a thread left behind in its device outlives the
    // output, and the last of the two to go frees it.
    thread = std::thread ([q = queue]
    {
        juce::Thread::setCurrentThreadName (KTThreadNames::midiOutput);
        KTRealtimeScheduling::requestForCurrentThread (KTRealtimeScheduling::timeCriticalPriority);
        q->run();
    });
}

void KTMidiOutputSender::sendAfter (KTMidiOutputDevice& earlier)
{
    if (thread.joinable())
        return;

    // A queue made to wait for itself would never get to send.
    if (auto* other = dynamic_cast<KTMidiOutputSender*> (&earlier); other != nullptr && other != this)
        queue->sendAfter (other->queue);
}

void KTMidiOutputSender::signalThreadShouldExit()
{
    if (thread.joinable())
        queue->requestExit();
}

bool KTMidiOutputSender::isThreadRunning()
{
    return thread.joinable() && ! queue->hasFinished();
}

bool KTMidiOutputSender::waitForThreadToExit (int timeoutMs)
{
    // True when never started or already joined, false once left behind.
    if (! thread.joinable())
        return ! threadLeftBehind;

    queue->requestExit();

    if (queue->waitUntilFinished (timeoutMs))
    {
        // Returns promptly, as run() is already over.
        thread.join();
        return true;
    }

    leaveThreadBehind();
    return false;
}

void KTMidiOutputSender::leaveThreadBehind()
{
    // Until its device lets go, the thread is inside code of this library, however soon
    // a host unloads it.
    KTLibraryPin::keepLoadedUntilExit();

    // From here joinable() is false, as if never started; only the flag tells the two apart.
    thread.detach();
    threadLeftBehind = true;
}
