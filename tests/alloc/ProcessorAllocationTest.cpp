#include "CountingAllocator.h"
#include "FakeMidiDevices.h"
#include "FakePlayHead.h"
#include "StandaloneTestSupport.h"
#include "TestHelpers.h"
#include "KTProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
    constexpr int blockSize = 512;

    /** Four busy riffs played through the processor as a host plays them. */
    struct BusyProcessor
    {
        zotune::test::FakeMidiDevices devices;
        // Made as the framework's wrapper of this kind makes it.
        std::optional<zotune::test::ScopedNextProcessorType> madeBy;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
        zotune::test::FakePlayHead head;
        const int samplesPerBlock;
        const double bpm;
        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        explicit BusyProcessor (int numSamples = blockSize, double tempo = 120.0,
                                juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
            : madeBy (std::in_place, wrapper), samplesPerBlock (numSamples), bpm (tempo)
        {
            madeBy.reset();

            // Sized as every later block sizes it: the framework's constructor keeps a few
            // bytes less than setSize asks for the same size, so a full-size block after a
            // smaller one would allocate anew.
            audio.setSize (2, samplesPerBlock);

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                auto& riff = processor.getManager().getRiff (r);
                riff.setQuantization (r == 3 ? noteLength1_16 : noteLength1_64, false);
                riff.setShuffle (r * 20.0, false);
                riff.setTie (r == 1);

                for (int i = 0; i < riff.getStepsCount(); ++i)
                {
                    KTStep step;
                    step.initialized = true;
                    step.pitch = 48 + (i * 7 + r * 5) % 36;
                    step.density = (uint8_t) (1 + (i + r) % 8);
                    step.duration = (uint8_t) (10 + (i * 13) % 91);
                    riff.setStep ((uint8_t) i, step);
                }
            }

            // A learned controller, so that incoming controllers take the command path.
            processor.getMidiManager().getMapping().setCCForCommandId (44, 64);   // "Sustain Notes"

            processor.setPlayHead (&head);
            processor.setRateAndBufferSizeDetails (44100.0, samplesPerBlock);
            processor.prepareToPlay (44100.0, samplesPerBlock);
            zotune::test::drainMessages();
        }

        void processBlock (bool withInput)     { processBlock (withInput, samplesPerBlock); }

        /** A block of numSamples (the audio buffer holds them). */
        void processBlock (bool withInput, int numSamples)
        {
            head.set (position, bpm, true);
            audio.setSize (2, numSamples, false, false, true);
            midi.clear();

            if (withInput)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 17);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 40);
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
            }

            processor.processBlock (audio, midi);
            position += numSamples;
        }
    };
}

TEST (ProcessorAllocation, OrdinaryPlaybackAllocatesNothingAfterWarmUp)
{
    BusyProcessor busy;

    // Warm-up: the host's buffer reaches its working size.
    for (int i = 0; i < 400; ++i)
        busy.processBlock (i % 3 == 0);

    size_t allocations = 0;
    {
        const zotune::test::ScopedAllocationCounter counter;

        for (int i = 0; i < 4000; ++i)
            busy.processBlock (i % 3 == 0);

        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (busy.position, 0);
}

TEST (ProcessorAllocation, HugeBlocksAllocateNothingAfterTheFirst)
{
    // At 999 BPM, blocks of 65,536 samples with thousands of events each: the riffs'
    // buffers and the host's are sized before the first block; a VST3 host's limit
    // leaves most events out of it.
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3 })
    {
        BusyProcessor busy (65536, 999.0, wrapper);

        for (int i = 0; i < 2; ++i)
            busy.processBlock (i == 0);

        size_t allocations = 0;
        {
            const zotune::test::ScopedAllocationCounter counter;

            for (int i = 0; i < 20; ++i)
                busy.processBlock (i % 3 == 0);

            allocations = counter.getCount();
        }

        EXPECT_EQ (allocations, 0u) << juce::AudioProcessor::getWrapperTypeDescription (wrapper);
        EXPECT_GT (busy.midi.getNumEvents(), 1000);
    }
}

