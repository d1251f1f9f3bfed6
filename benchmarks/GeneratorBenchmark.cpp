#include "KTSequencer.h"

#include <benchmark/benchmark.h>

// The generator runs on the audio thread (the "Global Dice" command, the infinity
// re-roll): one roll of a full riff must take a small part of a block.
static void BM_RollSixtyFourSteps (benchmark::State& state)
{
    KTPlayhead playhead;
    KTSequencer riff (playhead, nullptr, 0);
    riff.setStepsCount (64);
    riff.getDice().setActiveNotes ((uint8_t) state.range (0));
    riff.getDice().setPitch ({ 24, 108 });
    juce::int64 seed = 1;
    riff.getDice().setSeedSource ([&seed] { return ++seed; });

    for (auto _ : state)
    {
        riff.randomizeAll();
        benchmark::DoNotOptimize (riff.getSteps().data());
    }

    // The posted notifications are never delivered here; let them go with the riff.
}
BENCHMARK (BM_RollSixtyFourSteps)->Arg (16)->Arg (64);

static void BM_KeyChangeOverSixtyFourNotes (benchmark::State& state)
{
    KTPlayhead playhead;
    KTSequencer riff (playhead, nullptr, 0);
    riff.setStepsCount (64);
    riff.setRange ({ 0, 63 });
    riff.setPitchForAllSteps (61, false);
    uint8_t key = 0;

    for (auto _ : state)
    {
        key = (uint8_t) ((key + 5) % 12);
        riff.setKey (key);
        benchmark::DoNotOptimize (riff.getSteps().data());
    }
}
BENCHMARK (BM_KeyChangeOverSixtyFourNotes);
