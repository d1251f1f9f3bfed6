#include "KTProcessor.h"
#include "BusyRiffs.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/FakePlayHead.h"

#include <benchmark/benchmark.h>

namespace
{
    /** The processor as a host drives it, with the busiest playback the riffs produce:
        four riffs at "1/64" with density 8 on every step, 120 BPM, 44100 Hz, 512-sample
        blocks, every riff routed to the host. */
    class BusyProcessor
    {
    public:
        static constexpr int blockSize = 512;
        static constexpr double sampleRate = 44100.0;

        BusyProcessor()
        {
            makeRiffsBusy (processor.getManager());

            processor.setPlayHead (&host);
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        int processBlock()
        {
            host.set (position, 120.0, true);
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
    const auto blockSeconds = BusyProcessor::blockSize / BusyProcessor::sampleRate;
    state.counters["events/block"] = benchmark::Counter ((double) events / (double) state.iterations());
    state.counters["x realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds,
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK (BM_ProcessBlockFourRiffsDensity8At64th)->Unit (benchmark::kMicrosecond);
