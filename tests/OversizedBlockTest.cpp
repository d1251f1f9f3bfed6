#include "KTProcessor.h"
#include "KTHostMidiOutput.h"
#include "KTNoteAdmission.h"
#include "DescribedEvents.h"
#include "FakeMidiDevices.h"
#include "FakePlayHead.h"
#include "HeardNotes.h"
#include "StandaloneTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// A host that sends a block longer than it prepared the processor for. The framework's
// VST3 wrapper then hands the processor output channels from its own buffer of the
// prepared length, so nothing past that length may be written; the riffs still play the
// whole block.

using zotune::test::describe;

namespace
{
    constexpr double sampleRate = 44100.0;

    /** Output channels only as long as what may be written, in an AudioBuffer that claims
        a longer block, each followed by guard samples that nothing may touch: what the
        framework's VST3 wrapper hands the processor for a block longer than prepared. */
    class ShortChannels
    {
    public:
        static constexpr float guard = 0.625f;

        ShortChannels (int numChannels, int writableSamples, int claimedSamples)
            : writable (writableSamples),
              storage ((size_t) numChannels, std::vector<float> ((size_t) claimedSamples, guard))
        {
            for (auto& channel : storage)
                pointers.push_back (channel.data());

            buffer.setDataToReferTo (pointers.data(), numChannels, claimedSamples);
        }

        /** What a host leaves in its buffers: anything but silence. */
        void fillWritable (float value)
        {
            for (auto& channel : storage)
                std::fill (channel.begin(), channel.begin() + writable, value);
        }

        int touchedGuards() const
        {
            int touched = 0;

            for (const auto& channel : storage)
                touched += (int) std::count_if (channel.begin() + writable, channel.end(),
                                                [] (float s) { return s != guard; });

            return touched;
        }

        float peakOfWritable() const
        {
            float peak = 0.0f;

            for (const auto& channel : storage)
                for (int i = 0; i < writable; ++i)
                    peak = std::max (peak, std::abs (channel[(size_t) i]));

            return peak;
        }

        const int writable;
        juce::AudioBuffer<float> buffer;

    private:
        std::vector<std::vector<float>> storage;
        std::vector<float*> pointers;
    };

    /** The processor as a host drives it, made as the framework's wrapper of one kind
        makes it. preparedSize < 0: never prepared. */
    struct HostedProcessor
    {
        zotune::test::FakeMidiDevices devices;
        std::optional<zotune::test::ScopedNextProcessorType> madeBy;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
        zotune::test::FakePlayHead head;
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        double bpm = 120.0;

        HostedProcessor (juce::AudioProcessor::WrapperType wrapper, int preparedSize, int frameworkBlockSize)
            : madeBy (std::in_place, wrapper)
        {
            madeBy.reset();
            processor.setPlayHead (&head);

            if (frameworkBlockSize > 0)
                processor.setRateAndBufferSizeDetails (sampleRate, frameworkBlockSize);

            if (preparedSize >= 0)
                processor.prepareToPlay (sampleRate, preparedSize);
        }

        HostedProcessor (juce::AudioProcessor::WrapperType wrapper, int preparedSize)
            : HostedProcessor (wrapper, preparedSize, preparedSize) {}

        ~HostedProcessor()
        {
            zotune::test::drainMessages();
        }

        /** Four riffs of 64 steps at "1/64", every step a note of density 8, each another
            pitch. */
        void makeRiffsBusy()
        {
            for (int k = 0; k < KTGlobal::numRiffs; ++k)
            {
                auto& riff = processor.getManager().getRiff (k);
                riff.setStepsCount (64);
                riff.setRange ({ 0, 63 });
                riff.setQuantization (noteLength1_64, false);

                for (int i = 0; i < 64; ++i)
                {
                    KTStep step;
                    step.initialized = true;
                    step.pitch = 48 + (i * 7 + k * 5) % 36;
                    step.density = 8;
                    riff.setStep ((uint8_t) i, step);
                }
            }
        }

