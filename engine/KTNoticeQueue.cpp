#include "KTNoticeQueue.h"

#include <algorithm>
#include <atomic>

/** The process-wide list of queues and the timer that empties them. Only the message
    thread and the threads that create or destroy notifying objects touch it; the audio
    thread never does. */
class KTNoticeQueue::Hub : private juce::Timer
{
public:
    static Hub& get()
    {
        // Never destroyed: a queue may outlive the statics of its translation unit.
        static Hub* const hub = new Hub();
        return *hub;
    }

    juce::uint64 nextOrder() noexcept     { return order.fetch_add (1, std::memory_order_relaxed); }

    juce::uint64 add (KTNoticeQueue* queue)
    {
        const juce::ScopedLock sl (registryLock);
        queues.push_back (queue);

        if (queues.size() == 1)
            startTimer (deliveryIntervalMs);

        return ++lastSerial;
    }

    void remove (KTNoticeQueue* queue)
    {
        const juce::ScopedLock sl (registryLock);
        queues.erase (std::remove (queues.begin(), queues.end(), queue), queues.end());

        if (queues.empty())
            stopTimer();
    }

    void deliverPending()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        // A listener that asks for delivery while notices are being delivered gets the
        // rest of this round, not a round inside it.
        if (delivering)
            return;

        const juce::ScopedValueSetter<bool> inDelivery (delivering, true);
        batch.clear();

        {
            const juce::ScopedLock sl (registryLock);

            for (auto* queue : queues)
                queue->takeWaiting (batch);
        }

        std::sort (batch.begin(), batch.end(),
                   [] (const Taken& a, const Taken& b) { return a.order < b.order; });

        for (const auto& notice : batch)
            if (isAlive (notice.queue, notice.serial))
                notice.queue->deliver (notice.kind, notice.value);
    }

private:
    // The step grid follows playback at 5 ms; notices arrive as promptly.
    static constexpr int deliveryIntervalMs = 5;

    juce::CriticalSection registryLock;
    std::vector<KTNoticeQueue*> queues;
    juce::uint64 lastSerial = 0;
    std::atomic<juce::uint64> order { 0 };
    std::vector<Taken> batch;
    bool delivering = false;

    Hub() = default;

    void timerCallback() override      { deliverPending(); }

    /** A listener may have destroyed a notifying object (and another may sit at its
        address) while earlier notices of this round were delivered. */
    bool isAlive (KTNoticeQueue* queue, juce::uint64 serial)
    {
        const juce::ScopedLock sl (registryLock);
        return std::find (queues.begin(), queues.end(), queue) != queues.end() && queue->serial == serial;
    }
};

//==============================================================================
KTNoticeQueue::KTNoticeQueue (int kinds, Deliver deliverFunction)
    : numKinds (juce::jmax (1, kinds)),
      deliver (std::move (deliverFunction)),
      waitingIndexOfKind ((size_t) numKinds, -1)
{
    reserveRoomForEach (16);
    serial = Hub::get().add (this);
}

KTNoticeQueue::~KTNoticeQueue()
{
    Hub::get().remove (this);
}

void KTNoticeQueue::post (int kind, juce::int64 value)
{
    if (kind < 0 || kind >= numKinds)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread() && postEach (kind, value))
        return;

    postCoalescing (kind, value);
}

void KTNoticeQueue::postCoalescing (int kind, juce::int64 value) noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    auto& index = waitingIndexOfKind[(size_t) kind];

    if (index >= 0)
    {
        waiting[(size_t) index].value = value;
        return;
    }

    // Room for every kind once is always reserved, so this never allocates.
    jassert (waiting.size() < waiting.capacity());
    index = (int) waiting.size();
    waiting.push_back ({ Hub::get().nextOrder(), kind, value, true });
}

bool KTNoticeQueue::postEach (int kind, juce::int64 value)
{
    // Only the message thread changes numEachWaiting (here and when it takes the
    // notices), so it is read without the lock.
    if (numEachWaiting >= maxEachWaiting)
        return false;

    reserveRoomForEach (numEachWaiting + 1);

    const juce::SpinLock::ScopedLockType sl (lock);
    ++numEachWaiting;
    waiting.push_back ({ Hub::get().nextOrder(), kind, value, false });
    return true;
}

int KTNoticeQueue::getNumWaiting() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return (int) waiting.size();
}

void KTNoticeQueue::reserveRoomForEach (int numEach)
{
    // Only the message thread grows the queue (here) or takes its notices, so nothing
    // else changes the capacities meanwhile. The new storage is allocated outside the
    // lock; other threads wait only for the copy.
    const auto needed = (size_t) (numKinds + numEach);

    if (spare.capacity() < needed)
        spare.reserve (needed * 2);

    if (waiting.capacity() >= needed)
        return;

    std::vector<Entry> bigger;
    bigger.reserve (needed * 2);

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        bigger.insert (bigger.end(), waiting.begin(), waiting.end());
        std::swap (waiting, bigger);
    }
}

void KTNoticeQueue::takeWaiting (std::vector<Taken>& into)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        if (waiting.empty())
            return;

        std::swap (waiting, spare);

        for (const auto& e : spare)
            if (e.coalesces)
                waitingIndexOfKind[(size_t) e.kind] = -1;

        numEachWaiting = 0;
    }

    for (const auto& e : spare)
        into.push_back ({ e.order, this, serial, e.kind, e.value });

    spare.clear();
}

void KTNoticeQueue::deliverPending()
{
    Hub::get().deliverPending();
}
