/*
 * Checks MIDI export against live playback: a riff is exported, the file is written to memory and
 * parsed again, and its note events are compared as text with what the same riff sends when it is
 * played block by block. Further tests cover track lengths, the tempo track, which riffs are
 * exported, file names and what ends up on disk. The fixture owns one manager, a fake host
 * transport and a scratch folder, which the tests share through its helpers. A test sets up its
 * riffs after startAfresh, since that call replaces the manager and everything set on it. Playing
 * a riff moves its live state on, so a riff is played at most once per fresh manager.
 */
#include "KTMidiFileExporter.h"
#include "KTStandalonePlayhead.h"

#include "FakeMidiDevices.h"
#include "FakePlayHead.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
#endif

using zotune::test::FakePlayHead;

namespace
{
    // The lengths expected below are written as plain numbers and rest on 960 ticks per quarter: a
    // 1/16 step is 240 ticks, a 1/8 triplet 320, a 4/4 bar 3840.
    constexpr int ppq = KTMidiFileExporter::ticksPerQuarterNote;

    // Puts tick, kind, pitch, velocity and channel into one string, such as "240 on 62 v80 ch1",
    // so that comparing two lists covers all five and a failure prints readable events. The split
    // lambda in the last test relies on the tick coming first, followed by a space.
    std::string describe (juce::int64 tick, const juce::MidiMessage& m)
    {
        // By JUCE's defaults a note-on with velocity 0 is not a note-on here but a note-off.
        std::string kind = m.isNoteOn() ? "on" : m.isNoteOff() ? "off" : "other";
        return std::to_string (tick) + " " + kind + " " + std::to_string (m.getNoteNumber())
             + " v" + std::to_string (m.getVelocity()) + " ch" + std::to_string (m.getChannel());
    }

    /** The note events of one track of a file read back from its bytes. */
    std::vector<std::string> noteEvents (const juce::MidiMessageSequence& track)
    {
        // Time stamps are whole ticks because the sequence was parsed from a file, so the cast to
        // an integer loses nothing. Other events, such as the track name and end of track, are
        // left out.
        std::vector<std::string> result;

        for (const auto* e : track)
            if (e->message.isNoteOnOrOff())
                result.push_back (describe ((juce::int64) e->message.getTimeStamp(), e->message));

        return result;
    }

    // Returns the first name event, or an empty string when the track has none.
    juce::String trackName (const juce::MidiMessageSequence& track)
    {
        for (const auto* e : track)
            if (e->message.isTrackNameEvent())
                return e->message.getTextFromTextMetaEvent();

        return {};
    }

    // Gives the tick of the end-of-track event. A track without one gives -1, which cannot be
    // mistaken for a real end at tick 0.
    double endOfTrack (const juce::MidiMessageSequence& track)
    {
        for (const auto* e : track)
            if (e->message.isEndOfTrackMetaEvent())
                return e->message.getTimeStamp();

        return -1.0;
    }

    // Sends the file through its byte form and back, so the tests see what another program would
    // read, with ticks rounded and delta times applied, rather than the exporter's objects in
    // memory. It returns a value, so it can use only EXPECT checks: ASSERT needs a void function.
    juce::MidiFile readBack (const juce::MidiFile& file)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (file.writeTo (out, 1));

