#include "KTProcessor.h"
#include "KTHostMidiOutput.h"
#include "KTXml.h"
#include "DescribedEvents.h"
#include "FakeMidiDevices.h"
#include "FakePlayHead.h"
#include "HeardNotes.h"
#include "StandaloneTestSupport.h"
#include "StateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using zotune::test::FakePlayHead;
using zotune::test::describe;
using namespace zotune::test::state;

namespace
{
    KTStep note (int pitch, int duration = 100, int volume = 80)
    {
        KTStep s;
        s.initialized = true;
        s.pitch = pitch;
        s.duration = (uint8_t) duration;
        s.volume = (uint8_t) volume;
        return s;
    }

    /** A processor as a host drives it: a fake play head, 512-sample blocks at 44100 Hz. */
    class ProcessorTest : public ::testing::Test
    {
    public:
        static constexpr int blockSize = 512;

        zotune::test::FakeMidiDevices devices;
        std::unique_ptr<KTProcessor> processor;
        FakePlayHead head;
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;
        double tempo = 120.0;

        void SetUp() override
        {
            devices.addOutput ("Synth A", "a");
            devices.addOutput ("Synth B", "b");
            create();
        }

        void TearDown() override
        {
            processor.reset();
            zotune::test::drainMessages();
        }

        void create()
        {
            processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
            processor->setPlayHead (&head);

            // What every host does before the first block.
            processor->setRateAndBufferSizeDetails (44100.0, blockSize);
            processor->prepareToPlay (44100.0, blockSize);
        }

        /** A processor as the framework's wrapper of this kind makes it. */
        void createAs (juce::AudioProcessor::WrapperType wrapper)
        {
            const zotune::test::ScopedNextProcessorType madeBy (wrapper);
            create();
        }

        KTSequencer& riff (int k)           { return processor->getManager().getRiff (k); }

        /** Riff k: 64 steps at "1/64", every step a note of density 8, each another pitch. */
        void makeBusy (int k)
        {
            riff (k).setStepsCount (64);
            riff (k).setRange ({ 0, 63 });
            riff (k).setQuantization (noteLength1_64, false);

            for (int i = 0; i < 64; ++i)
            {
                auto step = note (48 + (i * 7 + k * 5) % 36);
                step.density = 8;
                riff (k).setStep ((uint8_t) i, step);
            }
        }
        KTMidiManager& midiManager()        { return processor->getMidiManager(); }

        /** One block at a transport position; returns the host buffer afterwards. */
        const juce::MidiBuffer& block (juce::int64 position, int n = blockSize, bool playing = true)
        {
            head.set (position, tempo, playing);
            audio.setSize (2, n, false, false, true);
            processor->processBlock (audio, midi);
            return midi;
        }

        /** Plays blocks from position 0 until the transport passes `samples`; events at
            transport positions. */
        std::vector<std::string> play (juce::int64 samples)
        {
            std::vector<std::string> all;

            for (juce::int64 position = 0; position < samples; position += blockSize)
            {
                midi.clear();
                const auto events = describe (block (position), position);
                all.insert (all.end(), events.begin(), events.end());
            }

            return all;
        }
    };
}

//==============================================================================
TEST_F (ProcessorTest, AnswersWhatAHostAsks)
{
    EXPECT_EQ (processor->getName(), "Zotune");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    EXPECT_TRUE (processor->getParameters().isEmpty());

    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor->getBus (false, 0)->isEnabledByDefault());
}

TEST_F (ProcessorTest, RiffsReadTheProcessorsTransportData)
{
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (&riff (k).getPlayhead(), &processor->getPlayheadData());
        EXPECT_EQ (riff (k).getMidiManager(), &midiManager());
    }

    EXPECT_EQ (&processor->getManager().getPlayhead(), &processor->getPlayheadData());
    EXPECT_EQ (processor->getPlayheadData().bpm.load(), 120.0);
    EXPECT_FALSE (processor->getPlayheadData().playing.load());
    EXPECT_FALSE (processor->isSynthOn());
    EXPECT_EQ (processor->getSynth().getNumVoices(), 10);
}

TEST_F (ProcessorTest, EditorComesFromTheFactoryItWasGiven)
{
    const std::unique_ptr<juce::AudioProcessorEditor> fallback (processor->createEditor());
    EXPECT_NE (fallback, nullptr);

    juce::AudioProcessorEditor* made = nullptr;
    KTProcessor withFactory ([&made] (KTProcessor& p)
    {
        made = new juce::GenericAudioProcessorEditor (p);
        return made;
    }, &devices);

    const std::unique_ptr<juce::AudioProcessorEditor> editor (withFactory.createEditor());
    EXPECT_EQ (editor.get(), made);
}

