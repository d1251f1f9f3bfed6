#include "KTProcessor.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/TestHelpers.h"

#include <benchmark/benchmark.h>

namespace
{
    /** A processor with two presets whose every riff field differs, so that each load
        changes all four riffs completely. */
    class TwoPresets
    {
    public:
        TwoPresets()
        {
            auto& manager = processor.getManager();

            for (int p = 0; p < 2; ++p)
            {
                for (int r = 0; r < KTGlobal::numRiffs; ++r)
                {
                    auto& riff = manager.getRiff (r);
                    riff.setStepsCount ((uint8_t) (16 + 16 * p + r));
                    riff.setQuantization ((KTNoteLength) (3 + p), false);
                    riff.randomizeAll();
                }

                manager.savePreset ("Preset " + juce::String (p + 1));
                manager.setAssignedFastPresetForPreset (p, p);
            }

            zotune::test::drainMessages();
        }

        KTManager& manager()    { return processor.getManager(); }

    private:
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
    };
}

// What a fast-preset MIDI command costs the audio thread: the slot's name looked up and
// the preset loaded, under the processor's callback lock as block processing holds it.
static void BM_FastPresetLoadUnderTheCallbackLock (benchmark::State& state)
{
    TwoPresets presets;
    auto& manager = presets.manager();
    int slot = 0;

    for (auto _ : state)
    {
        {
            const juce::ScopedLock sl (manager.getCallbackLock());
            manager.loadPreset (manager.getFastPresetName (slot));
        }

        slot ^= 1;

        // The notifications each load posts are delivered now and then, outside the
        // measured time, so the queue does not grow without bound.
        if (state.iterations() % 64 == 0)
        {
            state.PauseTiming();
            zotune::test::drainMessages();
            state.ResumeTiming();
        }
    }
}

BENCHMARK (BM_FastPresetLoadUnderTheCallbackLock)->Unit (benchmark::kMicrosecond);