        // The stream reads straight from the memory of out without copying it, so out has to live
        // as long as in.
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        juce::MidiFile result;
        // Starts at an impossible value, so the check for type 1, tracks that play together,
        // cannot pass if reading never sets it.
        int type = -1;
        EXPECT_TRUE (result.readFrom (in, true, &type));
        EXPECT_EQ (type, 1);
        return result;
    }

    struct PatternStep
    {
        int pitch;               // -1: empty step
        uint8_t duration = 100;
        uint8_t density = 1;
        uint8_t volume = 80;
    };

    // The test tables fill this by position, as in { odd, motionForward, noteLength1_16, 65.0 }. A
    // new field belongs at the end; one put in the middle would shift the values after it into the
    // wrong fields.
    struct RiffSetup
    {
        std::vector<PatternStep> steps;
        KTMotion motion = motionForward;
        KTNoteLength quantization = noteLength1_16;
        double shuffle = 0.0;
        bool tie = false;
        bool sustain = false;
        int rangeStart = 0;
        // Both ends of the range are included: 2 to 5 plays four steps.
        int rangeEnd = -1;       // -1: last step
    };

    // Covers several edge cases in one loop: an empty step in the middle, the same pitch three
    // times in a row, and durations from 10 to 100. It ends on an empty step, so a track that
    // stopped at its last note would come out shorter than the loop.
    const std::vector<PatternStep> mixedSteps {
        { 60, 50 }, { 62, 100 }, { -1 }, { 67, 25, 1, 100 }, { 67, 80 }, { 67, 100 }, { 64, 10 }, { -1 }
    };

    class MidiFileExporterTest : public ::testing::Test
    {
    public:
        // Declared before harness, which is given a pointer to it: members are destroyed in
        // reverse order, so the devices outlive the manager.
        zotune::test::FakeMidiDevices devices;
        std::unique_ptr<zotune::test::ManagerHarness> harness;
        FakePlayHead host;
        double sampleRate = 44100.0;
        double tempo = 120.0;
        // createTempFile only picks an unused name. The folder does not exist until a test or the
        // exporter creates it, and the destructor removes it with its contents.
        juce::File folder = juce::File::createTempFile ("midi-export");

        ~MidiFileExporterTest() override    { folder.deleteRecursively(); }

        // Refers into the current harness. A reference or riff kept from before a startAfresh call
        // dangles afterwards, so fetch it again.
        KTManager& manager()        { return harness->manager; }

        void SetUp() override       { startAfresh (tempo); }

        /** A new manager whose riffs have never played, its transport stopped at bpm. */
        void startAfresh (double bpm)
        {
            // The old manager has to go first. Assigning the new one directly would build it while
            // the old one still existed, with both on the same devices.
            harness.reset();
            harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
            manager().getMidiManager().setSampleRate (sampleRate);
            // Kept for playedInTicks, which converts samples to ticks with it and must use the
            // tempo the manager was started at.
            tempo = bpm;
            host.set (0, bpm, false);
            // Carries the tempo into the transport data while stopped, so an export made before
            // any playback already finds it there.
            harness->playhead.fillFromHost (&host, 512, sampleRate);
        }

        // Applies a whole setup to one riff of the current manager. Counts and indices are
        // narrowed to uint8_t, so a setup must stay below 256 steps, and it needs at least one
        // step, or the default range end of size - 1 becomes -1 and wraps.
        void setUpRiff (int index, const RiffSetup& s)
        {
            auto& riff = manager().getRiff (index);
            riff.setStepsCount ((uint8_t) s.steps.size());

            for (size_t i = 0; i < s.steps.size(); ++i)
            {
                KTStep step;
                step.initialized = s.steps[i].pitch >= 0;
                // An empty step's -1 becomes pitch 0; what marks the step as empty is initialized
                // being false.
                step.pitch = juce::jmax (0, s.steps[i].pitch);
                step.duration = s.steps[i].duration;
                step.density = s.steps[i].density;
                step.volume = s.steps[i].volume;
                riff.setStep ((uint8_t) i, step);
            }

            riff.setRange ({ (uint8_t) s.rangeStart, (uint8_t) (s.rangeEnd < 0 ? (int) s.steps.size() - 1 : s.rangeEnd) });
            riff.setMotion (s.motion);
            riff.setQuantization (s.quantization, false);
            riff.setShuffle (s.shuffle, false);
            riff.setTie (s.tie);
            riff.setSustain (s.sustain);
        }

        /** What playback sends for one live riff from a fresh start, in ticks, cut at
            the file's end the way a loop must be: nothing that starts at the end, and a
            note still sounding ended there. */
        std::vector<std::string> playedInTicks (int index, juce::int64 lengthInTicks)
        {
            // At 44100 Hz and 120 bpm this is 44100 * 60 / 120 / 960 = 22.97 samples per tick, so
            // eight 1/16 steps, 1920 ticks, take 44100 samples.
            const double samplesPerTick = sampleRate * 60.0 / tempo / ppq;
            // One sample more than the length, so an event that falls exactly on the end sample is
            // still rendered and can be judged below.
            const auto numSamples = (juce::int64) std::ceil ((double) lengthInTicks * samplesPerTick) + 1;
            const int channel = manager().getMidiManager().getOutputMidiChannel (index);
            juce::AudioBuffer<float> audio (2, 512);

            std::vector<std::string> result;
            // The pitch of the note now on, or -1. One value is enough because the comparison
            // treats a riff as playing one note at a time.
            int sounding = -1;
            bool ended = false;

            for (juce::int64 position = 0; position < numSamples && ! ended; position += 512)
            {
                host.set (position, tempo, true);
                // The returned offset is where in the block rendering starts; the rest of the
                // block, 512 - s samples, is what the riff is asked for.
                const int s = harness->playhead.fillFromHost (&host, 512, sampleRate);
                juce::MidiBuffer buffer;
                manager().getRiff (index).getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, 512 - s), buffer);

                for (const auto meta : buffer)
                {
                    const auto m = meta.getMessage();
                    // Event positions count from the start of the block, not from s, so the
                    // block's position is added before rounding to the nearest tick.
                    const auto tick = (juce::int64) std::llround ((double) (position + meta.samplePosition) / samplesPerTick);

                    // At the end tick itself a note-off still belongs to the loop, but a note-on
                    // is already the first note of the next pass. For a length of 1920, an off at
                    // 1920 is kept and an on at 1920 ends the run.
                    if (tick > lengthInTicks || (tick == lengthInTicks && m.isNoteOn()))
                    {
                        // The break leaves only this block's events; the flag stops the outer
                        // loop.
                        ended = true;
                        break;
                    }

                    EXPECT_EQ (m.getChannel(), channel);
                    sounding = m.isNoteOn() ? m.getNoteNumber() : -1;
                    result.push_back (describe (tick, m));
                }
            }

            // A note held over the loop point has had no note-off yet when the run is cut, so one
            // is added at the end tick. It has JUCE's default velocity of 0, which is part of the
            // compared text.
            if (sounding >= 0)
                result.push_back (describe (lengthInTicks, juce::MidiMessage::noteOff (channel, sounding)));

            return result;
        }
    };

    struct PlaybackCase
    {
        const char* name;
        RiffSetup riff;
        double tempo;
        juce::int64 expectedLength;
    };

    // Lets a table row leave its steps empty and get mixedSteps, so that the row shows only the
    // settings it is about.
    RiffSetup withMixed (RiffSetup s)
    {
        if (s.steps.empty())
            s.steps = mixedSteps;

        return s;
    }
}

