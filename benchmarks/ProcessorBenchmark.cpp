#include "KTProcessor.h"
#include "BusyRiffs.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/FakePlayHead.h"

#include <benchmark/benchmark.h>

namespace
{
    /** The processor as a host drives it, with the busiest playback the riffs produce:
        four riffs at "1/64" with density 8 on every step, 44100 Hz, every riff routed to
        the host; by default 512-sample blocks at 120 BPM. */
    class BusyProcessor
    {
    public:
        static constexpr double sampleRate = 44100.0;
        static constexpr int defaultBlockSize = 512;

        /** preparedSize: what the host prepares the processor for (the block size when
            0); a host that then sends longer blocks breaks its word. */
        explicit BusyProcessor (int samplesPerBlock = defaultBlockSize, double tempo = 120.0, int preparedSize = 0)
            : blockSize (samplesPerBlock), bpm (tempo)
        {
            makeRiffsBusy (processor.getManager());

            const auto prepared = preparedSize > 0 ? preparedSize : blockSize;
            processor.setPlayHead (&host);
            processor.setRateAndBufferSizeDetails (sampleRate, prepared);
            processor.prepareToPlay (sampleRate, prepared);
        }

        KTManager& getManager() noexcept    { return processor.getManager(); }

        int processBlock()
        {
            host.set (position, bpm, true);
            midi.clear();
            processor.processBlock (audio, midi);
            position += blockSize;
            return midi.getNumEvents();
        }

    private:
        // The manager starts timers and riffs post notifications: both need the
        // framework's message manager.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
        zotune::test::FakePlayHead host;
        const int blockSize;
        const double bpm;
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;
        juce::int64 position = 0;
    };
}

static void BM_ProcessBlockFourRiffsDensity8At64th (benchmark::State& state)
{
    BusyProcessor processor;
    int64_t events = 0;

    for (auto _ : state)
        events += processor.processBlock();

    // A 512-sample block lasts 512 / 44100 s = 11.61 ms of real time. "x realtime" is how
    // many seconds of blocks one second of processing produces; its inverse is the share
    // of each block's real-time length that processing takes.
    const auto blockSeconds = BusyProcessor::defaultBlockSize / BusyProcessor::sampleRate;
    state.counters["events/block"] = benchmark::Counter ((double) events / (double) state.iterations());
    state.counters["x realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds,
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK (BM_ProcessBlockFourRiffsDensity8At64th)->Unit (benchmark::kMicrosecond);

/** The cost of one event must not grow with the block: four riffs of 64 steps at "1/64"
    with density 8 at 999 BPM make about 0.39 events per sample, so a 65,536-sample block
    holds about 25,000 of them, and each costs about what one of a 512-sample block does. */
static void BM_ProcessBlockCostPerEvent (benchmark::State& state)
{
    BusyProcessor processor ((int) state.range (0), 999.0);

    makeLongRiffsBusy (processor.getManager());
    int64_t events = 0;

    for (auto _ : state)
        events += processor.processBlock();

    state.counters["events/block"] = benchmark::Counter ((double) events / (double) state.iterations());
    state.counters["s/event"] = benchmark::Counter ((double) events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_ProcessBlockCostPerEvent)->Arg (512)->Arg (65536)->Unit (benchmark::kMicrosecond);

/** A host prepared for short blocks that sends long ones gets them played as the short
    blocks they would have been cut into: 4,096 samples prepared for 64 at 120 BPM, and
    65,536 prepared for 512 at 999 BPM (compare with BM_ProcessBlockCostPerEvent/65536). */
static void BM_ProcessBlockLongerThanPrepared (benchmark::State& state)
{
    const auto prepared = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    BusyProcessor processor (blockSize, blockSize > 4096 ? 999.0 : 120.0, prepared);

    makeLongRiffsBusy (processor.getManager());
    int64_t events = 0;

    for (auto _ : state)
        events += processor.processBlock();

    const auto blockSeconds = blockSize / BusyProcessor::sampleRate;
    state.counters["events/block"] = benchmark::Counter ((double) events / (double) state.iterations());
    state.counters["x realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds,
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK (BM_ProcessBlockLongerThanPrepared)->Args ({ 64, 4096 })->Args ({ 512, 65536 })->Unit (benchmark::kMicrosecond);