TEST_F (ProcessorTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case { const char* name; juce::Array<Set> outputs; bool accepted; };
    const Case cases[] = {
        { "mono main",                     { Set::mono() },                       true },
        { "stereo main",                   { Set::stereo() },                     true },
        { "5.1 main",                      { Set::create5point1() },              false },
        { "disabled main",                 { Set::disabled() },                   false },
        { "stereo main, disabled second",  { Set::stereo(), Set::disabled() },    true },
        { "stereo main, mono second",      { Set::stereo(), Set::mono() },        true },
        { "stereo main, quad second",      { Set::stereo(), Set::quadraphonic() }, false },
        { "no output buses",               {},                                    true },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    // Input buses are never examined.
    juce::AudioProcessor::BusesLayout withInput;
    withInput.inputBuses.add (Set::create7point1());
    withInput.outputBuses.add (Set::stereo());
    EXPECT_TRUE (processor->isBusesLayoutSupported (withInput));
}

//==============================================================================
TEST_F (ProcessorTest, PlaysAKnownPatternExactly)
{
    // 120 BPM at 44100 Hz, "1/16": a step lasts 5512.5 samples, a full-length note 5512.
    riff (0).setStep (0, note (60));
    riff (0).setStep (2, note (62, 50, 100));
    riff (1).setStep (4, note (64));

    const std::vector<std::string> expected {
        "0: 903c66",            // riff 0, channel 1, note 60, velocity 80% -> 102
        "5512: 803c00",
        "11025: 903e7f",        // step 2 starts at 11025, half length: 2756 samples
        "13781: 803e00",
        "22050: 914066",        // riff 1 on channel 2
        "27562: 814000",
        "88200: 903c66",        // the sixteen steps loop
        "93712: 803c00",
    };

    EXPECT_EQ (play (94000), expected);
}

TEST_F (ProcessorTest, RoutesToTheHostByOutputRiffWhileDevicesStillPlay)
{
    for (int k = 0; k < 4; ++k)
        riff (k).setStep (0, note (60 + k));

    midiManager().setOutputConnectionDevice (0, 1);     // riff 0 -> "Synth A"
    midiManager().setOutputConnectionDevice (3, 2);     // riff 3 -> "Synth B"
    midiManager().setPluginMidiOutputRiff (2);

    midi.clear();
    EXPECT_EQ (describe (block (0)), (std::vector<std::string> { "0: 923e66" }));

    ASSERT_EQ (devices.recordFor ("a")->queued.size(), 1u);
    EXPECT_EQ (devices.recordFor ("a")->queued[0].getNoteNumber(), 60);
    ASSERT_EQ (devices.recordFor ("b")->queued.size(), 1u);
    EXPECT_EQ (devices.recordFor ("b")->queued[0].getNoteNumber(), 63);

    // All riffs: every riff in riff order at equal positions.
    create();

    for (int k = 0; k < 4; ++k)
        riff (k).setStep (0, note (60 + k));

    midi.clear();
    EXPECT_EQ (describe (block (0)), (std::vector<std::string> { "0: 903c66", "0: 913d66", "0: 923e66", "0: 933f66" }));
}

TEST_F (ProcessorTest, HostInputNeverPassesThroughButPendingNoteOffsDo)
{
    riff (1).setStep (0, note (64));
    midi.clear();
    block (0);

    // A channel change while riff 1 sounds queues its note-off for the next block.
    midiManager().setOutputConnectionChannel (1, 9);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 99), 10);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 1000), 20);

    EXPECT_EQ (describe (block (blockSize)), (std::vector<std::string> { "0: 814000" }));
}

TEST_F (ProcessorTest, PreRollReachesTheHostFromTransportZeroOn)
{
    riff (0).setStep (0, note (60));

    midi.clear();
    EXPECT_TRUE (block (-blockSize).isEmpty());          // the whole block lies before 0

    midi.clear();
    EXPECT_EQ (describe (block (-300)), (std::vector<std::string> { "300: 903c66" }));
}