TEST_F (MidiFileExporterTest, EveryEventFallsOnTheTickOfItsPlaybackSample)
{
    // Density above 1 repeats a note within its step. The last two steps share pitch 65, so a
    // repeated note is followed by a new step at the same pitch.
    const std::vector<PatternStep> repeats { { 60, 100, 3 }, { 62, 50, 2 }, { -1 }, { 65, 100, 4 }, { 65, 100, 1 } };
    // Has runs of equal pitch for ties to join, a short step at the end of a run, and an empty
    // step between two equal pitches that breaks one.
    const std::vector<PatternStep> tied { { 60 }, { 60 }, { 60, 50 }, { 62 }, { -1 }, { 62 }, { 62 }, { 64, 30 } };
    const std::vector<PatternStep> gaps { { 60, 40 }, { -1 }, { -1 }, { 63, 70, 2 }, { -1 }, { 67, 20 } };
    const std::vector<PatternStep> odd { { 60, 40 }, { 61, 90 }, { -1 }, { 63, 70, 2 }, { 67, 20 } };

    // The expected length is steps times ticks per step. Ping-pong counts the range there and back
    // with both end steps twice: 2 to 5 gives 8 steps. Shuffle works on pairs of steps, so an odd
    // loop of 5 has to run twice, 10 steps, before it is back at its start; without shuffle the
    // same loop stays at 5.
    const PlaybackCase cases[] {
        { "forward 1/16",              withMixed ({}),                                                       120.0, 8 * 240 },
        { "backwards 1/8T",            withMixed ({ {}, motionBackwards, noteLength1_8T }),                  120.0, 8 * 320 },
        { "ping-pong 1/16",            withMixed ({ {}, motionPingPong }),                                   120.0, 16 * 240 },
        { "ping-pong inner range",     withMixed ({ {}, motionPingPong, noteLength1_32, 0.0, false, false, 2, 5 }), 120.0, 8 * 120 },
        { "shuffle, even loop",        withMixed ({ {}, motionForward, noteLength1_16, 40.0 }),              97.0,  8 * 240 },
        { "shuffle, odd loop twice",   { odd, motionForward, noteLength1_16, 65.0 },                         133.0, 10 * 240 },
        { "no shuffle, odd loop once", { odd, motionBackwards, noteLength1_4T },                             120.0, 5 * 640 },
        { "density repeats",           { repeats, motionForward, noteLength1_8 },                            120.0, 5 * 480 },
        { "density with shuffle",      { repeats, motionForward, noteLength1_16, 30.0 },                     150.0, 10 * 240 },
        { "tie",                       { tied, motionForward, noteLength1_16, 0.0, true },                   120.0, 8 * 240 },
        { "tie backwards",             { tied, motionBackwards, noteLength1_16, 0.0, true },                 87.5,  8 * 240 },
        { "sustain",                   { gaps, motionForward, noteLength1_16, 0.0, false, true },            120.0, 6 * 240 },
        { "sustain ping-pong, 1/64",   { gaps, motionPingPong, noteLength1_64, 0.0, false, true },           140.0, 12 * 60 },
        { "tie and sustain, shuffle",  { tied, motionForward, noteLength1_16, 50.0, true, true },            120.0, 8 * 240 },
        { "whole notes, slow",         withMixed ({ {}, motionForward, noteLength1_1 }),                     60.0,  8 * 3840 },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAfresh (c.tempo);
        index = (index + 1) % KTGlobal::numRiffs;   // every riff index takes its turn
        manager().setSelectedRiff ((uint8_t) index);
        setUpRiff (index, c.riff);

        KTMidiFileExporter exporter (manager(), folder);
        // Stops here if the selection is wrong, since the track numbers used below assume a tempo
        // track followed by one riff track.
        ASSERT_EQ (exporter.getExportedRiffs(), std::vector<int> { index });

        const auto file = readBack (exporter.createMidiFile());
        ASSERT_EQ (file.getNumTracks(), 2);
        EXPECT_EQ (file.getTimeFormat(), ppq);

        const auto length = KTMidiFileExporter::getLengthInTicks (manager(), { index });
        EXPECT_EQ (length, c.expectedLength);

        const auto& track = *file.getTrack (1);
        EXPECT_EQ (trackName (track), "Riff " + juce::String (index + 1));
        // The track has to end on the loop length even where its last steps are silent, or it
        // would not repeat in time.
        EXPECT_EQ (endOfTrack (track), (double) length);

        const auto exported = noteEvents (track);
        // Without this, two empty lists would compare as equal and the case would prove nothing.
        EXPECT_FALSE (exported.empty());
        EXPECT_EQ (exported, playedInTicks (index, length));
    }
}