TEST (ProcessorAllocation, BlocksGrowingToThePreparedSizeAllocateNothing)
{
    // A host that played blocks of 512 samples is prepared for blocks of 1,048,576 and
    // sends ever larger ones, at 999 BPM: the longest holds about 185,000 events. The
    // host's buffer is sized when the plug-in is prepared, for what the host takes:
    // 2,048 events at a VST3 host, every event the riffs can write at a host that takes
    // all. No block allocates, the first included: the host's buffer comes without
    // storage, and nothing else needs a warm-up.
    constexpr int mostSamples = 1 << 20;

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Undefined })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        BusyProcessor busy (blockSize, 999.0, wrapper);

        const auto playBlock = [&busy] (int numSamples)
        {
            const zotune::test::ScopedAllocationCounter counter;
            busy.processBlock (false, numSamples);

            EXPECT_EQ (counter.getCount(), 0u) << numSamples << " samples: " << counter.getBytes() << " bytes";
            EXPECT_GT (busy.midi.getNumEvents(), 0) << numSamples;
        };

        playBlock (blockSize);

        busy.audio.setSize (2, mostSamples);
        busy.processor.setRateAndBufferSizeDetails (44100.0, mostSamples);
        busy.processor.prepareToPlay (44100.0, mostSamples);

        for (const int numSamples : { 16384, 65536, 262144, mostSamples })
            playBlock (numSamples);

        EXPECT_GT (busy.midi.getNumEvents(), 2000);
    }
}

TEST (ProcessorAllocation, BlocksLongerThanPreparedAllocateNothing)
{
    // A host prepared for 512 samples sends blocks of up to 1,048,576 at 999 BPM, which
    // hold up to 185,000 events: the riffs play them in spans their buffers were made
    // for, and the host's buffer takes no more than it was made for, however many the
    // riffs write. The standalone program's preview synthesiser plays along.
    constexpr int mostSamples = 1 << 20;

    struct Case { const char* name; juce::AudioProcessor::WrapperType wrapper; bool standalone; };

    for (const auto& c : { Case { "VST3", juce::AudioProcessor::wrapperType_VST3, false },
                           Case { "takes every event", juce::AudioProcessor::wrapperType_Undefined, false },
                           Case { "standalone", juce::AudioProcessor::wrapperType_Standalone, true } })
    {
        SCOPED_TRACE (c.name);
        std::optional<zotune::test::ScopedStandaloneProgram> program;

        if (c.standalone)
            program.emplace();

        BusyProcessor busy (blockSize, 999.0, c.wrapper);
        busy.processor.setSynthOn (c.standalone);
        // Blocks of the prepared size first, as a host plays them.
        for (int i = 0; i < 8; ++i)
            busy.processBlock (i == 0);

        busy.audio.setSize (2, mostSamples);

        for (const int numSamples : { 4096, 65536, mostSamples, blockSize, mostSamples })
        {
            const zotune::test::ScopedAllocationCounter counter;
            busy.processBlock (numSamples == 65536, numSamples);

            EXPECT_EQ (counter.getCount(), 0u) << numSamples << " samples: " << counter.getBytes() << " bytes";
            EXPECT_GT (busy.midi.getNumEvents(), 0) << numSamples;
        }
    }
}

TEST (ProcessorAllocation, PlayingIntoOpenExternalOutputsAllocatesNothingAfterWarmUp)
{
    // Every riff into an output of its own, as the system opens them (a sender with its
    // own thread), with the panic now and then: ordinary blocks, and huge ones at 999 BPM
    // that hand thousands of events to each output and run its queue full.
    struct Case { int samplesPerBlock; double bpm; int warmUpBlocks, countedBlocks; };

    for (const auto& c : { Case { blockSize, 120.0, 400, 4000 }, Case { 65536, 999.0, 2, 20 } })
    {
        SCOPED_TRACE (c.samplesPerBlock);
        BusyProcessor busy (c.samplesPerBlock, c.bpm);
        auto& midi = busy.processor.getMidiManager();
        busy.devices.throughSenders = true;

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            busy.devices.addOutput ("Synth " + juce::String (k), "out-" + juce::String (k));

        midi.refreshDeviceLists();

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            midi.setOutputConnectionDevice ((uint8_t) k, (uint8_t) (k + 1));

        const auto playBlock = [&] (int i)
        {
            if (i % 5 == 0)
                midi.requestAllNotesOff();

            busy.processBlock (i % 3 == 0);
        };

        for (int i = 0; i < c.warmUpBlocks; ++i)
            playBlock (i);

        size_t allocations = 0;
        {
            const zotune::test::ScopedAllocationCounter counter;

            for (int i = 0; i < c.countedBlocks; ++i)
                playBlock (i);

            allocations = counter.getCount();
        }

        EXPECT_EQ (allocations, 0u);

        // Every device heard its riff, and the panic, which goes ahead of whatever the
        // device still has queued and drops it.
        for (int k = 0; k < KTGlobal::numRiffs; ++k)
        {
            const auto device = busy.devices.sinkFor ("out-" + juce::String (k));
            ASSERT_TRUE (device->waitUntilSent ([] (const juce::MidiMessage& m) { return m.isNoteOn(); })) << k;
            ASSERT_TRUE (device->waitUntilSent ([] (const juce::MidiMessage& m) { return m.isAllNotesOff(); })) << k;
        }
    }
}

