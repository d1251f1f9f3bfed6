#include "KTProcessor.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/TestHelpers.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

// What the user's collection of presets costs a copy of the program: a new instance, the
// memory each instance keeps, one save, and one save after another copy saved (which
// must take that copy's presets in first). Each preset is a realistic one: four riffs
// of 64 rolled steps, about 49 KB of XML.

namespace
{
    /** A storage folder of its own, holding "presets.xml" with count presets, for as long
        as it lives. */
    class PresetCollection
    {
    public:
        explicit PresetCollection (int count)
        {
            folder = juce::File::createTempFile ("zotune-storage-benchmark");
            folder.createDirectory();
            previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
            ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);

            juce::XmlElement document ("KobaltoneZotune_Presets");

            for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
                document.setAttribute ("f-" + juce::String (slot), slot < count ? presetName (slot) : juce::String());

            const auto preset = makeBusyPreset();

            for (int i = 0; i < count; ++i)
            {
                auto* copy = new juce::XmlElement (*preset);
                copy->setAttribute ("name", presetName (i));
                document.addChildElement (copy);
            }

            presetsFile().getParentDirectory().createDirectory();
            document.writeTo (presetsFile());
        }

        ~PresetCollection()
        {
            ::setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        juce::File presetsFile() const
        {
            return folder.getChildFile (KTGlobal::makerName).getChildFile (KTGlobal::productName).getChildFile ("presets.xml");
        }

        static juce::String presetName (int i)    { return "Preset " + juce::String (i + 1).paddedLeft ('0', 4); }

        /** What another copy of the program does to the file when it saves a preset: the
            file replaced by a new one with one preset more. */
        void saveAsAnotherCopy (int serial)
        {
            auto document = juce::parseXML (presetsFile());
            auto* copy = new juce::XmlElement (*document->getFirstChildElement());
            copy->setAttribute ("name", "Other " + juce::String (serial).paddedLeft ('0', 8));
            document->addChildElement (copy);
            document->writeTo (presetsFile());
        }

    private:
        juce::File folder;
        juce::String previousConfig;

        static std::unique_ptr<juce::XmlElement> makeBusyPreset()
        {
            zotune::test::FakeMidiDevices devices;
            KTProcessor processor { KTProcessor::EditorFactory(), &devices };
            auto& manager = processor.getManager();

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                auto& riff = manager.getRiff (r);
                riff.setStepsCount (64);
                riff.randomizeAll();
            }

            auto preset = std::make_unique<juce::XmlElement> ("Preset");
            preset->setAttribute ("name", "Busy");
            manager.saveStateToXml (preset.get(), true);
            zotune::test::drainMessages();
            return preset;
        }
    };

    struct Instance
    {
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
    };

    size_t heapInUse()
    {
        return mallinfo2().uordblks;
    }
}

// A new plug-in instance in a host that already holds one (hosts make all their instances
// in one process).
static void BM_NewInstanceBesideAnother (benchmark::State& state)
{
    PresetCollection collection ((int) state.range (0));
    Instance first;

    for (auto _ : state)
    {
        auto second = std::make_unique<Instance>();
        benchmark::DoNotOptimize (second.get());

        state.PauseTiming();
        second.reset();
        zotune::test::drainMessages();
        state.ResumeTiming();
    }
}

// The memory each further instance keeps, in a process that already holds one.
static void BM_MemoryPerInstance (benchmark::State& state)
{
    PresetCollection collection ((int) state.range (0));
    Instance first;
    constexpr int further = 3;

    for (auto _ : state)
    {
        zotune::test::drainMessages();
        const auto before = heapInUse();

        std::vector<std::unique_ptr<Instance>> instances;

        for (int i = 0; i < further; ++i)
            instances.push_back (std::make_unique<Instance>());

        zotune::test::drainMessages();
        state.counters["bytes_per_instance"] = (double) (heapInUse() - before) / further;

        instances.clear();
        zotune::test::drainMessages();
    }
}

// One preset saved, with nothing changed by other copies since.
static void BM_SavePreset (benchmark::State& state)
{
    PresetCollection collection ((int) state.range (0));
    Instance instance;
    auto& manager = instance.processor.getManager();

    for (auto _ : state)
        manager.savePreset ("Mine");

    zotune::test::drainMessages();
}

// One preset saved just after another copy saved one.
static void BM_SavePresetAfterAnotherCopysSave (benchmark::State& state)
{
    PresetCollection collection ((int) state.range (0));
    Instance instance;
    auto& manager = instance.processor.getManager();
    int serial = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        collection.saveAsAnotherCopy (++serial);
        state.ResumeTiming();

        manager.savePreset ("Mine");
    }

    zotune::test::drainMessages();
}

BENCHMARK (BM_NewInstanceBesideAnother)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MemoryPerInstance)->Arg (100)->Arg (1000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SavePreset)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SavePresetAfterAnotherCopysSave)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