TEST_F (MidiFileExporterTest, AllRiffsModeExportsEveryActiveRiffUntilAllAreBackAtTheirStart)
{
    startAfresh (110.0);
    const std::vector<PatternStep> three { { 60, 50 }, { 64, 100, 2 }, { 67, 30 } };
    setUpRiff (0, withMixed ({}));                                                    // 8 x 240
    // Three steps there and back make 6 x 320 = 1920 ticks, the same as riff 0 although the step
    // lengths differ.
    setUpRiff (1, { three, motionPingPong, noteLength1_8T });                        // 6 x 320
    setUpRiff (2, { three, motionForward, noteLength1_16, 20.0 });                   // shuffled: 6 x 240
    setUpRiff (3, withMixed ({}));
    manager().getRiff (3).setActive (false);
    // Only riff 1 gets another channel, to show that a track takes the channel of its own riff.
    manager().getMidiManager().setOutputConnectionChannel (1, 10);
    manager().setAllMode (true);

    KTMidiFileExporter exporter (manager(), folder);
    ASSERT_EQ (exporter.getExportedRiffs(), (std::vector<int> { 0, 1, 2 }));

    const auto length = KTMidiFileExporter::getLengthInTicks (manager(), { 0, 1, 2 });
    // 1920, 1920 and 1440 first meet at 5760 ticks: three passes of riffs 0 and 1, four of riff 2.
    EXPECT_EQ (length, std::lcm (std::lcm (8 * 240, 6 * 320), 6 * 240));

    const auto file = readBack (exporter.createMidiFile());
    ASSERT_EQ (file.getNumTracks(), 4);

    for (int t = 1; t < 4; ++t)
    {
        // Track 0 holds the tempo, so riff tracks start at 1. That the two numbers differ by one
        // depends on the exported riffs being 0, 1 and 2 without a gap.
        const int riff = t - 1;
        SCOPED_TRACE (riff);
        EXPECT_EQ (trackName (*file.getTrack (t)), "Riff " + juce::String (riff + 1));
        EXPECT_EQ (endOfTrack (*file.getTrack (t)), (double) length);
        EXPECT_EQ (noteEvents (*file.getTrack (t)), playedInTicks (riff, length));
    }

    // playedInTicks asks the manager for the channel, so this is the one place that compares it
    // with a fixed number. Track 2 is riff 1.
    EXPECT_NE (noteEvents (*file.getTrack (2)).front().find ("ch10"), std::string::npos);

    manager().setAllMode (false);
    manager().setSelectedRiff (1);
    // The same exporter gives a new answer: it looks up mode and selection at the call, not when
    // it is built.
    EXPECT_EQ (exporter.getExportedRiffs(), std::vector<int> { 1 });
}

/** The riffs exported are those the user hears: the selected riff only while it is
    switched on, as in all-riffs mode every riff only while it is. With none of them,
    nothing is written, neither to a chosen file nor for a drag. */
