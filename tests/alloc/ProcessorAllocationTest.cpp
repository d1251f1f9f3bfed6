#include "CountingAllocator.h"
#include "FakeMidiDevices.h"
#include "FakePlayHead.h"
#include "TestHelpers.h"
#include "KTProcessor.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int blockSize = 512;

    /** Four busy riffs played through the processor as a host plays them. */
    struct BusyProcessor
    {
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
        zotune::test::FakePlayHead head;
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        BusyProcessor()
        {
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
            processor.setRateAndBufferSizeDetails (44100.0, blockSize);
            processor.prepareToPlay (44100.0, blockSize);
            zotune::test::drainMessages();
        }

        void processBlock (bool withInput)
        {
            head.set (position, 120.0, true);
            midi.clear();

            if (withInput)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 17);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 40);
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
            }

            processor.processBlock (audio, midi);
            position += blockSize;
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

TEST (ProcessorAllocation, StandalonePreviewSynthAllocatesNothingAfterWarmUp)
{
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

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

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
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