        /** The next block, into audio; its events at transport positions. A stopped
            transport stays where it is. */
        std::vector<std::string> play (juce::AudioBuffer<float>& audio, bool playing = true, bool bypassed = false)
        {
            head.set (position, bpm, playing);
            midi.clear();

            if (bypassed)
                processor.processBlockBypassed (audio, midi);
            else
                processor.processBlock (audio, midi);

            const auto events = describe (midi, position);

            if (playing)
                position += audio.getNumSamples();

            return events;
        }

        std::vector<std::string> play (int numSamples, bool playing = true)
        {
            juce::AudioBuffer<float> audio (2, numSamples);
            return play (audio, playing);
        }
    };

    std::vector<std::string>& operator+= (std::vector<std::string>& all, const std::vector<std::string>& more)
    {
        all.insert (all.end(), more.begin(), more.end());
        return all;
    }
}

//==============================================================================
TEST (OversizedBlock, WritesNoSamplePastWhatTheFrameworkHandsOver)
{
    // Blocks of busy riffs, played and then stopped, into channels as long as the
    // framework's buffer: the prepared size, or the block size the framework was told
    // after preparing (the VST3 wrapper sets itself up anew for another size without
    // preparing the processor), or, never prepared, the size it was told. What the
    // channels hold is cleared, or holds the preview synthesiser's sound; past them
    // nothing changes.
    struct Case
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
        int preparedSize, frameworkBlockSize, blockSize;
        bool bypassed = false;
    };

    const auto vst3 = juce::AudioProcessor::wrapperType_VST3;
    const auto standalone = juce::AudioProcessor::wrapperType_Standalone;

    const Case cases[] {
        { "prepared for 64",                vst3,        64,  64, 4096 },
        { "bypassed",                       vst3,        64,  64, 4096, true },
        { "preview synthesiser",            standalone,  64,  64, 4096 },
        { "framework's size cut to 64",     vst3,       512,  64,  512 },
        { "set up for 64, never prepared",  vst3,        -1,  64, 4096 },
        { "prepared for no samples",        vst3,         0,   0,  512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<zotune::test::ScopedStandaloneProgram> program;

        if (c.wrapper == standalone)
            program.emplace();

        HostedProcessor host (c.wrapper, c.preparedSize, c.frameworkBlockSize);
        host.makeRiffsBusy();
        host.processor.setSynthOn (c.wrapper == standalone);

        const auto writable = juce::jmax (0, c.frameworkBlockSize);
        int touchedGuards = 0;
        float loudest = 0.0f;

        // Three blocks played, then ten with the transport stopped: time for the
        // preview synthesiser's voices to ring out within what they may write.
        for (int i = 0; i < 13; ++i)
        {
            const auto playing = i < 3;
            ShortChannels out (2, writable, c.blockSize);
            out.fillWritable (0.5f);
            host.play (out.buffer, playing, c.bypassed);

            touchedGuards += out.touchedGuards();
            loudest = std::max (loudest, out.peakOfWritable());
        }

        EXPECT_EQ (touchedGuards, 0);

        if (c.wrapper != standalone)
        {
            EXPECT_EQ (loudest, 0.0f);
        }
        else
        {
            // The voices heard their note-offs past the channels' end too: after the
            // stop and the ring-out, nothing sounds.
            EXPECT_GT (loudest, 0.01f);
            EXPECT_EQ (host.processor.getSynth().getSoundingVoices(), 0);
        }
    }
}