TEST_F (MidiFileExporterTest, OnlyRiffsSwitchedOnAreExported)
{
    struct Case
    {
        const char* name;
        bool allMode;
        int selected;
        std::array<bool, KTGlobal::numRiffs> on;
        std::vector<int> exported;
    };

    const Case cases[] {
        { "selected riff on",                    false, 2, { true, true, true, true },     { 2 } },
        { "selected riff off, the others on",    false, 2, { true, true, false, true },    {} },
        { "selected riff on, the others off",    false, 0, { true, false, false, false },  { 0 } },
        { "all riffs, one off",                  true,  3, { true, true, true, false },    { 0, 1, 2 } },
        { "all riffs, the selected one off",     true,  1, { true, false, true, true },    { 0, 2, 3 } },
        { "all riffs, all off",                  true,  0, { false, false, false, false }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAfresh (120.0);
        // Files from the case before would spoil the count of zero files checked below.
        folder.deleteRecursively();

        for (int r = 0; r < KTGlobal::numRiffs; ++r)
        {
            setUpRiff (r, withMixed ({}));
            manager().getRiff (r).setActive (c.on[(size_t) r]);
        }

        manager().setAllMode (c.allMode);
        manager().setSelectedRiff ((uint8_t) c.selected);

        KTMidiFileExporter exporter (manager(), folder);
        EXPECT_EQ (exporter.getExportedRiffs(), c.exported);
        EXPECT_EQ (exporter.hasRiffsToExport(), ! c.exported.empty());

        const auto target = folder.getChildFile ("chosen.mid");
        EXPECT_EQ (exporter.writeTo (target).wasOk(), ! c.exported.empty());
        EXPECT_EQ (target.existsAsFile(), ! c.exported.empty());

        juce::File dragged;
        EXPECT_EQ (exporter.writeToTemporaryFile ("dragged", dragged).wasOk(), ! c.exported.empty());
        EXPECT_EQ (dragged.existsAsFile(), ! c.exported.empty());

        if (c.exported.empty())
        {
            // On failure the caller's file stays an empty File, so a drag cannot pick up a path to
            // nothing.
            EXPECT_EQ (dragged, juce::File());
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
            continue;
        }

        const auto file = readBack (exporter.createMidiFile());
        ASSERT_EQ (file.getNumTracks(), (int) c.exported.size() + 1);

        for (size_t i = 0; i < c.exported.size(); ++i)
        {
            // Tracks are packed without gaps but keep the riff's own number: with riffs 0, 2 and 3
            // exported, track 2 is called "Riff 3".
            EXPECT_EQ (trackName (*file.getTrack ((int) i + 1)), "Riff " + juce::String (c.exported[i] + 1));
            EXPECT_FALSE (noteEvents (*file.getTrack ((int) i + 1)).empty());
        }
    }
}

// Passing a list of riffs to createMidiFile skips the choice of active riffs, so a riff that is
// off still gets a track of full length. That track has to be as empty as playback, which is
// checked both against playedInTicks and directly.
TEST_F (MidiFileExporterTest, ASwitchedOffRiffAskedForByNameGivesItsTrackWithoutNotesAsPlaybackSendsNone)
{
    setUpRiff (2, withMixed ({}));
    manager().getRiff (2).setActive (false);
    manager().setSelectedRiff (2);

    KTMidiFileExporter exporter (manager(), folder);
    const auto length = KTMidiFileExporter::getLengthInTicks (manager(), { 2 });
    const auto file = readBack (exporter.createMidiFile ({ 2 }));
    ASSERT_EQ (file.getNumTracks(), 2);

    const auto& track = *file.getTrack (1);
    EXPECT_EQ (trackName (track), "Riff 3");
    EXPECT_EQ (endOfTrack (track), (double) length);
    EXPECT_EQ (noteEvents (track), playedInTicks (2, length));
    EXPECT_TRUE (noteEvents (track).empty());
}

TEST_F (MidiFileExporterTest, TempoTrackHoldsTheTempoAndFourFour)
{
    startAfresh (97.0);
    setUpRiff (0, withMixed ({}));

    const auto file = readBack (KTMidiFileExporter (manager(), folder).createMidiFile());
    const auto& tempoTrack = *file.getTrack (0);

    int tempoEvents = 0, signatures = 0;

    for (const auto* e : tempoTrack)
    {
        EXPECT_FALSE (e->message.isNoteOnOrOff());

        if (e->message.isTempoMetaEvent())
        {
            ++tempoEvents;
            // A MIDI file stores tempo as whole microseconds per quarter, so 97 bpm, 618556.7
            // microseconds, does not come back exactly; the tolerance covers that rounding.
            EXPECT_NEAR (60.0 / e->message.getTempoSecondsPerQuarterNote(), 97.0, 0.001);
            EXPECT_EQ (e->message.getTimeStamp(), 0.0);
        }

        if (e->message.isTimeSignatureMetaEvent())
        {
            ++signatures;
            int n = 0, d = 0;
            e->message.getTimeSignatureInfo (n, d);
            EXPECT_EQ (n, 4);
            EXPECT_EQ (d, 4);
        }
    }

    // Counted, because the checks inside the loop would all pass on a track with no tempo or
    // signature event.
    EXPECT_EQ (tempoEvents, 1);
    EXPECT_EQ (signatures, 1);
    // The tempo track runs to the same end as the riff track, although its events all sit at the
    // start.
    EXPECT_EQ (endOfTrack (tempoTrack), 8.0 * 240.0);

    // In the file's bytes: 4/4, 24 MIDI clocks per click, 8 notated 32nds per quarter.
    const auto written = folder.getChildFile ("four-four.mid");
    // getTimeSignatureInfo returns only numerator and denominator. The clocks per click and the
    // 32nds per quarter can be seen only in the raw bytes, so the file is written out and
    // searched.
    ASSERT_TRUE (KTMidiFileExporter (manager(), folder).writeTo (written).wasOk());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (written.loadFileAsData (bytes));
    const uint8_t signature[] = { 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08 };
    const auto* begin = static_cast<const uint8_t*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    EXPECT_NE (std::search (begin, end, std::begin (signature), std::end (signature)), end);
}

/** In the standalone program the tempo is the one the user typed into its own play head,
    also before any block has carried it into the transport data (no sound card). */
TEST_F (MidiFileExporterTest, StandaloneProgramWritesTheTempoOfItsOwnPlayHead)
{
    setUpRiff (0, withMixed ({}));
    // Exported before the play head is set, at the transport's 120 bpm, as the reference for the
    // notes.
    const auto atTheTransportsTempo = readBack (KTMidiFileExporter (manager(), folder).createMidiFile());

    KTStandalonePlayhead typed (133.37);
    harness->processor.setPlayHead (&typed);
    const auto file = readBack (KTMidiFileExporter (manager(), folder).createMidiFile());
    // Taken back before the test ends: typed is a local variable, while the harness and its
    // processor live on until the fixture is destroyed.
    harness->processor.setPlayHead (nullptr);

    std::vector<int> microsecondsPerQuarter;

    for (const auto* e : *file.getTrack (0))
        if (e->message.isTempoMetaEvent())
            microsecondsPerQuarter.push_back (juce::roundToInt (e->message.getTempoSecondsPerQuarterNote() * 1.0e6));

    // 60000000 / 133.37 = 449876.28, rounded to whole microseconds. The transport's 120 bpm would
    // give 500000.
    EXPECT_EQ (microsecondsPerQuarter, std::vector<int> { 449876 });
    ASSERT_EQ (file.getNumTracks(), 2);
    // Notes are placed in ticks, so a different tempo changes the tempo event and leaves every
    // note where it was.
    EXPECT_EQ (noteEvents (*file.getTrack (1)), noteEvents (*atTheTransportsTempo.getTrack (1)));
}

TEST_F (MidiFileExporterTest, LengthIsCappedAtSixtyFourBars)
{
    struct Case { int steps0; KTNoteLength q0; KTMotion m0; int steps1; KTNoteLength q1; juce::int64 expected; };

    // The cap is 64 * 3840 = 245760 ticks. Riffs of 63 and 64 sixteenths first meet after 63 * 64
    // sixteenths, 252 bars, and are cut. The fourth case reaches the cap exactly, as 3 * 640 =
    // 1920 divides it. The last one stays below: 1600 and 840 share a factor of 40 and meet at
    // 33600 ticks, 8.75 bars.
    const Case cases[] {
        { 64, noteLength1_16, motionForward,  64, noteLength1_16, 64 * 240 },
        { 63, noteLength1_16, motionForward,  64, noteLength1_16, 64 * 3840 },    // lcm is 63 bars x 16
        { 64, noteLength1_1,  motionPingPong, 1,  noteLength1_16, 64 * 3840 },    // there and back: 128 bars
        { 64, noteLength1_1,  motionForward,  3,  noteLength1_4T, 64 * 3840 },
        { 5,  noteLength1_8T, motionForward,  7,  noteLength1_32, 5 * 320 * 7 * 120 / std::gcd (5 * 320, 7 * 120) },
    };

    for (const auto& c : cases)
    {
        // Names the case by its two step counts: 6364 stands for 63 and 64 steps.
        SCOPED_TRACE (c.steps0 * 100 + c.steps1);
        startAfresh (120.0);
        // No step is filled in: the length follows from range, note length and motion, not from
        // the notes.
        auto& a = manager().getRiff (0);
        auto& b = manager().getRiff (1);
        a.setStepsCount ((uint8_t) c.steps0);
        a.setRange ({ 0, (uint8_t) (c.steps0 - 1) });
        a.setQuantization (c.q0, false);
        a.setMotion (c.m0);
        b.setStepsCount ((uint8_t) c.steps1);
        b.setRange ({ 0, (uint8_t) (c.steps1 - 1) });
        b.setQuantization (c.q1, false);

        EXPECT_EQ (KTMidiFileExporter::getLengthInTicks (manager(), { 0, 1 }), c.expected);
    }
}

TEST_F (MidiFileExporterTest, ExportLeavesTheLiveRiffsAloneAndNeverReRolls)
{
    // Riff 1's three steps last 720 ticks, so the two riffs meet at 5760 ticks. Riff 0 is
    // therefore exported three times over, and with a re-roll due after each loop, any re-roll
    // during export would show up as a difference between its loops.
    startAfresh (120.0);
    setUpRiff (0, withMixed ({}));                                          // 8 steps
    setUpRiff (1, { { { 60 }, { 62 }, { 64 } }, motionForward });          // 3 steps: three loops of riff 0 fit eight of these
    for (int r : { 0, 1 })
    {
        manager().getRiff (r).setInfinity (true, false);
        manager().getRiff (r).setInfinityTimes (1);   // a re-roll after every loop while playing
    }
    manager().setAllMode (true);
    manager().getRiff (2).setActive (false);
    manager().getRiff (3).setActive (false);

    // A copy taken before the export. Together with the sounding and loop count checks it shows
    // that the export did not play or change the live riff.
    const auto stepsBefore = manager().getRiff (0).getSteps();
    const auto file = readBack (KTMidiFileExporter (manager(), folder).createMidiFile());

    EXPECT_EQ (manager().getRiff (0).getSteps(), stepsBefore);
    EXPECT_FALSE (manager().getRiff (0).isNoteSounding());
    EXPECT_EQ (manager().getRiff (0).getLoopCount(), 0);

    // Riff 0's three loops are all the same.
    const auto events = noteEvents (*file.getTrack (1));
    ASSERT_EQ (events.size() % 3, 0u);
    const auto loopTicks = 8 * 240;
    std::vector<std::string> firstLoop;

    for (const auto* e : *file.getTrack (1))
        if (e->message.isNoteOnOrOff() && e->message.getTimeStamp() < loopTicks)
            firstLoop.push_back (describe ((juce::int64) e->message.getTimeStamp(), e->message));

    for (int loop = 1; loop < 3; ++loop)
        for (const auto* e : *file.getTrack (1))
            if (e->message.isNoteOnOrOff() && (int) e->message.getTimeStamp() / loopTicks == loop)
            {
                const auto inFirst = describe ((juce::int64) e->message.getTimeStamp() - loop * loopTicks, e->message);
                EXPECT_NE (std::find (firstLoop.begin(), firstLoop.end(), inFirst), firstLoop.end()) << inFirst;
            }

    EXPECT_EQ (endOfTrack (*file.getTrack (1)), (double) 3 * loopTicks);
}

TEST_F (MidiFileExporterTest, WritesALegalFileIntoItsFolderAndCleansOldExports)
{
    setUpRiff (0, withMixed ({}));
    KTMidiFileExporter exporter (manager(), folder);

    ASSERT_TRUE (folder.createDirectory());
    // The three files differ in one respect each: stale is an old .mid, recent a .mid still within
    // the day, other is old but has another extension. Their content is just "x", so cleaning
    // cannot depend on it being MIDI.
    const auto stale = folder.getChildFile ("stale.mid");
    const auto recent = folder.getChildFile ("recent.mid");
    const auto other = folder.getChildFile ("notes.txt");

    for (const auto& f : { stale, recent, other })
        ASSERT_TRUE (f.replaceWithText ("x"));

    // A host may still read a file dropped hours ago; only exports older than a day go.
    const auto now = juce::Time::getCurrentTime();
    ASSERT_TRUE (stale.setLastModificationTime (now - juce::RelativeTime::hours (25.0)));
    ASSERT_TRUE (recent.setLastModificationTime (now - juce::RelativeTime::hours (23.0)));
    ASSERT_TRUE (other.setLastModificationTime (now - juce::RelativeTime::hours (25.0)));

    juce::File written;
    ASSERT_TRUE (exporter.writeToTemporaryFile ("My: \"Riff\" / 1?", written).wasOk());
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (written.getParentDirectory(), folder);
    // Illegal characters are dropped, not replaced, so the spaces on both sides of the slash end
    // up side by side. The trailing space separates the name from the part that makes it unique.
    EXPECT_TRUE (written.getFileName().startsWith ("My Riff  1 ")) << written.getFileName();
    EXPECT_EQ (written.getFileExtension(), ".mid");

    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (recent.exists());
    EXPECT_TRUE (other.exists());   // only exports are cleaned

    juce::FileInputStream in (written);
    juce::MidiFile back;
    ASSERT_TRUE (back.readFrom (in));
    EXPECT_EQ (back.getNumTracks(), 2);
    EXPECT_EQ (noteEvents (*back.getTrack (1)), noteEvents (*readBack (exporter.createMidiFile()).getTrack (1)));

    // Every export is a file of its own, even within the same second: an earlier one a
    // host links to never changes.
    const auto bytesOf = [] (const juce::File& f) { juce::MemoryBlock b; f.loadFileAsData (b); return b; };
    const auto firstBytes = bytesOf (written);
    // Changes the riff so that the second export has different bytes. With equal content, an
    // overwritten first file would look untouched.
    manager().getRiff (0).setStep (0, KTStep());
    juce::File again;
    ASSERT_TRUE (exporter.writeToTemporaryFile ("My: \"Riff\" / 1?", again).wasOk());
    ASSERT_TRUE (again.existsAsFile());
    EXPECT_NE (again, written);
    EXPECT_TRUE (again.getFileName().startsWith ("My Riff  1 ")) << again.getFileName();
    EXPECT_EQ (bytesOf (written), firstBytes);
    EXPECT_NE (bytesOf (again), firstBytes);

   #if JUCE_LINUX || JUCE_MAC
    // The folder may sit in a temporary folder that every user shares: only we get in.
    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: all rights for the owner, none
    // for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
   #endif
}

// The link points to a real, writable folder, so the export can fail only because the path is a
// link. The count of files in the target shows that nothing was written through it.
TEST_F (MidiFileExporterTest, ExportFolderThatIsALinkIsRefused)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto link = folder.getSiblingFile (folder.getFileName() + "-link");
    ASSERT_TRUE (folder.createSymbolicLink (link, true));

    KTMidiFileExporter exporter (manager(), link);
    juce::File written;
    EXPECT_TRUE (exporter.writeToTemporaryFile ("riff", written).failed());
    EXPECT_EQ (written, juce::File());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    // The link lies beside the folder, not in it, so the fixture's destructor would leave it
    // behind.
    link.deleteFile();
}