TEST (ProcessorAllocation, StandalonePreviewSynthAllocatesNothingAfterWarmUp)
{
    const zotune::test::ScopedStandaloneProgram standalone;

    {
        BusyProcessor busy;
        busy.processor.setSynthOn (true);

        for (int i = 0; i < 400; ++i)
            busy.processBlock (false);

        size_t allocations = 0;
        {
            const zotune::test::ScopedAllocationCounter counter;

            for (int i = 0; i < 2000; ++i)
                busy.processBlock (false);

            allocations = counter.getCount();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_GT (busy.audio.getMagnitude (0, 0, blockSize), 0.0f);
    }
}

TEST (ProcessorAllocation, CounterSeesJuceBuffersGrow)
{
    // The counter must see the framework's own storage, or the test above proves nothing.
    juce::MidiBuffer buffer;
    size_t allocations = 0;
    {
        const zotune::test::ScopedAllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), i);
        auto* p = new int (3);
        delete p;
        allocations = counter.getCount();
    }

    EXPECT_GE (allocations, 2u);
}

TEST (ProcessorAllocation, BusyPlaybackAndEveryLearnedCommandOnTheAudioThreadAllocateNothing)
{
    BusyProcessor busy;
    auto& manager = busy.processor.getManager();

    // Fast presets to load: two presets in slots 0 and 1.
    manager.savePreset ("First");
    manager.getRiff (0).setStepsCount (40);
    manager.savePreset ("Second");
    manager.setAssignedFastPresetForPreset (0, 0);
    manager.setAssignedFastPresetForPreset (1, 1);

    // Each motion, an infinity re-roll at every loop, keyboard mode.
    for (int r = 0; r < KTGlobal::numRiffs; ++r)
    {
        auto& riff = manager.getRiff (r);
        riff.setMotion ((KTMotion) (r % 3));
        riff.setInfinity (true, false);
        riff.setRange ({ 0, 3 });
    }

    busy.processor.getMidiManager().setMidiKeyboardMode (true);

    // Every command on a controller of its own.
    auto& mapping = busy.processor.getMidiManager().getMapping();

    for (int i = 0; i < KTGlobal::numMidiCommands; ++i)
        mapping.setCCForCommandId (KTGlobal::midiCommands[(size_t) i].id, (uint8_t) i);

    zotune::test::drainMessages();

    int block = 0;

    const auto playBlock = [&]
    {
        busy.head.set (busy.position, 120.0, true);
        busy.midi.clear();

        // Four controllers a block, in turn through all commands and all values; a key
        // held and released now and then.
        for (int j = 0; j < 4; ++j)
            busy.midi.addEvent (juce::MidiMessage::controllerEvent (1, (block * 4 + j) % KTGlobal::numMidiCommands,
                                                                    (block * 37 + j * 11) % 128), j * 50);

        if (block % 7 == 0)
            busy.midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 90), 300);
        else if (block % 7 == 3)
            busy.midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (block - 3) % 12), 300);

        busy.processor.processBlock (busy.audio, busy.midi);
        busy.position += blockSize;
        ++block;
    };

    // As a host runs it: on an audio thread of its own, while the message thread delivers
    // nothing (so every notice raised stays queued).
    size_t allocations = 0;

    std::thread audioThread ([&]
    {
        for (int i = 0; i < 800; ++i)
            playBlock();

        const zotune::test::ScopedAllocationCounter counter;

        for (int i = 0; i < 4000; ++i)
            playBlock();

        allocations = counter.getCount();
    });

    audioThread.join();
    zotune::test::drainMessages();

    EXPECT_EQ (allocations, 0u);
}