TEST (OversizedBlock, PlaysTheMidiOfPreparedSizeBlocks)
{
    // Prepared for 64, blocks of 4,096: the host gets what the same transport gives in
    // blocks of 64, to the sample, the stop's note-offs included, and riff 2's device as
    // many events. The panic's events come at the long block's last sample.
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        constexpr int prepared = 64, longBlock = 4096;

        HostedProcessor reference (wrapper, prepared), host (wrapper, prepared);

        for (auto* h : { &reference, &host })
        {
            h->makeRiffsBusy();
            h->devices.addOutput ("Synth A", "a");
            h->processor.getMidiManager().refreshDeviceLists();
            h->processor.getMidiManager().setOutputConnectionDevice (2, 1);
        }

        std::vector<std::string> expected, heard;
        int touchedGuards = 0;

        for (int i = 0; i < 8 * longBlock / prepared; ++i)
            expected += reference.play (prepared);

        expected += reference.play (prepared, false);

        for (int i = 0; i < 8; ++i)
        {
            ShortChannels out (2, prepared, longBlock);
            heard += host.play (out.buffer);
            touchedGuards += out.touchedGuards();
        }

        ShortChannels stopped (2, prepared, longBlock);
        heard += host.play (stopped.buffer, false);
        touchedGuards += stopped.touchedGuards();
        EXPECT_EQ (touchedGuards, 0);

        EXPECT_GT (expected.size(), 1000u);
        EXPECT_EQ (heard, expected);
        EXPECT_EQ (host.devices.recordFor ("a")->queued.size(), reference.devices.recordFor ("a")->queued.size());
        EXPECT_EQ (host.devices.recordFor ("a")->sentNow.size(), reference.devices.recordFor ("a")->sentNow.size());

        // The panic while the riffs play: every riff's all-notes-off at the last sample.
        host.play (longBlock);
        host.processor.getMidiManager().requestAllNotesOff();
        const auto end = std::to_string (host.position + longBlock - 1) + ": ";
        const auto panicked = host.play (longBlock);

        std::vector<std::string> allNotesOff;

        for (const auto& e : panicked)
            if (e.size() > 6 && e.compare (e.size() - 4, 4, "7b00") == 0)
                allNotesOff.push_back (e);

        EXPECT_EQ (allNotesOff, (std::vector<std::string> { end + "b07b00", end + "b17b00", end + "b27b00", end + "b37b00" }));
    }
}

TEST (OversizedBlock, TheHostsEventLimitHoldsOverTheWholeBlock)
{
    // Prepared for 512, blocks of 65,536 at 999 BPM: the four busy riffs make about
    // 25,000 events a block. A VST3 host takes 2,048 of a block, and gets exactly what a
    // processor prepared for the long block gives it; a host that takes every event gets
    // no more than the processor's buffers were made for in prepare. Neither is left a
    // note sounding, or given a note-off for a note it never heard.
    constexpr int prepared = 512, longBlock = 65536;

    // What the host's buffer is made for where the host takes every event: each riff's
    // two events at every sample of a prepared block, a note-off that a routing change
    // left, and the room kept for the note-offs and the panic.
    constexpr int preparedRoom = KTGlobal::numRiffs * (KTRiffClock::maxEventsPerSample * prepared + 1
                                                       + KTNoteAdmission::reservedEventsPerRiff);

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Undefined })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        const auto limited = wrapper == juce::AudioProcessor::wrapperType_VST3;

        HostedProcessor reference (wrapper, longBlock), host (wrapper, prepared);
        zotune::test::HeardNotes heard;

        for (auto* h : { &reference, &host })
        {
            h->makeRiffsBusy();
            h->bpm = 999.0;
        }

        for (const bool playing : { true, true, false })
        {
            SCOPED_TRACE (host.position);
            const auto expected = reference.play (longBlock, playing);

            ShortChannels out (2, prepared, longBlock);
            const auto events = host.play (out.buffer, playing);
            heard.hear (host.midi);

            EXPECT_EQ (out.touchedGuards(), 0);
            EXPECT_LE (host.midi.getNumEvents(), limited ? KTHostMidiOutput::vst3EventLimit : preparedRoom);

            if (limited)
            {
                EXPECT_EQ (events, expected);
            }
            else if (playing)
            {
                EXPECT_GT (events.size(), 2000u);
            }
        }

        EXPECT_EQ (heard.strayNoteOffs, 0);
        EXPECT_EQ (heard.stillSounding(), 0);
    }
}