TEST_F (MidiFileExporterTest, FileNamesAreMadeLegal)
{
    // Illegal and control characters are removed without a substitute, leading dots and trailing
    // dots and spaces are cut, and a name with nothing left becomes "Zotune".
    const std::pair<const char*, const char*> cases[] {
        { "Bass Line",                 "Bass Line" },
        { "a/b\\c:d*e?f\"g<h>i|j",     "abcdefghij" },
        { "..hidden",                  "hidden" },
        { "trailing. . ",              "trailing" },
        { "",                          "Zotune" },
        { "???",                       "Zotune" },
        { "tab\there\nnewline",        "tabherenewline" },
    };

    for (const auto& [name, legal] : cases)
        EXPECT_EQ (KTMidiFileExporter::makeLegalFileName (juce::CharPointer_UTF8 (name)), juce::String (legal)) << name;

    EXPECT_LE (KTMidiFileExporter::makeLegalFileName (juce::String::repeatedString ("long", 100)).length(), 64);
}

TEST_F (MidiFileExporterTest, SuggestedNameComesFromThePresetAndTheRiff)
{
    KTMidiFileExporter exporter (manager(), folder);
    manager().setSelectedRiff (2);
    EXPECT_EQ (exporter.getSuggestedName(), "Zotune Riff 3");

    manager().savePreset ("Night Bass");
    // Saved and then loaded, so that the preset is the current one when the name is asked for.
    // Riffs are numbered from 1 in names, so index 2 reads "Riff 3".
    manager().loadPreset ("Night Bass");
    EXPECT_EQ (exporter.getSuggestedName(), "Night Bass Riff 3");

    manager().setAllMode (true);
    EXPECT_EQ (exporter.getSuggestedName(), "Night Bass");
}

