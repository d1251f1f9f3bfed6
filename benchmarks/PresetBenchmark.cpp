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

// A preset load as the fast-preset MIDI commands once ran it on the audio thread: the
// slot's name looked up and the preset's XML read, under the processor's callback lock
// as block processing holds it. The baseline of the next benchmark.
static void BM_FastPresetLoadFromXml (benchmark::State& state)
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
    }
}

// What a fast-preset MIDI command costs the audio thread now: the slot's values, kept
// ready, copied into the riffs.
static void BM_FastPresetLoadFromReadyValues (benchmark::State& state)
{
    TwoPresets presets;
    auto& manager = presets.manager();
    int slot = 0;

    for (auto _ : state)
    {
        {
            const juce::ScopedLock sl (manager.getCallbackLock());
            manager.loadFastPreset (slot);
        }

        slot ^= 1;
    }
}

BENCHMARK (BM_FastPresetLoadFromXml)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FastPresetLoadFromReadyValues)->Unit (benchmark::kMicrosecond);
