#pragma once

#include "KTStandaloneHolder.h"
#include "KTEditor.h"
#include "FakeAudioDevices.h"
#include "FakeMidiDevices.h"
#include "StandaloneTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace zotune::test
{
    /** A holder as the program makes it, on a fake sound card (48 kHz, 256 samples) and
        fake MIDI devices, in the test's fresh configuration folder. A test may give it a
        machine without a usable sound card instead, or a processor of its own. */
    class StandaloneHolderTest : public ::testing::Test
    {
    public:
        static constexpr int blockSize = 256;
        static constexpr double sampleRate = 48000.0;

        zotune::test::ScopedStandaloneProgram standalone;
        zotune::test::FakeMidiDevices midiDevices;
        FakeMidiInputs midiInputs;
        int activeDeviceInputs = 0;
        FakeAudioDeviceType::Machine machine = FakeAudioDeviceType::Machine::withSoundCard;
        std::shared_ptr<std::atomic<bool>> soundCardUnplugged = std::make_shared<std::atomic<bool>> (false);

        /** The fake sound card plays only when a test asks (runBlocks): an hour without
            a block is still no stall, nor a card that failed to start, unless a test
            looks at one. */
        int soundCardStallLimitMs = 3'600'000;
        int soundCardStartLimitMs = 3'600'000;

        /** The sound cards the holder finds; the fake one above when empty. */
        std::function<void (juce::AudioDeviceManager&)> audioDeviceTypes;
        KTProcessor::EditorFactory editorFactory = [] (KTProcessor& p) { return new KTEditor (p); };
        std::unique_ptr<KTStandaloneHolder> holder;

        void SetUp() override
        {
            stateFile().deleteFile();
            midiDevices.addOutput ("Synth A", "out-a");
        }

        void TearDown() override
        {
            holder.reset();
            drainMessages();
            stateFile().deleteRecursively();
            zotune::test::storageFolder().getChildFile ("presets.xml").deleteFile();
        }

        static juce::File stateFile()
        {
            return zotune::test::storageFolder().getChildFile ("state.xml");
        }

        /** The holder, and on the fake sound card, the card driving with the transport
            at 0: until a card's second callback the silent clock drives. */
        void start()
        {
            holder = makeHolder();

            if (dynamic_cast<FakeAudioDevice*> (holder->getDeviceManager().getCurrentAudioDevice()) != nullptr)
                takeOverFromTheSilentClock();
        }

        /** Two callbacks of the fake sound card: the first reaches no device yet, the
            second takes over. The position the clock reached meanwhile is put back to 0. */
        void takeOverFromTheSilentClock()
        {
            ASSERT_TRUE (device().runBlocks (2));
            ASSERT_FALSE (holder->isOnSilentClock());

            const juce::ScopedLock sl (holder->getProcessor().getCallbackLock());
            transport().setTimeInSamples (0);
        }

        std::unique_ptr<KTStandaloneHolder> makeHolder()
        {
            KTStandaloneHolder::Environment environment;
            environment.createProcessor = [this] { return makeProcessor(); };
            environment.addAudioDeviceTypes = audioDeviceTypes != nullptr
                                                ? audioDeviceTypes
                                                : FakeAudioDeviceType::registrar (sampleRate, blockSize, activeDeviceInputs, machine,
                                                                                  soundCardUnplugged);
            environment.midiInputs = &midiInputs;
            environment.soundCardStallLimitMs = soundCardStallLimitMs;
            environment.soundCardStartLimitMs = soundCardStartLimitMs;
            return std::make_unique<KTStandaloneHolder> (std::move (environment));
        }

        virtual std::unique_ptr<KTProcessor> makeProcessor()
        {
            return std::make_unique<KTProcessor> (editorFactory, &midiDevices);
        }

        FakeAudioDevice& device()
        {
            auto* d = dynamic_cast<FakeAudioDevice*> (holder->getDeviceManager().getCurrentAudioDevice());
            EXPECT_NE (d, nullptr);
            return *d;
        }

        KTManager& manager()                { return holder->getProcessor().getManager(); }
        KTMidiManager& midiManager()        { return holder->getProcessor().getMidiManager(); }
        KTStandalonePlayhead& transport()   { return holder->getPlayhead(); }

        /** What the Play button does: restart from 0, playing or not. */
        void play (bool shouldPlay)
        {
            const juce::ScopedLock sl (holder->getProcessor().getCallbackLock());
            transport().setTimeInSamples (0);
            transport().setPpqPosition (0.0);
            transport().setPlayingAndNotify (shouldPlay);
        }

        /** Riff 0 plays a note on every step, into the fake output "Synth A". */
        std::shared_ptr<zotune::test::FakeOutputRecord> riffZeroIntoSynthA()
        {
            for (uint8_t s = 0; s < 16; ++s)
            {
                KTStep step;
                step.initialized = true;
                step.pitch = 60;
                manager().getRiff (0).setStep (s, step);
            }

            midiManager().setOutputConnectionDevice (0, 1);
            return midiDevices.recordFor ("out-a");
        }

        /** A key from a MIDI input device, as the system's MIDI thread delivers it. */
        void keyFromInputDevice (const juce::MidiMessage& message)
        {
            auto m = message;
            m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            holder->getPlayer().getMidiMessageCollector().handleIncomingMidiMessage (nullptr, m);
        }

        /** The note-ons a fake output was given, as "<sample in block>:<note>", its time
            stamps taken back to samples of the block they were sent from. */
        std::vector<std::string> noteOns (const zotune::test::FakeOutputRecord& record) const
        {
            std::vector<std::string> out;

            for (auto& m : record.queued)
                if (m.isNoteOn())
                    out.push_back (std::to_string (juce::roundToInt ((m.getTimeStamp() - midiDevices.clockMs) * sampleRate / 1000.0))
                                   + ":" + std::to_string (m.getNoteNumber()));

            return out;
        }

        static float loudness (const std::vector<float>& channel)
        {
            float peak = 0.0f;

            for (auto v : channel)
                peak = std::max (peak, std::abs (v));

            return peak;
        }
    };
}

