#include "BusyRiffs.h"
#include "KTMidiFileExporter.h"
#include "../tests/TestProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    /** A MIDI file of all four busy riffs: the export runs while the user drags, so it
        must stay well below what a person notices. Longest case: riffs of 63 and 64 steps
        give the full 64 bars at the given tempo and 48000 Hz. */
    void exportBusyRiffs (benchmark::State& state, double bpm, bool fullLength)
    {
        zotune::test::ManagerHarness harness;
        makeRiffsBusy (harness.manager);
        harness.manager.getMidiManager().setSampleRate (48000.0);
        harness.playhead.bpm.store (bpm);

        if (fullLength)
        {
            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                auto& riff = harness.manager.getRiff (r);
                riff.setQuantization (noteLength1_16, false);
                riff.setStepsCount ((uint8_t) (61 + r));
                riff.setRange ({ 0, (uint8_t) (60 + r) });
            }
        }

        harness.manager.setAllMode (true);
        KTMidiFileExporter exporter (harness.manager, juce::File::createTempFile ("bench"));
        int events = 0;

        for (auto _ : state)
        {
            const auto file = exporter.createMidiFile();
            events = file.getTrack (1)->getNumEvents();
            benchmark::DoNotOptimize (events);
        }

        state.counters["track events"] = events;
        state.counters["bars"] = (double) KTMidiFileExporter::getLengthInTicks (harness.manager, { 0, 1, 2, 3 })
                                   / KTMidiFileExporter::ticksPerWholeNote;
    }

    void BM_ExportOneLoop (benchmark::State& state)        { exportBusyRiffs (state, 120.0, false); }
    void BM_ExportSixtyFourBars (benchmark::State& state)  { exportBusyRiffs (state, 120.0, true); }
    void BM_ExportSixtyFourBarsSlow (benchmark::State& state) { exportBusyRiffs (state, 20.0, true); }
}

BENCHMARK (BM_ExportOneLoop)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ExportSixtyFourBars)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ExportSixtyFourBarsSlow)->Unit (benchmark::kMillisecond);
