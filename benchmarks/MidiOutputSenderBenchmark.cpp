#include "KTMidiOutputSender.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    /** A device that takes every message at once and counts them. */
    class CountingSink : public KTMidiOutputSender::Sink
    {
    public:
        explicit CountingSink (std::atomic<int64_t>& c) : count (c) {}
        void sendMessageNow (const juce::MidiMessage&) override   { count.fetch_add (1, std::memory_order_release); }

    private:
        std::atomic<int64_t>& count;
    };

    /** One riff's block at its busiest (64ths with density 8 at 999 BPM, about one event
        every 10 samples): note-ons and note-offs taking turns. */
    juce::MidiBuffer busyRiffBlock (int numSamples)
    {
        juce::MidiBuffer block;

        for (int i = 0; i * 10 < numSamples; ++i)
        {
            const auto note = 48 + (i / 2) % 36;
            block.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                       : juce::MidiMessage::noteOff (1, note, (juce::uint8) 0),
                            i * 10);
        }

        return block;
    }
}

/** What the audio thread pays to hand a block to an external output, per event: the same
    for a 512-sample block (52 events) as for a 65,536-sample one (6,554), with no queue
    walked and nothing allocated. Only the hand-over is timed; the events are stamped as
    due, and the next block is handed over once the sending thread has sent them all, so
    every one goes into the queue and none is left out for want of room.

    The sender's clock stands still, and the block is stamped 100 ms before it at a rate
    that packs it into a fraction of a millisecond: every event is due and none is late
    enough to be left out, however long the machine keeps the sending thread waiting. */
static void BM_ExternalOutputHandOverCostPerEvent (benchmark::State& state)
{
    constexpr double now = 1.0e6, stampedFrom = now - 100.0, packedRate = 1.0e9;

    std::atomic<int64_t> sent { 0 };
    auto options = KTMidiOutputSender::defaultOptions();
    options.clock = [] { return now; };
    KTMidiOutputSender sender (std::make_unique<CountingSink> (sent), options);
    sender.startBackgroundThread();

    const auto block = busyRiffBlock ((int) state.range (0));
    int64_t handedOver = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        sender.sendBlockOfMessages (block, stampedFrom, packedRate);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());

        handedOver += block.getNumEvents();

        while (sent.load (std::memory_order_acquire) < handedOver)
            std::this_thread::yield();
    }

    sender.stopBackgroundThread();
    state.counters["events/block"] = (double) block.getNumEvents();
    state.counters["s/event"] = benchmark::Counter ((double) handedOver, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_ExternalOutputHandOverCostPerEvent)->Arg (512)->Arg (65536)->UseManualTime()->Unit (benchmark::kMicrosecond);
