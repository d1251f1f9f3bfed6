#include "KTProcessor.h"
#include "KTStandalonePlayhead.h"
#include "FakeMidiDevices.h"
#include "StandaloneTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using zotune::test::drainMessages;

namespace
{
    /** The key-driven transport of the standalone program, through block processing as
        the holder runs it: its play head installed, its position advanced after every
        block. */
    class StandaloneTransportTest : public ::testing::Test
    {
    public:
        static constexpr int blockSize = 512;

        zotune::test::ScopedStandaloneProgram standalone;
        zotune::test::FakeMidiDevices devices;
        KTStandalonePlayhead transport;
        std::unique_ptr<KTProcessor> processor;
        juce::AudioBuffer<float> audio { 2, blockSize };
        std::vector<bool> playStateCalls;

        void SetUp() override
        {
            processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
            processor->setPlayHead (&transport);
            processor->setRateAndBufferSizeDetails (44100.0, blockSize);
            processor->prepareToPlay (44100.0, blockSize);
            transport.onPlayStateChanged = [this] (bool playing) { playStateCalls.push_back (playing); };

            // Every riff has a note on each of its first steps, a different one per riff.
            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                for (uint8_t s = 0; s < 16; ++s)
                    riff (k).setStep (s, note (48 + 12 * (k % 2) + s % 4));

            drainMessages();
        }

        void TearDown() override
        {
            processor.reset();
            drainMessages();
        }

        static KTStep note (int pitch)
        {
            KTStep s;
            s.initialized = true;
            s.pitch = (uint8_t) pitch;
            return s;
        }

        KTSequencer& riff (int k)       { return processor->getManager().getRiff (k); }
        KTMidiManager& midiManager()    { return processor->getMidiManager(); }

        void keyboardAndAllRiffs (bool keyboard, bool all)
        {
            processor->getManager().setAllMode (all);
            midiManager().setMidiKeyboardMode (keyboard);
        }

        /** One device callback: the block with these input messages at their samples,
            then the position advances by the block. Returns the note-ons of the block
            as "<sample>:<channel>:<note>". */
        std::vector<std::string> block (std::vector<std::pair<int, juce::MidiMessage>> input = {})
        {
            juce::MidiBuffer midi;

            for (auto& [sample, message] : input)
                midi.addEvent (message, sample);

            processor->processBlock (audio, midi);

            {
                const juce::ScopedLock sl (processor->getCallbackLock());
                transport.advance (blockSize);
            }

            std::vector<std::string> noteOns;

            for (const auto meta : midi)
            {
                const auto m = meta.getMessage();

                if (m.isNoteOn())
                    noteOns.push_back (std::to_string (meta.samplePosition) + ":" + std::to_string (m.getChannel())
                                       + ":" + std::to_string (m.getNoteNumber()));
            }

            return noteOns;
        }

        static std::pair<int, juce::MidiMessage> keyDown (int sample, int key)   { return { sample, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) }; }
        static std::pair<int, juce::MidiMessage> keyUp (int sample, int key)     { return { sample, juce::MidiMessage::noteOff (1, key) }; }
    };
}

TEST_F (StandaloneTransportTest, KeyStartsEveryRiffFromItsFirstStepInTheBlockWhereItArrives)
{
    keyboardAndAllRiffs (true, true);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (block().empty());

    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (transport.getTimeInSamples(), 3 * blockSize);    // the position counts while stopped

    // The key arrives late in the block; the first steps still sound at its first sample,
    // transposed by the key's distance from 60.
    EXPECT_EQ (block ({ keyDown (300, 62) }),
               (std::vector<std::string> { "0:1:50", "0:2:62", "0:3:50", "0:4:62" }));
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getTimeInSamples(), blockSize);       // started at 0, one block played

    drainMessages();
    EXPECT_EQ (playStateCalls, (std::vector<bool> { true }));
}

TEST_F (StandaloneTransportTest, SecondKeyRestartsAtZeroAndOnlyTheHeldKeysReleaseStops)
{
    keyboardAndAllRiffs (true, true);
    block ({ keyDown (0, 60) });
    drainMessages();

    // Steps are 1/16 at 120 BPM: 5512.5 samples. Play into the second step.
    for (int i = 0; i < 12; ++i)
        block();

    EXPECT_GT (transport.getTimeInSamples(), 5513);

    EXPECT_EQ (block ({ keyDown (10, 65) }),
               (std::vector<std::string> { "0:1:53", "0:2:65", "0:3:53", "0:4:65" }));
    EXPECT_EQ (transport.getTimeInSamples(), blockSize);
    EXPECT_TRUE (transport.isPlaying());

    block();
    EXPECT_TRUE (block ({ keyUp (20, 65) }).empty());
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (transport.getTimeInSamples(), blockSize);        // reset to 0, then this block

    // The first key is no longer the held one: its release changes nothing.
    block();
    EXPECT_TRUE (block ({ keyUp (0, 60) }).empty());
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (transport.getTimeInSamples(), 3 * blockSize);

    drainMessages();
    EXPECT_EQ (playStateCalls, (std::vector<bool> { true, false }));
}

TEST_F (StandaloneTransportTest, KeysDriveTheTransportOnlyInKeyboardAndAllRiffsModeOfTheStandaloneProgram)
{
    struct Case { const char* name; bool keyboard, all, standaloneProgram; };

    for (const auto& c : { Case { "keyboard mode only", true, false, true },
                           Case { "all riffs only", false, true, true },
                           Case { "plug-in", true, true, false } })
    {
        SCOPED_TRACE (c.name);

        {
            std::optional<zotune::test::ScopedWrapperType> plugIn;

            if (! c.standaloneProgram)
                plugIn.emplace (juce::AudioProcessor::wrapperType_VST3);

            keyboardAndAllRiffs (c.keyboard, c.all);
            block ({ keyDown (0, 64) });
            EXPECT_FALSE (transport.isPlaying());
            block ({ keyUp (0, 64) });
        }

        keyboardAndAllRiffs (false, false);
    }

    EXPECT_EQ (transport.getTimeInSamples(), 6 * blockSize);
}

TEST_F (StandaloneTransportTest, ModeChangesResetAStoppedPositionAndLeaveARunningTransport)
{
    // Turning the second mode on while stopped puts the position back to 0.
    midiManager().setMidiKeyboardMode (true);
    block();
    block();
    processor->getManager().setAllMode (true);
    EXPECT_EQ (transport.getTimeInSamples(), 0);
    EXPECT_FALSE (transport.isPlaying());

    block ({ keyDown (0, 60) });
    block();
    EXPECT_TRUE (transport.isPlaying());

    // Leaving the mode (either one) while a key plays keeps the transport as it is.
    processor->getManager().setAllMode (false);
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getTimeInSamples(), 2 * blockSize);

    // Back in the mode with the key still held: no restart, the transport runs on.
    processor->getManager().setAllMode (true);
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getTimeInSamples(), 2 * blockSize);
}
