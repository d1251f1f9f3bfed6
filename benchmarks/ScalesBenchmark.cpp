#include "KTManager.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/TestHelpers.h"
#include "../tests/TestProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    /** A "scales.xml" of `count` scales whose ids all clash: the top id first, then
        scales asking for a factory id, so that every later scale needs a fresh id from
        the gaps below the top. */
    juce::String clashingScalesFile (int count)
    {
        juce::MemoryOutputStream text;
        text << "<KobaltoneZotune_Scales><Scale id=\"65535\" name=\"Top\"><I>0</I></Scale>";

        for (int i = 1; i < count; ++i)
            text << "<Scale id=\"1\" name=\"s\"><I>0</I><I>" << (i % 12) << "</I></Scale>";

        text << "</KobaltoneZotune_Scales>";
        return text.toString();
    }

    /** One "Save" of a user scale in a copy whose list holds the scales of `fileText`,
        timed alone: whatever it adds is removed outside the timing. */
    void addScaleToList (benchmark::State& state, const juce::String& fileText)
    {
        zotune::test::ManagerHarness harness;
        auto& manager = harness.manager;

        const auto file = manager.getScalesFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText (fileText);
        manager.loadUserScalesFromStorage();
        const auto before = KTUserScales::getInstance().size();
        auto added = 0;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (manager.saveUserScale ("New"));

            state.PauseTiming();

            if (KTUserScales::getInstance().size() > before)
            {
                ++added;
                manager.removeUserScale (KTUserScales::getInstance().getScales().back());
            }

            zotune::test::drainMessages();
            state.ResumeTiming();
        }

        state.counters["scales"] = (double) before;
        state.counters["added"] = (double) added;

        KTUserScales::getInstance().clear();
        file.deleteFile();
        zotune::test::drainMessages();
    }
}

// What a hostile or merely huge "scales.xml" costs each instance at start-up: the file
// read, parsed and every scale given an id, as the manager's constructor does it.
static void BM_LoadScalesFileWithClashingIds (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    zotune::test::ManagerHarness harness;
    auto& manager = harness.manager;

    const auto file = manager.getScalesFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (clashingScalesFile (count));

    for (auto _ : state)
    {
        manager.loadUserScalesFromStorage();
        benchmark::DoNotOptimize (KTUserScales::getInstance().size());
    }

    state.counters["scales"] = (double) KTUserScales::getInstance().size();

    KTUserScales::getInstance().clear();
    file.deleteFile();
    zotune::test::drainMessages();
}

BENCHMARK (BM_LoadScalesFileWithClashingIds)->Arg (4000)->Arg (65000)->Unit (benchmark::kMillisecond);

// Adding a scale to a list of 60,000, with ids left: the file is written whole.
static void BM_AddScaleToAHugeList (benchmark::State& state)
{
    addScaleToList (state, zotune::test::scalesFileWithIds (KTGlobal::firstUserScaleId, KTGlobal::firstUserScaleId + 59999));
}

// Adding a scale when every id has been given: refused, with the list and file as they were.
static void BM_AddScaleWhenEveryIdIsTaken (benchmark::State& state)
{
    addScaleToList (state, zotune::test::scalesFileWithIds (KTGlobal::firstUserScaleId, KTGlobal::lastScaleId));
}

BENCHMARK (BM_AddScaleToAHugeList)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AddScaleWhenEveryIdIsTaken)->Unit (benchmark::kMillisecond);
