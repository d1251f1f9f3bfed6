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
        juce::AudioBuffer<float> audio { 2, samplesPerBlock };
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        explicit BusyProcessor (int numSamples = blockSize, double tempo = 120.0,
                                juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
            : madeBy (std::in_place, wrapper), samplesPerBlock (numSamples), bpm (tempo)
        {
            madeBy.reset();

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

        void processBlock (bool withInput)
        {
            head.set (position, bpm, true);
            midi.clear();

            if (withInput)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 17);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 40);
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
            }

            processor.processBlock (audio, midi);
            position += samplesPerBlock;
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
    // buffers are sized before the first block, the host's buffer in the first blocks;
    // a VST3 host's limit leaves most events out of it.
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

        for (int k = 0; k < KTGlobal::numRiffs; ++k)
            ASSERT_TRUE (busy.devices.sinkFor ("out-" + juce::String (k))->waitUntilEntered (1000)) << k;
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
