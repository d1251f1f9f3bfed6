#include "BusyRiffs.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/FakePlayHead.h"
#include "../tests/TestProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    /** The busiest playback the riffs can produce: all four riffs at "1/64" with
        density 8 on every step, at 120 BPM and 44100 Hz, over 512-sample blocks. */
    class BusyPlayback
    {
    public:
        static constexpr int blockSize = 512;

        BusyPlayback()
        {
            makeRiffsBusy (harness.manager);

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                harness.manager.getRiff (r).setBlockSize (blockSize);
                buffers[(size_t) r].ensureSize (4096);
            }
        }

        /** One processor block: the transport is read, then each riff plays its part. */
        int processBlock()
        {
            host.set (position, 120.0, true);
            const int s = harness.playhead.fillFromHost (&host, blockSize, 44100.0);
            int events = 0;

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                auto& buffer = buffers[(size_t) r];
                buffer.clear();
                harness.manager.getRiff (r).getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, blockSize - s), buffer);
                events += buffer.getNumEvents();
            }

            position += blockSize;
            return events;
        }

    private:
        // The manager starts timers and riffs post notifications: both need the
        // framework's message manager.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        zotune::test::FakeMidiDevices devices;
        zotune::test::ManagerHarness harness { &devices };
        zotune::test::FakePlayHead host;
        juce::AudioBuffer<float> audio { 2, blockSize };
        std::array<juce::MidiBuffer, KTGlobal::numRiffs> buffers;
        juce::int64 position = 0;
    };
}

static void BM_FourRiffsDensity8At64th (benchmark::State& state)
{
    BusyPlayback playback;
    int64_t events = 0;

    for (auto _ : state)
        events += playback.processBlock();

    // A 512-sample block lasts 512 / 44100 s = 11.61 ms of real time.
    state.counters["events/block"] = benchmark::Counter ((double) events / (double) state.iterations());
    state.counters["blocks/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK (BM_FourRiffsDensity8At64th)->Unit (benchmark::kMicrosecond);
