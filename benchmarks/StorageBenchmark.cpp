#include "KTEditor.h"
#include "KTFileWriter.h"
#include "KTPresetsTree.h"
#include "KTProcessor.h"
#include "KTXml.h"
#include "../tests/FakeMidiDevices.h"
#include "../tests/TestHelpers.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

// What the user's collection of presets costs a copy of the program: a new instance, the
// memory each instance keeps, one save, one save after another copy saved (which must
// take that copy's presets in first), and the longest the message thread is kept busy
// when the user comes back to an open editor after another copy saved. Each preset is a
// realistic one: four riffs of 64 rolled steps, about 49 KB of XML.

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
            file replaced by a new one with one preset more (named to sort last, as the
            file keeps its presets in name order). Done on the text, so that setting up
            each measurement costs little beside what it measures. */
        void saveAsAnotherCopy (int serial)
        {
            if (presetText.isEmpty())
                presetText = makePresetText();

            auto text = presetsFile().loadFileAsString();
            const auto end = text.lastIndexOf ("</");
            text = text.substring (0, end)
                 + presetText.replace ("name=\"Busy\"", "name=\"Theirs " + juce::String (serial).paddedLeft ('0', 8) + "\"")
                 + text.substring (end);

            const auto utf8 = text.toUTF8();
            KTFileWriter::write (presetsFile(), utf8.getAddress(), utf8.sizeInBytes() - 1);
        }

    private:
        juce::File folder;
        juce::String previousConfig;
        juce::String presetText;

        /** One busy preset as a child of the file's root, in the file's text format. */
        static juce::String makePresetText()
        {
            juce::XmlElement root ("KobaltoneZotune_Presets");
            root.addChildElement (makeBusyPreset().release());
            const auto text = KTXml::toText (root);
            const auto start = text.indexOf ("<Preset");
            const auto lineStart = text.substring (0, start).lastIndexOf ("\n") + 1;
            return text.substring (lineStart, text.lastIndexOf ("</"));
        }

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

// The file read as a copy reads it after another copy's save: every preset found and
// named, and the whole text checked, without building any preset's elements.
static void BM_ReadPresetsFile (benchmark::State& state)
{
    PresetCollection collection ((int) state.range (0));
    juce::MemoryBlock bytes;
    collection.presetsFile().loadFileAsData (bytes);
    const auto text = KTTextBuffer::copyOf (bytes.getData(), bytes.getSize());

    for (auto _ : state)
    {
        const auto tree = KTPresetsTree::fromText (text);
        benchmark::DoNotOptimize (tree.get());
    }

    state.counters["MB"] = (double) bytes.getSize() / 1.0e6;
    state.SetBytesProcessed ((juce::int64) state.iterations() * (juce::int64) bytes.getSize());
}

// One preset of four busy riffs parsed into elements, as a load or a fast slot needs it.
static void BM_ParsePreset (benchmark::State& state)
{
    PresetCollection collection (1);
    const auto tree = KTPresetsTree::fromText ([&collection]
    {
        juce::MemoryBlock bytes;
        collection.presetsFile().loadFileAsData (bytes);
        return KTTextBuffer::copyOf (bytes.getData(), bytes.getSize());
    }());

    const auto preset = tree->getPreset (tree->getPresetName (0));
    const auto text = preset->toString (juce::XmlElement::TextFormat().withoutHeader());

    for (auto _ : state)
    {
        const auto parsed = KTXml::parseOutsideText (text.toRawUTF8(), text.getNumBytesAsUTF8());
        benchmark::DoNotOptimize (parsed.get());
    }

    state.SetBytesProcessed ((juce::int64) state.iterations() * (juce::int64) text.getNumBytesAsUTF8());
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

// The user comes back to an open editor after another copy saved a preset: the longest
// the message thread is kept from answering the user (one call of what the editor does
// as the user comes back, or one message it handles), until the editor lists that preset.
// A frame at 60 frames per second is 16.7 ms.
static void BM_ComingBackAfterAnotherCopysSave (benchmark::State& state)
{
    PresetCollection collection ((int) state.range (0));
    Instance instance;
    KTEditor editor (instance.processor);
    editor.setVisible (true);
    auto& manager = instance.processor.getManager();
    int serial = 0;

    for (auto _ : state)
    {
        const auto expected = manager.getNumPresets() + 1;
        collection.saveAsAnotherCopy (++serial);

        double longestMs = 0;
        const auto timed = [&longestMs] (auto&& work)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            work();
            longestMs = juce::jmax (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
        };

        timed ([&manager] { manager.refreshFromStorageInBackground(); });   // what the editor does

        while (manager.getNumPresets() < expected)
            timed ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); });

        state.SetIterationTime (longestMs / 1000.0);
    }

    zotune::test::drainMessages();
}

BENCHMARK (BM_ReadPresetsFile)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ParsePreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_NewInstanceBesideAnother)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MemoryPerInstance)->Arg (100)->Arg (1000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SavePreset)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SavePresetAfterAnotherCopysSave)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ComingBackAfterAnotherCopysSave)->Arg (100)->Arg (1000)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