/** A long preset name gives way to the riff's part, which says what the file holds;
    the whole stays within the file name length. */
TEST_F (MidiFileExporterTest, ALongPresetNameIsShortenedAndTheRiffPartKept)
{
    KTMidiFileExporter exporter (manager(), folder);
    // 8 + 100 + 10 = 118 characters, well over the limit.
    const auto longName = "Evening " + juce::String::repeatedString ("very ", 20) + "long drive";
    manager().savePreset (longName);
    manager().loadPreset (longName);
    manager().setSelectedRiff (3);

    const auto suggested = exporter.getSuggestedName();
    EXPECT_EQ (suggested.length(), KTMidiFileExporter::maxFileNameLength);
    // " Riff 4" takes 7 of 64 characters and leaves 57 for the preset: "Evening " and nine times
    // "very " make 53, and a last "very" fills it exactly.
    EXPECT_TRUE (suggested.endsWith ("very Riff 4")) << suggested;
    EXPECT_TRUE (suggested.startsWith ("Evening very very")) << suggested;
    // Making the name legal again must change nothing, or the file would be called something other
    // than what was suggested.
    EXPECT_EQ (KTMidiFileExporter::makeLegalFileName (suggested), suggested);

    // Shortened where it would end in a space or a dot, as a file name may not.
    const auto dotted = juce::String::repeatedString ("x", 56) + ". More";
    manager().savePreset (dotted);
    manager().loadPreset (dotted);
    EXPECT_EQ (exporter.getSuggestedName(), juce::String::repeatedString ("x", 56) + " Riff 4");

    manager().setAllMode (true);
    EXPECT_EQ (exporter.getSuggestedName(), KTMidiFileExporter::makeLegalFileName (dotted));
}

