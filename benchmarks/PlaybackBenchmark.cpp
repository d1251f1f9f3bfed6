#include "BusyRiffs.h"
#include "../tests/EverySampleClock.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/FakePlayHead.h"
#include "../tests/TestProcessor.h"

#include <benchmark/benchmark.h>

// Each pattern is played twice in one run: by the riff's own clock, and by the reference
// that looks at every sample (the baseline), so the two times compare directly.

namespace
{
    enum class Pattern { density8, oneNotePerStep, nothingToPlay, transportStopped };
    enum class Player { clock, everySample };

    /** Four riffs of 64 steps at "1/64", at 120 BPM and 44100 Hz, over 512-sample
        blocks, played as the processor plays them. */
    class Playback
    {
    public:
        static constexpr int blockSize = 512;

        Playback (Pattern p, Player who)
            : pattern (p), player (who)
        {
            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                auto& riff = harness.manager.getRiff (r);
                riff.setStepsCount (64);
                riff.setQuantization (noteLength1_64, false);
                riff.setBlockSize (blockSize);
                buffers[(size_t) r].ensureSize (4096);
            }

            if (pattern == Pattern::density8 || pattern == Pattern::oneNotePerStep)
                makeRiffsBusy (harness.manager, pattern == Pattern::density8 ? 8 : 1);

            KTNoticeQueue::deliverPending();
        }

        /** One processor block: the transport is read, then each riff plays its part. */
        int processBlock()
        {
            host.set (position, 120.0, pattern != Pattern::transportStopped);
            const int s = harness.playhead.fillFromHost (&host, blockSize, 44100.0);
            const juce::AudioSourceChannelInfo info (&audio, s, blockSize - s);
            int events = 0;

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                auto& buffer = buffers[(size_t) r];
                buffer.clear();

                if (player == Player::clock)
                    harness.manager.getRiff (r).getNextAudioBlock (info, buffer);
                else
                    zotune::test::playEverySample (harness.manager.getRiff (r), info, buffer);

                events += buffer.getNumEvents();
            }

            position += blockSize;
            return events;
        }

    private:
        // The manager starts timers: it needs the framework's message manager.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        zotune::test::FakeMidiDevices devices;
        zotune::test::ManagerHarness harness { &devices };
        zotune::test::FakePlayHead host;
        juce::AudioBuffer<float> audio { 2, blockSize };
        std::array<juce::MidiBuffer, KTGlobal::numRiffs> buffers;
        juce::int64 position = 0;
        Pattern pattern;
        Player player;
    };

    void playBlocks (benchmark::State& state, Pattern pattern, Player player)
    {
        Playback playback (pattern, player);
        int64_t events = 0;

        for (auto _ : state)
            events += playback.processBlock();

        // A 512-sample block lasts 512 / 44100 s = 11.61 ms of real time.
        state.counters["events/block"] = benchmark::Counter ((double) events / (double) state.iterations());
    }
}

BENCHMARK_CAPTURE (playBlocks, Density8_Clock,                Pattern::density8,         Player::clock)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (playBlocks, Density8_EverySample,          Pattern::density8,         Player::everySample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (playBlocks, OneNotePerStep_Clock,          Pattern::oneNotePerStep,   Player::clock)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (playBlocks, OneNotePerStep_EverySample,    Pattern::oneNotePerStep,   Player::everySample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (playBlocks, NothingToPlay_Clock,           Pattern::nothingToPlay,    Player::clock)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (playBlocks, NothingToPlay_EverySample,     Pattern::nothingToPlay,    Player::everySample)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (playBlocks, TransportStopped_Clock,        Pattern::transportStopped, Player::clock)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (playBlocks, TransportStopped_EverySample,  Pattern::transportStopped, Player::everySample)->Unit (benchmark::kMicrosecond);