TEST_F (ProcessorTest, MissingPlayHeadOrTempoCountsAsStoppedAndKeepsTheTempo)
{
    riff (0).setStep (0, note (60));

    tempo = 100.0;
    midi.clear();
    block (0);
    EXPECT_TRUE (processor->getPlayheadData().playing.load());
    EXPECT_EQ (processor->getPlayheadData().bpm.load(), 100.0);

    // The host stops reporting: the sounding note ends, nothing new starts.
    head.info = {};
    midi.clear();
    processor->processBlock (audio, midi);
    EXPECT_EQ (describe (midi), (std::vector<std::string> { "511: 803c00" }));
    EXPECT_FALSE (processor->getPlayheadData().playing.load());
    EXPECT_EQ (processor->getPlayheadData().bpm.load(), 100.0);

    // A tempo of 0, then no play head at all.
    head.set (blockSize, 0.0, true);
    midi.clear();
    processor->processBlock (audio, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (processor->getPlayheadData().bpm.load(), 100.0);

    processor->setPlayHead (nullptr);
    midi.clear();
    processor->processBlock (audio, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_FALSE (processor->getPlayheadData().playing.load());
}

TEST_F (ProcessorTest, OutputAudioStaysSilent)
{
    riff (0).setStep (0, note (60));
    audio.setSize (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f, blockSize);

    head.set (0, tempo, true);
    processor->processBlock (audio, midi);
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
}

//==============================================================================
TEST_F (ProcessorTest, PanicSendsNoteOffsAndAllNotesOffAtTheLastSampleInRiffOrder)
{
    riff (1).setStep (0, note (64));
    midi.clear();
    block (0);
    ASSERT_TRUE (riff (1).isNoteSounding());

    midiManager().requestAllNotesOff();
    midi.clear();
    EXPECT_EQ (describe (block (blockSize)), (std::vector<std::string> {
        "511: b07b00", "511: 814000", "511: b17b00", "511: b27b00", "511: b37b00" }));

    EXPECT_FALSE (midiManager().isAllNotesOffRequested());
    EXPECT_TRUE (riff (1).isNoteSounding());       // playback ends its own note later

    midi.clear();
    EXPECT_TRUE (block (2 * blockSize).isEmpty());
}

TEST_F (ProcessorTest, PanicGoesToTheRoutedHostRiffAndAtOnceToOpenDevices)
{
    riff (3).setStep (0, note (67));
    midiManager().setPluginMidiOutputRiff (0);
    midiManager().setOutputConnectionDevice (3, 2);
    midiManager().setOutputConnectionChannel (3, 12);

    midi.clear();
    block (0);
    auto record = devices.recordFor ("b");
    record->sentNow.clear();

    midiManager().requestAllNotesOff();
    midi.clear();
    EXPECT_EQ (describe (block (blockSize)), (std::vector<std::string> { "511: b07b00" }));

    ASSERT_EQ (record->sentNow.size(), 2u);
    EXPECT_EQ (describe (0, record->sentNow[0]), "0: 8b4300");
    EXPECT_EQ (describe (0, record->sentNow[1]), "0: bb7b00");
}

TEST_F (ProcessorTest, PanicInAnEmptyBlockUsesSampleZero)
{
    midiManager().requestAllNotesOff();
    midi.clear();
    EXPECT_EQ (describe (block (0, 0)), (std::vector<std::string> { "0: b07b00", "0: b17b00", "0: b27b00", "0: b37b00" }));
}

//==============================================================================
// A block can hold more events than a host takes.

namespace
{
    bool containsEvent (const std::vector<std::string>& events, const std::string& event)
    {
        return std::find (events.begin(), events.end(), event) != events.end();
    }

    bool containsBytes (const std::vector<std::string>& events, const std::string& bytes)
    {
        return std::any_of (events.begin(), events.end(), [&] (const std::string& e)
        {
            return e.size() > bytes.size() && e.compare (e.size() - bytes.size(), bytes.size(), bytes) == 0;
        });
    }
}

TEST_F (ProcessorTest, AtAVst3HostsEventLimitLaterNotesAreLeftOutWithTheirNoteOffs)
{
    // At 999 BPM two riffs of density 8 at "1/64" fill the 2,048 events a VST3 host
    // takes about a third into a block of 32,768 samples. What comes later must leave
    // no note sounding at the host, while the riffs play on and their devices hear all.
    createAs (juce::AudioProcessor::wrapperType_VST3);
    tempo = 999.0;                                      // "1/1" lasts 10,594.6 samples
    constexpr int n = 32768;
    processor->prepareToPlay (44100.0, n);

    makeBusy (0);
    makeBusy (1);
    midiManager().setOutputConnectionDevice (0, 1);    // riff 0 -> "Synth A"

    // Riff 2: note 50 tied over steps 4 and 5 of "1/1", heard from 42,379 in the second
    // block; it ends at step 6 (63,568), late in that full block, where step 6's own
    // note 52 is left out.
    const auto wholeNoteSteps = [this] (int k, uint8_t count)
    {
        riff (k).setStepsCount (count);
        riff (k).setRange ({ 0, (uint8_t) (count - 1) });
        riff (k).setQuantization (noteLength1_1, false);
    };

    wholeNoteSteps (2, 8);
    riff (2).setTie (true);
    riff (2).setStep (4, note (50));
    riff (2).setStep (5, note (50));
    riff (2).setStep (6, note (52));

    // Riff 3, sustained: note 70 at step 0, then note 71 at step 2 (21,190), left out and
    // held until step 0 comes back (42,379).
    wholeNoteSteps (3, 4);
    riff (3).setSustain (true);
    riff (3).setStep (0, note (70));
    riff (3).setStep (2, note (71));
    midiManager().setOutputConnectionDevice (3, 2);    // riff 3 -> "Synth B"

    // The panic comes at the end of the first block, while note 71 sounds.
    midiManager().requestAllNotesOff();

    zotune::test::HeardNotes host;
    std::vector<std::vector<std::string>> blocks;
    juce::int64 position = 0;

    for (const bool playing : { true, true, false })
    {
        midi.clear();
        block (position, n, playing);
        EXPECT_LE (midi.getNumEvents(), KTHostMidiOutput::vst3EventLimit);
        host.hear (midi);
        blocks.push_back (describe (midi, position));
        position += n;
    }

    EXPECT_EQ (host.strayNoteOffs, 0);
    EXPECT_EQ (host.stillSounding(), 0);

    for (const auto& events : blocks)
    {
        EXPECT_FALSE (containsBytes (events, "934766"));        // note 71 ...
        EXPECT_FALSE (containsBytes (events, "834700"));        // ... and its note-off
        EXPECT_FALSE (containsBytes (events, "923466"));        // note 52 ...
        EXPECT_FALSE (containsBytes (events, "823400"));        // ... and its note-off
    }

    EXPECT_TRUE (containsEvent (blocks[0], "21190: 834600"));   // a heard note ends after the limit
    EXPECT_TRUE (containsEvent (blocks[0], "32767: b37b00"));   // the panic, without note 71's end
    EXPECT_TRUE (containsEvent (blocks[1], "42379: 934666"));   // riff 3's next note is heard
    EXPECT_TRUE (containsEvent (blocks[1], "42379: 923266"));
    EXPECT_TRUE (containsEvent (blocks[1], "63568: 823200"));   // the heard tied note ends

    // The devices hear every note: riff 0's whole stream, ended at once when the
    // transport stops; riff 3's note 71 with its end at the panic, and again (step 2 of
    // the next round, 63,569) with its end at the stop.
    zotune::test::HeardNotes deviceA;

    for (const auto& m : devices.recordFor ("a")->queued)
        deviceA.hear (m);

    // At once: the panic's two, then the stop's note-off.
    const auto& sentNowToA = devices.recordFor ("a")->sentNow;
    ASSERT_EQ (sentNowToA.size(), 3u);
    EXPECT_EQ (describe (0, sentNowToA[1]), "0: b07b00");
    EXPECT_TRUE (sentNowToA[2].isNoteOff());
    deviceA.hear (sentNowToA[2]);

    EXPECT_GT (deviceA.noteOns, 3000);
    EXPECT_EQ (deviceA.strayNoteOffs, 0);
    EXPECT_EQ (deviceA.stillSounding(), 0);

    const auto& sentNowToB = devices.recordFor ("b")->sentNow;
    ASSERT_EQ (sentNowToB.size(), 3u);
    EXPECT_EQ (describe (0, sentNowToB[0]), "0: 834700");
    EXPECT_EQ (describe (0, sentNowToB[1]), "0: b37b00");
    EXPECT_EQ (describe (0, sentNowToB[2]), "0: 834700");
}

TEST_F (ProcessorTest, ARoutingChangeEndsAtTheHostOnlyTheNotesItHeard)
{
    // One block of 65,536 samples of four dense riffs at a VST3 host: the host takes
    // 2,040 events, and each riff ends the block sounding a note that the host never
    // heard. A state load then routes riff 0 alone to the host, and a later one all four
    // again, each while riffs sound notes that the host never heard: not one note-off
    // reaches the host for those, and after the stop nothing it heard is left sounding.
    createAs (juce::AudioProcessor::wrapperType_VST3);
    tempo = 999.0;
    constexpr int n = 65536;
    processor->prepareToPlay (44100.0, n);

    for (int k = 0; k < 4; ++k)
        makeBusy (k);

    const auto loadOutputRiff = [this] (int outputRiff)
    {
        auto state = juce::parseXML (textOf (chunkOf (*processor)));
        ASSERT_NE (state, nullptr);
        state->getChildByName ("Midi")->getChildByName ("Outputs")->setAttribute ("output-riff", outputRiff);
        setChunk (*processor, chunkAround (KTXml::toText (*state)));
        ASSERT_EQ (midiManager().getPluginOutputRiff(), outputRiff);
    };

    zotune::test::HeardNotes host;
    juce::int64 position = 0;

    const auto playBlock = [&] (bool playing)
    {
        midi.clear();
        block (position, n, playing);
        host.hear (midi);
        position += n;
        return describe (midi);
    };

    EXPECT_EQ (playBlock (true).size(), 2040u);
    EXPECT_EQ (host.stillSounding(), 0);

    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE (riff (k).isNoteSounding()) << k;

    loadOutputRiff (0);
    const auto afterRouting = playBlock (true);
    ASSERT_FALSE (afterRouting.empty());
    EXPECT_EQ (host.strayNoteOffs, 0) << "the block began with " << afterRouting[0];

    for (int k = 1; k < 4; ++k)
        ASSERT_TRUE (riff (k).isNoteSounding()) << k;

    loadOutputRiff (KTMidiManager::allRiffs);
    playBlock (true);
    playBlock (false);

    EXPECT_EQ (host.strayNoteOffs, 0);
    EXPECT_EQ (host.stillSounding(), 0);
    EXPECT_GT (host.noteOns, 3000);
}

TEST_F (ProcessorTest, ANoteEndedAtTheHostAheadOfItsRiffEndsThereOnce)
{
    // Riff 1 plays note 64 from 0 to 5,512 and note 66 from 11,025 to 16,537; the host hears
    // note 64 begin. Ended at the host before the riff ends it, by routing another riff
    // there and back while the note sounds, or by the panic, it ends there once: the
    // riff's own note-off stays out, and its next note comes through whole.
    struct Case { const char* name; std::function<void()> atSecondBlock, atThirdBlock; };

    const Case cases[] {
        { "routing", [this] { midiManager().setPluginMidiOutputRiff (0); },
                     [this] { midiManager().setPluginMidiOutputRiff (KTMidiManager::allRiffs); } },
        { "panic",   [this] { midiManager().requestAllNotesOff(); }, [] {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        create();
        riff (1).setStep (0, note (64));
        riff (1).setStep (2, note (66));

        zotune::test::HeardNotes host;
        std::vector<std::string> noteOffsOf64;

        for (juce::int64 position = 0; position < 17408; position += blockSize)
        {
            if (position == blockSize)
                c.atSecondBlock();
            else if (position == 2 * blockSize)
                c.atThirdBlock();

            midi.clear();
            block (position);
            host.hear (midi);

            for (const auto& event : describe (midi, position))
                if (event.find ("814000") != std::string::npos)
                    noteOffsOf64.push_back (event);
        }

        EXPECT_EQ (noteOffsOf64.size(), 1u);
        EXPECT_EQ (host.noteOns, 2);
        EXPECT_EQ (host.strayNoteOffs, 0);
        EXPECT_EQ (host.stillSounding(), 0);
    }
}

TEST_F (ProcessorTest, WithoutAnEventLimitAHugeBlockReachesTheHostWholeInRiffOrder)
{
    // A host that takes every event gets all of a huge block, ordered as the riffs'
    // events always were: by sample position, at equal positions in riff order. Four
    // riffs with equal timing put every position in common; the devices hear each
    // riff's own stream.
    devices.addOutput ("Synth C", "c");
    devices.addOutput ("Synth D", "d");
    midiManager().refreshDeviceLists();
    tempo = 999.0;
    constexpr int n = 16384;
    processor->prepareToPlay (44100.0, n);

    for (int k = 0; k < 4; ++k)
    {
        makeBusy (k);
        midiManager().setOutputConnectionDevice ((uint8_t) k, (uint8_t) (k + 1));
    }

    midi.clear();
    block (0, n);

    juce::MidiBuffer expected;

    for (const auto* id : { "a", "b", "c", "d" })
        for (const auto& m : devices.recordFor (id)->queued)
            expected.addEvent (m, juce::roundToInt ((m.getTimeStamp() - devices.clockMs) * 44.1));

    EXPECT_GT (midi.getNumEvents(), KTHostMidiOutput::vst3EventLimit);
    EXPECT_EQ (describe (midi), describe (expected));
}

TEST_F (ProcessorTest, AnExternalOutputHearsItsRiffInOrderAtItsTimesAndNoNoteOutlivesIt)
{
    // Outputs as the system opens them: a sender with its own thread, waiting for each
    // event's time stamp by the real clock. Riff 0 alone plays, so the host hears what
    // its device should, the channel change's note-off included: the device has caught
    // up when it comes, as the change ends whatever it still has queued.
    devices.throughSenders = true;
    tempo = 999.0;
    makeBusy (0);
    midiManager().setOutputConnectionDevice (0, 1);
    const auto sink = devices.sinkFor ("a");

    std::vector<std::string> expected;

    for (int i = 0; i < 400 && (i < 200 || ! riff (0).isNoteSounding()); ++i)
    {
        if (i == 100)
        {
            ASSERT_TRUE (sink->waitUntilEntered (expected.size()));
            midiManager().setOutputConnectionChannel (0, 9);
        }

        midi.clear();
        block ((juce::int64) i * blockSize);

        for (const auto meta : midi)
            expected.push_back (describe (0, meta.getMessage()));
    }

    ASSERT_TRUE (riff (0).isNoteSounding());
    ASSERT_TRUE (sink->waitUntilEntered (expected.size()));

    // Closed while a note sounds: the device hears it end, from the closed output's
    // thread, which closing doesn't wait for.
    expected.push_back (describe (0, riff (0).getNoteOffForSoundingNote()));
    midiManager().setOutputConnectionDevice (0, 0);
    ASSERT_TRUE (sink->waitUntilNumSent (expected.size()));

    const auto sent = sink->getSent();
    std::vector<std::string> heard;

    for (size_t i = 0; i < sent.size(); ++i)
    {
        heard.push_back (describe (0, sent[i].message));
        EXPECT_GE (sent[i].sentAt, sent[i].message.getTimeStamp()) << "event " << i;

        EXPECT_GE (sent[i].sentAt, sent[i > 0 ? i - 1 : 0].sentAt) << "event " << i;
    }

    EXPECT_GT (expected.size(), 1000u);
    EXPECT_EQ (heard, expected);
}

//==============================================================================
TEST_F (ProcessorTest, LearnedControllerFromTheHostInputRunsItsCommand)
{
    midiManager().getMapping().setCCForCommandId (41, 20);     // "Steps"

    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    block (0);
    EXPECT_EQ (riff (0).getStepsCount(), 64);
    EXPECT_TRUE (midi.isEmpty());
}

//==============================================================================
TEST_F (ProcessorTest, StandaloneFeedsEveryRiffToItsOwnStreamAndThePreviewSynth)
{
    const zotune::test::ScopedStandaloneProgram standalone;

    riff (0).setStep (0, note (60));
    riff (2).setStep (0, note (67));
    riff (2).setStep (1, note (69));
    midiManager().setPluginMidiOutputRiff (1);

    midi.clear();
    EXPECT_EQ (describe (block (0)), (std::vector<std::string> { "0: 903c66", "0: 924366" }));
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);           // synth off: silent

    // From the next block on the riffs' notes sound: both channels alike.
    processor->setSynthOn (true);
    juce::int64 position = blockSize;

    for (; position < 7168; position += blockSize)
    {
        midi.clear();
        block (position);
    }

    EXPECT_GT (audio.getMagnitude (0, 0, blockSize), 0.1f);
    EXPECT_EQ (audio.getMagnitude (0, 0, blockSize), audio.getMagnitude (1, 0, blockSize));
    EXPECT_EQ (processor->getSynth().getSoundingVoices(), 1);

    processor->setSynthOn (false);
    midi.clear();
    block (position);
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (ProcessorTest, SwitchingThePreviewSynthEndsTheVoicesOfEveryRiffsChannel)
{
    // While the switch is off the synthesiser hears no note-off, so a voice it left
    // sounding would come back, stuck, the next time the switch goes on.
    auto& synth = processor->getSynth();

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        juce::AudioBuffer<float> out (1, blockSize);
        juce::MidiBuffer notes;

        for (int channel = 1; channel <= KTGlobal::numRiffs; ++channel)
            notes.addEvent (juce::MidiMessage::noteOn (channel, 60 + channel, (juce::uint8) 100), 0);

        synth.renderNextBlock (out, notes, 0, blockSize);
        ASSERT_EQ (synth.getSoundingVoices(), KTGlobal::numRiffs);

        processor->setSynthOn (on);

        // The voices ring out over the 10 ms ramp, then nothing sounds.
        for (int i = 0; i < 2; ++i)
        {
            out.clear();
            synth.renderNextBlock (out, {}, 0, blockSize);
        }

        EXPECT_EQ (synth.getSoundingVoices(), 0);
        EXPECT_EQ (out.getMagnitude (0, 0, blockSize), 0.0f);
    }
}

//==============================================================================
TEST_F (ProcessorTest, StateChunkHasTheHandWrittenLayout)
{
    const auto chunk = chunkOf (*processor);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());

    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = textOf (chunk);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ (text, KTXml::toText (*juce::parseXML (text)));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KobaltoneZotune_State");
    ASSERT_GT (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getAttributeName (xml->getNumAttributes() - 1), "v");
    EXPECT_EQ (xml->getStringAttribute ("v"), "3.1.1");
}

TEST_F (ProcessorTest, StateChunkRoundTripsIntoAnotherProcessor)
{
    riff (0).setStep (5, note (71, 40, 90));
    riff (2).setStepsCount (24);
    midiManager().setPluginMidiOutputRiff (3);
    midiManager().setOutputConnectionChannel (1, 11);
    midiManager().getMapping().setCCForCommandId (9, 21);
    const auto chunk = chunkOf (*processor);

    KTProcessor other (KTProcessor::EditorFactory(), &devices);
    setChunk (other, chunk);

    EXPECT_EQ (other.getManager().getRiff (0).getStep (5), riff (0).getStep (5));
    EXPECT_EQ (other.getManager().getRiff (2).getStepsCount(), 24);
    EXPECT_EQ (other.getMidiManager().getPluginOutputRiff(), 3);
    EXPECT_EQ (other.getMidiManager().getOutputChannel (1), 11);
    EXPECT_EQ (textOf (chunkOf (other)), textOf (chunk));
}

TEST_F (ProcessorTest, StateRootIsAcceptedIgnoringCase)
{
    KTProcessor source (KTProcessor::EditorFactory(), &devices);
    source.getManager().getRiff (1).setStepsCount (7);
    const auto text = textOf (chunkOf (source)).replace ("KobaltoneZotune_State", "kobaltonezotune_state");

    setChunk (*processor, chunkAround (text));
    EXPECT_EQ (riff (1).getStepsCount(), 7);
}

TEST_F (ProcessorTest, HostileChunksChangeNothingUnsafe)
{
    KTProcessor source (KTProcessor::EditorFactory(), &devices);
    source.getManager().getRiff (0).setStepsCount (9);
    const auto good = chunkOf (source);
    const auto goodText = textOf (good);

    const auto withBytes = [&] (std::function<void (juce::MemoryBlock&)> edit)
    {
        auto c = good;
        edit (c);
        return c;
    };

    std::string deep, quotedDeep = "<KobaltoneZotune_State>";

    for (int i = 0; i < 200000; ++i)
    {
        deep += "<a>";
        quotedDeep += "<a x=\"/>\"><!-- ></b> -->";
    }

    const juce::String entityBomb =
        "<?xml version=\"1.0\"?><!DOCTYPE KobaltoneZotune_State [<!ENTITY a \"<Sequencer0 steps-count='3'/>\">]>"
        "<KobaltoneZotune_State>&a;</KobaltoneZotune_State>";

    struct Case { const char* name; juce::MemoryBlock chunk; };
    const Case cases[] = {
        { "empty",                     {} },
        { "header only",               withBytes ([] (auto& c) { c.setSize (8); }) },
        { "nine bytes",                withBytes ([] (auto& c) { c.setSize (9); }) },
        { "wrong magic",               withBytes ([] (auto& c) { static_cast<char*> (c.getData())[0] = 'X'; }) },
        { "zero length",               withBytes ([] (auto& c) { std::memset (static_cast<char*> (c.getData()) + 4, 0, 4); }) },
        { "negative length",           withBytes ([] (auto& c) { std::memset (static_cast<char*> (c.getData()) + 4, 0xff, 4); }) },
        { "truncated text",            withBytes ([] (auto& c) { c.setSize (c.getSize() / 2); }) },
        { "length shorter than text",  withBytes ([] (auto& c) { std::memset (static_cast<char*> (c.getData()) + 4, 0, 4); static_cast<char*> (c.getData())[4] = 50; }) },
        { "invalid UTF-8",             withBytes ([] (auto& c) { static_cast<juce::uint8*> (c.getData())[60] = 0xc3; static_cast<juce::uint8*> (c.getData())[61] = 0x28; }) },
        { "lead byte ends the text",   withBytes ([] (auto& c) { static_cast<juce::uint8*> (c.getData())[c.getSize() - 2] = 0xf4; }) },
        { "lead byte ends the data",   withBytes ([] (auto& c) { std::memset (static_cast<char*> (c.getData()) + 4, 0x7f, 4);
                                                                 static_cast<juce::uint8*> (c.getData())[c.getSize() - 1] = 0xf4; }) },
        { "random bytes",              [] { juce::MemoryBlock c (4096); juce::Random r (7); r.fillBitsRandomly (c.getData(), c.getSize()); return c; }() },
        { "other root",                chunkAround (goodText.replace ("KobaltoneZotune_State", "SomethingElse")) },
        { "not XML",                   chunkAround ("hello, host") },
        { "deep nesting",              chunkAround (juce::String (deep)) },
        { "deep nesting in disguise",  chunkAround (juce::String (quotedDeep)) },
        { "entity definitions",        chunkAround (entityBomb) },
    };

    const auto before = textOf (chunkOf (*processor));

    for (const auto& c : cases)
    {
        setChunk (*processor, c.chunk);
        EXPECT_EQ (textOf (chunkOf (*processor)), before) << c.name;
    }

    // A length past the data: the text that is there is read (it ends with the chunk's
    // closing zero byte).
    setChunk (*processor, withBytes ([] (auto& c) { std::memset (static_cast<char*> (c.getData()) + 4, 0x7f, 4); }));
    EXPECT_EQ (riff (0).getStepsCount(), 9);
    setChunk (*processor, {});      // a null pointer from the host
    processor->setStateInformation (nullptr, 1000);
}

TEST_F (ProcessorTest, HostileValuesInsideAStateStayInRange)
{
    const juce::String text =
        "<KobaltoneZotune_State allMode='7' selectedRiff='200' editor-width='-5' lock-mode='99'>"
        "<Sequencer0 steps-count='99999' quantization='-4' shuffle='1e308' octave-state='250' infinity-times='-1'>"
        "<Range start='300' end='-7'/><Scale key='-13' type='100000'/>"
        "</Sequencer0>"
        "<Midi><Inputs channel='-1'/><Outputs output-riff='77' output-channel0='300'/>"
        "<Mapping><CC999 cId='999'/><CC-3 cId='41'/></Mapping></Midi>"
        "</KobaltoneZotune_State>";

    setChunk (*processor, chunkAround (text));

    auto& r = riff (0);
    EXPECT_GE (r.getStepsCount(), 1);
    EXPECT_LE (r.getStepsCount(), 64);
    EXPECT_LE ((int) r.getQuantization(), 11);
    EXPECT_GE ((int) r.getQuantization(), 0);
    EXPECT_LE (r.getRange().end, 63);
    EXPECT_LE (r.getRange().start, r.getRange().end);
    EXPECT_LT (processor->getManager().getSelectedRiff(), 4);
    EXPECT_LE (midiManager().getPluginOutputRiff(), 4);

    // And it still plays.
    for (juce::int64 position = 0; position < 44100; position += blockSize)
    {
        midi.clear();
        block (position);
    }
}

TEST_F (ProcessorTest, StateMovesWhileTheAudioThreadPlays)
{
    // Hosts save and restore on their own threads while blocks keep coming, with the
    // callback lock held around each block.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 16; ++i)
            riff (k).setStep ((uint8_t) i, note (50 + i + k, 60, 90));

    midiManager().getMapping().setCCForCommandId (41, 20);
    const auto chunk = chunkOf (*processor);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> threadAudio (2, blockSize);
        juce::MidiBuffer threadMidi;
        FakePlayHead threadHead;
        juce::int64 position = 0;

        while (! stop.load())
        {
            threadHead.set (position, 120.0, true);
            threadMidi.clear();
            threadMidi.addEvent (juce::MidiMessage::controllerEvent (1, 20, (int) (position / blockSize) % 128), 0);

            {
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->setPlayHead (&threadHead);
                processor->processBlock (threadAudio, threadMidi);
            }

            position += blockSize;
            ++blocks;
        }
    });

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 400.0;

    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        setChunk (*processor, chunk);
        juce::ignoreUnused (chunkOf (*processor));
        zotune::test::drainMessages (50);
    }

    stop = true;
    audioThread.join();

    EXPECT_GT (blocks.load(), 10);
    processor->setPlayHead (&head);
}