/** All-riffs mode with every riff switched off exports no riff: no file is written,
    neither to a chosen file nor for a drag, rather than one with only a tempo track. */
TEST_F (MidiFileExporterTest, WithNoRiffToExportNothingIsWritten)
{
    manager().setAllMode (true);

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        manager().getRiff (r).setActive (false);

    KTMidiFileExporter exporter (manager(), folder);
    EXPECT_FALSE (exporter.hasRiffsToExport());

    const auto target = folder.getChildFile ("nothing.mid");
    EXPECT_TRUE (exporter.writeTo (target).failed());
    EXPECT_FALSE (target.exists());
    juce::File written;
    EXPECT_TRUE (exporter.writeToTemporaryFile ("nothing", written).failed());
    EXPECT_EQ (written, juce::File());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);

    manager().getRiff (1).setActive (true);
    // The same exporter sees the riff switched on again, because it asks the manager at each call.
    EXPECT_TRUE (exporter.hasRiffsToExport());
    EXPECT_TRUE (exporter.writeTo (target).wasOk());
}

TEST_F (MidiFileExporterTest, LongExportStaysWithinATickOfPlayback)
{
    // 64 steps of 1/2 with shuffle: 32 bars, longer than the export plays at the
    // processor's own rate.
    startAfresh (123.0);
    std::vector<PatternStep> steps;

    for (int i = 0; i < 64; ++i)
        steps.push_back ({ i % 5 == 4 ? -1 : 40 + i, (uint8_t) (10 + i), (uint8_t) (1 + i % 3) });

    setUpRiff (0, { steps, motionForward, noteLength1_2, 35.0 });
    const auto length = KTMidiFileExporter::getLengthInTicks (manager(), { 0 });
    // 64 * 1920 = 122880 ticks. At 123 bpm that is about 62 seconds.
    ASSERT_EQ (length, 32 * 3840);

    const auto exported = noteEvents (*readBack (KTMidiFileExporter (manager(), folder).createMidiFile()).getTrack (1));
    const auto played = playedInTicks (0, length);
    // Has to stop the test when the counts differ, since the loop below reads both lists with one
    // index.
    ASSERT_EQ (exported.size(), played.size());

    // Cuts an event text at its first space: "480 on 60 v80 ch1" gives 480 and " on 60 v80 ch1".
    // Only the tick may then differ, by at most 1; kind, pitch, velocity and channel must match
    // exactly.
    const auto split = [] (const std::string& e)
    {
        const auto space = e.find (' ');
        return std::make_pair (std::stoll (e.substr (0, space)), e.substr (space));
    };

    for (size_t i = 0; i < played.size(); ++i)
    {
        const auto [tick, what] = split (exported[i]);
        const auto [playedTick, playedWhat] = split (played[i]);
        EXPECT_EQ (what, playedWhat) << i;
        EXPECT_LE (std::abs (tick - playedTick), 1) << exported[i] << " / " << played[i];
    }
}
