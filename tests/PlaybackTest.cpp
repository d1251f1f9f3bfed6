#include "FakeMidiDevices.h"
#include "FakePlayHead.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using zotune::test::FakePlayHead;

namespace
{
    /** One MIDI event, written as "@<transport sample> on|off <note>" so that a failing
        table shows the two event lists side by side. */
    std::string describe (juce::int64 time, const juce::MidiMessage& m)
    {
        return "@" + std::to_string (time) + (m.isNoteOn (true) ? " on " : " off ") + std::to_string (m.getNoteNumber());
    }

    struct Played
    {
        juce::int64 time;          // transport position (block position + buffer sample)
        int bufferSample;          // sample inside its block
        juce::MidiMessage message;
    };

    /** One riff driven the way the processor drives it: the play head is filled from a
        host play head, then the riff plays its part of the block. */
    class PlaybackTest : public ::testing::Test
    {
    public:
        zotune::test::FakeMidiDevices devices;   // no system MIDI devices in tests
        std::unique_ptr<zotune::test::ManagerHarness> harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
        FakePlayHead host;
        juce::AudioBuffer<float> audio { 2, 8192 };
        double sampleRate = 44100.0;
        double tempo = 120.0;

        KTSequencer& riff (int index = 0)     { return harness->manager.getRiff (index); }
        KTMidiManager& midi()                 { return harness->manager.getMidiManager(); }

        /** A new manager, processor and transport: every riff as constructed. */
        void startAfresh()
        {
            harness.reset();
            harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
        }

        std::vector<Played> processBlock (juce::int64 position, int numSamples, bool playing = true)
        {
            host.set (position, tempo, playing);
            const int s = harness->playhead.fillFromHost (&host, numSamples, sampleRate);

            juce::MidiBuffer buffer;
            riff().getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, numSamples - s), buffer);

            std::vector<Played> events;

            for (const auto meta : buffer)
                events.push_back ({ position + meta.samplePosition, meta.samplePosition, meta.getMessage() });

            return events;
        }

        /** Plays `length` samples from transport position `start`, in blocks whose sizes
            cycle through `blockSizes`. */
        std::vector<Played> play (juce::int64 start, juce::int64 length, const std::vector<int>& blockSizes)
        {
            std::vector<Played> events;
            juce::int64 position = start;
            size_t i = 0;

            while (position < start + length)
            {
                const int n = (int) juce::jmin ((juce::int64) blockSizes[i++ % blockSizes.size()], start + length - position);
                riff().setBlockSize (n);

                for (auto& e : processBlock (position, n))
                    events.push_back (e);

                position += n;
            }

            return events;
        }

        static std::vector<std::string> describeAll (const std::vector<Played>& events, bool noteOnsOnly = false)
        {
            std::vector<std::string> result;

            for (const auto& e : events)
                if (! noteOnsOnly || e.message.isNoteOn (true))
                    result.push_back (describe (e.time, e.message));

            return result;
        }

        void setNote (int index, int pitch, uint8_t duration = 100, uint8_t density = 1, uint8_t volume = 80)
        {
            KTStep step;
            step.initialized = true;
            step.pitch = pitch;
            step.duration = duration;
            step.density = density;
            step.volume = volume;
            riff().setStep ((uint8_t) index, step);
        }

        /** Steps 0..15 hold pitches 60..75. */
        void setChromatic (uint8_t duration = 100)
        {
            for (int i = 0; i < 16; ++i)
                setNote (i, 60 + i, duration);
        }
    };

    //==============================================================================
    struct TimingCase
    {
        const char* name;
        double sampleRate;
        std::function<void (PlaybackTest&, KTSequencer&)> setUp;
        juce::int64 start;
        juce::int64 length;
        bool noteOnsOnly;
        std::vector<std::string> expected;
    };

    // Worked values at 120 BPM, "1/16". At 44100 Hz a pair is 11025 samples and a step
    // 5512.5: the second step of a pair begins at the first sample past the shuffle
    // point (5513), a duration-100 note lasts 5512 samples. At 48000 Hz the pair
    // boundary is exact (6000): that sample still belongs to the first step.
    const std::vector<std::vector<int>> blockSizeRuns { { 1 }, { 64 }, { 512 }, { 4096 }, { 100, 1, 37, 512, 3 } };

    std::vector<TimingCase> timingCases()
    {
        return
        {
            { "straight at 44100", 44100, [] (PlaybackTest& t, KTSequencer&) { t.setChromatic(); }, 0, 22051, false,
              { "@0 on 60", "@5512 off 60", "@5513 on 61", "@11025 off 61", "@11025 on 62",
                "@16537 off 62", "@16538 on 63", "@22050 off 63", "@22050 on 64" } },

            { "straight at 48000", 48000, [] (PlaybackTest& t, KTSequencer&) { t.setChromatic(); }, 0, 18002, false,
              { "@0 on 60", "@6000 off 60", "@6001 on 61", "@12000 off 61", "@12000 on 62",
                "@18000 off 62", "@18001 on 63" } },

            { "shuffle 100", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setChromatic(); r.setShuffle (100.0, false); }, 0, 22051, false,
              { "@0 on 60", "@8268 off 60", "@8269 on 61", "@11025 off 61", "@11025 on 62",
                "@19293 off 62", "@19294 on 63", "@22050 off 63", "@22050 on 64" } },

            { "duration 50", 44100, [] (PlaybackTest& t, KTSequencer&) { t.setChromatic (50); }, 0, 16000, false,
              { "@0 on 60", "@2756 off 60", "@5513 on 61", "@8269 off 61", "@11025 on 62", "@13781 off 62" } },

            { "start inside a step", 44100, [] (PlaybackTest& t, KTSequencer&) { t.setChromatic(); }, 1000, 11000, false,
              { "@5513 on 61", "@11025 off 61", "@11025 on 62" } },

            { "start in pre-roll", 44100, [] (PlaybackTest& t, KTSequencer&) { t.setChromatic(); }, -700, 6300, false,
              { "@0 on 60", "@5512 off 60", "@5513 on 61" } },

            { "forward range 4..7", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setChromatic(); r.setRange ({ 4, 7 }); }, 0, 27564, true,
              { "@0 on 64", "@5513 on 65", "@11025 on 66", "@16538 on 67", "@22050 on 64", "@27563 on 65" } },

            { "backwards range 4..7", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setChromatic(); r.setRange ({ 4, 7 }); r.setMotion (motionBackwards); }, 0, 27564, true,
              { "@0 on 67", "@5513 on 66", "@11025 on 65", "@16538 on 64", "@22050 on 67", "@27563 on 66" } },

            { "ping-pong range 0..3", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setChromatic(); r.setRange ({ 0, 3 }); r.setMotion (motionPingPong); }, 0, 49614, true,
              { "@0 on 60", "@5513 on 61", "@11025 on 62", "@16538 on 63", "@22050 on 63",
                "@27563 on 62", "@33075 on 61", "@38588 on 60", "@44100 on 60", "@49613 on 61" } },

            { "ping-pong placed at counter 6", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setChromatic(); r.setRange ({ 0, 3 }); r.setMotion (motionPingPong); }, 33075, 11026, true,
              { "@33075 on 62", "@38588 on 63", "@44100 on 63" } },

            // "1/64" at 44100: a pair of 2756.25 samples, steps of 1378.125; notes of 1378.
            { "1/64 at 44100", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setChromatic(); r.setQuantization (noteLength1_64, false); }, 0, 5514, false,
              { "@0 on 60", "@1378 off 60", "@1379 on 61", "@2757 off 61", "@2757 on 62",
                "@4135 off 62", "@4135 on 63", "@5513 off 63", "@5513 on 64" } },

            // 130 BPM at 44100: W = 81415.38..., steps of 5088.46... start at 0, 5089, 10177,
            // 15266; a duration-100 note lasts 5088 samples.
            { "130 BPM at 44100", 44100, [] (PlaybackTest& t, KTSequencer&) { t.tempo = 130.0; t.setChromatic(); }, 0, 15267, false,
              { "@0 on 60", "@5088 off 60", "@5089 on 61", "@10177 off 61", "@10177 on 62",
                "@15265 off 62", "@15266 on 63" } },

            // Thirds of a step are not exact in binary; the repeats still come at the first
            // sample at or past 1837.5 and exactly at 3675.
            { "density 3 at 44100", 44100, [] (PlaybackTest& t, KTSequencer&) { t.setNote (0, 60, 100, 3); }, 0, 6000, false,
              { "@0 on 60", "@1838 off 60", "@1838 on 60", "@3675 off 60", "@3675 on 60", "@5513 off 60" } },

            { "density 4 at 44100", 44100, [] (PlaybackTest& t, KTSequencer&) { t.setNote (0, 60, 100, 4); }, 0, 6000, false,
              { "@0 on 60", "@1379 off 60", "@1379 on 60", "@2757 off 60", "@2757 on 60",
                "@4135 off 60", "@4135 on 60", "@5513 off 60" } },

            { "density 4 at 48000 (exact step end)", 48000, [] (PlaybackTest& t, KTSequencer&) { t.setNote (0, 60, 100, 4); }, 0, 6500, false,
              { "@0 on 60", "@1500 off 60", "@1500 on 60", "@3000 off 60", "@3000 on 60",
                "@4500 off 60", "@4500 on 60", "@6001 off 60" } },

            { "tie joins equal pitches", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setNote (0, 60); t.setNote (1, 60); t.setNote (2, 62); r.setTie (true); }, 0, 17000, false,
              { "@0 on 60", "@11025 off 60", "@11025 on 62", "@16537 off 62" } },

            // A tie continues the note that sounds. With nothing sounding (the transport
            // just started, or started inside the step before) equal neighbours begin a
            // note of their own rather than staying silent.
            { "tie across the loop's wrap from the start", 44100, [] (PlaybackTest& t, KTSequencer& r) { for (int i = 0; i < 4; ++i) t.setNote (i, 60); r.setRange ({ 0, 3 }); r.setTie (true); }, 0, 30000, false,
              { "@0 on 60" } },

            { "tie after a start inside a step", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setNote (0, 60); t.setNote (1, 60); t.setNote (2, 62); r.setTie (true); }, 1000, 16000, false,
              { "@5513 on 60", "@11025 off 60", "@11025 on 62", "@16537 off 62" } },

            { "sustain over empty steps", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setNote (0, 60); t.setNote (4, 64); r.setSustain (true); }, 0, 23000, false,
              { "@0 on 60", "@22050 off 60", "@22050 on 64" } },

            { "sustained density note sent again on an empty step", 44100, [] (PlaybackTest& t, KTSequencer& r) { t.setNote (0, 60, 100, 2); r.setSustain (true); }, 0, 9000, false,
              { "@0 on 60", "@2757 off 60", "@2757 on 60", "@5513 off 60", "@5513 on 60", "@8269 off 60", "@8269 on 60" } },
        };
    }
}

TEST_F (PlaybackTest, EventPositionsFollowTheClockAtEveryBlockSize)
{
    for (const auto& c : timingCases())
    {
        for (const auto& sizes : blockSizeRuns)
        {
            SCOPED_TRACE (std::string (c.name) + ", first block size " + std::to_string (sizes.front()));

            startAfresh();
            sampleRate = c.sampleRate;
            tempo = 120.0;
            c.setUp (*this, riff());

            EXPECT_EQ (describeAll (play (c.start, c.length, sizes), c.noteOnsOnly), c.expected);
        }
    }
}

TEST_F (PlaybackTest, PreRollStartsTheRiffWhereTheTransportReachesZero)
{
    setChromatic();
    riff().setBlockSize (512);

    const auto events = processBlock (-100, 512);

    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].bufferSample, 100);
    EXPECT_EQ (describe (events[0].time, events[0].message), "@0 on 60");
}

TEST_F (PlaybackTest, NoteBytesCarryChannelPitchAndRoundedVelocity)
{
    // Velocity = volume % x 127, halves to even: 50 % is 63.5 and gives 64.
    struct VelocityCase { uint8_t volume; int velocity; };
    const VelocityCase cases[] = { { 80, 102 }, { 50, 64 }, { 100, 127 }, { 0, 0 }, { 1, 1 }, { 99, 126 } };

    for (int riffIndex : { 0, 2 })
    {
        startAfresh();

        for (int i = 0; i < (int) std::size (cases); ++i)
        {
            KTStep step;
            step.initialized = true;
            step.pitch = 60 + i;
            step.volume = cases[i].volume;
            riff (riffIndex).setStep ((uint8_t) i, step);
        }

        std::vector<juce::MidiMessage> messages;

        for (juce::int64 position = 0; position < 6 * 5513; position += 512)
        {
            host.set (position, tempo);
            const int s = harness->playhead.fillFromHost (&host, 512, sampleRate);
            juce::MidiBuffer buffer;
            riff (riffIndex).getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, 512 - s), buffer);

            for (const auto meta : buffer)
                messages.push_back (meta.getMessage());
        }

        const int channel = riffIndex + 1;   // riff k defaults to channel k + 1
        int noteOns = 0;

        for (const auto& m : messages)
        {
            ASSERT_EQ (m.getRawDataSize(), 3);
            const int status = m.getRawData()[0];

            if ((status & 0xf0) == 0x90)
            {
                SCOPED_TRACE (noteOns);
                ASSERT_LT (noteOns, (int) std::size (cases));
                EXPECT_EQ (status, 0x90 + channel - 1);
                EXPECT_EQ (m.getRawData()[1], 60 + noteOns);
                EXPECT_EQ (m.getRawData()[2], cases[noteOns].velocity);
                ++noteOns;
            }
            else
            {
                EXPECT_EQ (status, 0x80 + channel - 1);
                EXPECT_EQ (m.getRawData()[2], 0);
            }
        }

        EXPECT_EQ (noteOns, (int) std::size (cases));
    }
}

namespace
{
    struct NotificationCounter : public KTSequencer::Listener
    {
        void patternUpdated() override            { ++patterns; }
        void motionChanged (KTMotion) override     { ++motions; }
        int patterns = 0, motions = 0;
    };
}

TEST_F (PlaybackTest, InfinityRerollsWhenTheLoopsAreCompleteNotAtPlacement)
{
    // Range 4..7 placed at step 4 (sample 0): the arrivals back at 4 at 22050 and 44100
    // complete loops 1 and 2; with two loops per re-roll the riff rolls at 44100.
    setChromatic();
    riff().setRange ({ 4, 7 });
    riff().setInfinityTimes (2);
    riff().setInfinity (true, false);

    NotificationCounter counter;
    riff().addListener (&counter);
    zotune::test::drainMessages();
    counter.patterns = 0;

    juce::int64 firstLoop = -1, reroll = -1;
    int previousLoopCount = riff().getLoopCount();

    for (juce::int64 p = 0; p <= 44100; ++p)
    {
        processBlock (p, 1);
        const int loopCount = riff().getLoopCount();

        if (loopCount == 1 && previousLoopCount == 0)
            firstLoop = p;

        if (loopCount == 0 && previousLoopCount == 1)
            reroll = p;

        if (p == 44099)
        {
            zotune::test::drainMessages();
            EXPECT_EQ (counter.patterns, 0);
        }

        previousLoopCount = loopCount;
    }

    EXPECT_EQ (firstLoop, 22050);
    EXPECT_EQ (reroll, 44100);

    zotune::test::drainMessages();
    EXPECT_EQ (counter.patterns, 1);
    riff().removeListener (&counter);
}

TEST_F (PlaybackTest, PingPongPostsMotionChangedAtEachTurn)
{
    setChromatic();
    riff().setRange ({ 0, 3 });
    riff().setMotion (motionPingPong);

    NotificationCounter counter;
    riff().addListener (&counter);
    zotune::test::drainMessages();
    counter.motions = 0;

    // Turns at the second 3 (counter 4, sample 22050) and the second 0 (counter 8, 44100).
    const struct { juce::int64 upTo; int motions; } checkpoints[] =
        { { 22050, 0 }, { 22051, 1 }, { 44100, 1 }, { 44101, 2 }, { 88200, 3 }, { 88201, 4 } };

    juce::int64 position = 0;

    for (const auto& c : checkpoints)
    {
        play (position, c.upTo - position, { 333 });
        position = c.upTo;
        zotune::test::drainMessages();
        EXPECT_EQ (counter.motions, c.motions) << "after sample " << c.upTo - 1;
    }

    riff().removeListener (&counter);
}

TEST_F (PlaybackTest, StopEndsTheNoteAtTheBlocksLastSampleAndTheNextStartPlacesAnew)
{
    struct StopCase
    {
        const char* name;
        juce::int64 stopPosition;   // where the stopped host reports its transport
    };

    // A host that stops and jumps into its pre-roll gives the riff no samples at all;
    // the note must still end, on the block's last sample.
    const StopCase cases[] = { { "stop in place", 1024 }, { "stop into pre-roll", -10000 }, { "stop at zero", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAfresh();
        setChromatic();

        EXPECT_EQ (describeAll (play (0, 1024, { 512 })), std::vector<std::string> { "@0 on 60" });

        const auto stopped = processBlock (c.stopPosition, 512, false);
        ASSERT_EQ (stopped.size(), 1u);
        EXPECT_TRUE (stopped[0].message.isNoteOff());
        EXPECT_EQ (stopped[0].message.getNoteNumber(), 60);
        EXPECT_EQ (stopped[0].bufferSample, 511);

        EXPECT_TRUE (processBlock (c.stopPosition + 512, 512, false).empty());

        // Restarting at step 3 places the riff there (not one step on from step 0).
        EXPECT_EQ (describeAll (play (16538, 5600, { 512 })),
                   (std::vector<std::string> { "@16538 on 63", "@22050 off 63", "@22050 on 64" }));
    }
}

TEST_F (PlaybackTest, HostWithoutUsableTempoCountsAsStopped)
{
    setChromatic();
    play (0, 1024, { 512 });

    host.set (1024, 0.0, true);
    const int s = harness->playhead.fillFromHost (&host, 512, sampleRate);
    juce::MidiBuffer buffer;
    riff().getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, 512 - s), buffer);

    ASSERT_EQ (buffer.getNumEvents(), 1);
    const auto meta = *buffer.begin();
    EXPECT_TRUE (meta.getMessage().isNoteOff());
    EXPECT_EQ (meta.samplePosition, 511);
}

TEST_F (PlaybackTest, NoStaleNoteAfterAStop)
{
    // A sustained density-2 note is stopped; the transport then restarts on empty steps,
    // at a step start and inside a step. Its pitch must not come back.
    for (juce::int64 restart : { (juce::int64) 11025, (juce::int64) 12000 })
    {
        SCOPED_TRACE (restart);
        startAfresh();
        setNote (0, 60, 100, 2);
        riff().setSustain (true);

        play (0, 1024, { 512 });
        processBlock (1024, 512, false);

        EXPECT_TRUE (play (restart, 22050 - restart, { 512 }).empty());
    }
}

TEST_F (PlaybackTest, ErasedNoteEndsAtTheNextSampleAndDoesNotRepeat)
{
    setNote (0, 60, 100, 4);
    play (0, 1000, { 500 });

    riff().erase();

    EXPECT_EQ (describeAll (play (1000, 11000, { 500 })), std::vector<std::string> { "@1000 off 60" });
}

TEST_F (PlaybackTest, TieContinuesOnlyASoundingNoteOfTheSamePitch)
{
    struct TieCase
    {
        const char* name;
        std::function<void (PlaybackTest&)> whilePlaying;   // after 1000 samples from 0
        juce::int64 resumeAt;
        std::vector<std::string> expected;
    };

    // Steps 0 and 1 hold 64 and 60, step 2 holds 62; sustain holds the note of step 0
    // into step 1, where the change decides what sounds.
    const TieCase cases[] =
    {
        { "previous step edited to the next one's pitch while its note sounds",
          [] (PlaybackTest& t) { t.setNote (0, 60); }, 1000,
          { "@5513 off 64", "@5513 on 60", "@11025 off 60", "@11025 on 62" } },

        { "restart placed between equal steps while another pitch sounds",
          [] (PlaybackTest& t) { t.setNote (0, 60); t.riff().requestRestart(); }, 6000,
          { "@6000 off 64", "@6000 on 60", "@11025 off 60", "@11025 on 62" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAfresh();
        setNote (0, 64);
        setNote (1, 60);
        setNote (2, 62);
        riff().setSustain (true);
        riff().setTie (true);

        EXPECT_EQ (describeAll (play (0, 1000, { 500 })), std::vector<std::string> { "@0 on 64" });

        c.whilePlaying (*this);
        EXPECT_EQ (describeAll (play (c.resumeAt, 12000 - c.resumeAt, { 500 })), c.expected);
    }
}

TEST_F (PlaybackTest, InactiveRiffEndsItsNoteAndResumesFromItsStep)
{
    setChromatic();
    play (0, 1024, { 512 });

    riff().setActive (false);
    EXPECT_EQ (describeAll (play (1024, 14976, { 512 })), std::vector<std::string> { "@1535 off 60" });

    // Activated inside step 2: it waits for the next step start and goes on from where
    // it stopped (step 1), not from the transport.
    riff().setActive (true);
    EXPECT_EQ (describeAll (play (16000, 600, { 100 }), true), std::vector<std::string> { "@16538 on 61" });
}

TEST_F (PlaybackTest, DisplayStepShowsTheStepTwoBlocksAhead)
{
    struct DisplayCase
    {
        const char* name;
        KTMotion motion;
        KTSequencerRange range;
        std::function<int (juce::int64 counter)> stepForCounter;   // as placed at 0
    };

    const DisplayCase cases[] =
    {
        { "forward 0..15", motionForward, { 0, 15 }, [] (juce::int64 c) { return (int) (c % 16); } },
        { "backwards 4..7", motionBackwards, { 4, 7 }, [] (juce::int64 c) { return 7 - (int) (c % 4); } },
        { "ping-pong 0..3", motionPingPong, { 0, 3 }, [] (juce::int64 c) { return std::array<int, 8> { 0, 1, 2, 3, 3, 2, 1, 0 }[(size_t) (c % 8)]; } },
    };

    // "1/16" at 44100 Hz: step counter 2 x pair + 1 past the shuffle point of a pair.
    const auto counterAt = [] (juce::int64 p)
    {
        const bool second = (double) (p % 11025) > 5512.5;
        return 2 * (p / 11025) + (second ? 1 : 0);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAfresh();
        setChromatic();
        riff().setRange (c.range);
        riff().setMotion (c.motion);

        for (juce::int64 position = 0; position < 100000; position += 512)
        {
            riff().setBlockSize (512);
            processBlock (position, 512);
            ASSERT_EQ (riff().getDisplayStep(), c.stepForCounter (counterAt (position + 1024))) << "block at " << position;
        }
    }
}

namespace
{
    juce::MidiBuffer keyEvent (bool press, int note)
    {
        juce::MidiBuffer input;
        input.addEvent (press ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                              : juce::MidiMessage::noteOff (1, note), 0);
        return input;
    }
}

TEST_F (PlaybackTest, KeyboardModeTransposesByTheHeldKeyFittedToTheScale)
{
    // Step pitch 62 in C minor (C D Eb F G Ab Bb), transposed by key - 60, then moved
    // to the nearest scale note, upward first, inside 0..127.
    const struct { int key; int expected; } cases[] =
        { { 60, 62 }, { 64, 67 }, { 61, 63 }, { 62, 65 }, { 48, 50 }, { 0, 2 }, { 127, 127 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        startAfresh();
        setNote (0, 62);
        riff().setSelected (true);
        midi().setMidiKeyboardMode (true);
        midi().handleMidiInput (keyEvent (true, c.key));

        EXPECT_EQ (describeAll (play (0, 1024, { 512 })),
                   std::vector<std::string> { "@0 on " + std::to_string (c.expected) });
    }
}

TEST_F (PlaybackTest, KeyboardModeGatesSelectedRiffsOnly)
{
    setChromatic();
    riff().setSelected (true);
    midi().setMidiKeyboardMode (true);

    // No key held: the selected riff stays silent but keeps its place.
    EXPECT_TRUE (play (0, 10752, { 512 }).empty());

    // A key pressed inside step 1 sounds from the next step start (step 2, 62 + 4 -> 67).
    midi().handleMidiInput (keyEvent (true, 64));
    EXPECT_EQ (describeAll (play (10752, 1536, { 512 })), std::vector<std::string> { "@11025 on 67" });

    // Releasing the key ends the note at the next processed sample.
    midi().handleMidiInput (keyEvent (false, 64));
    EXPECT_EQ (describeAll (play (12288, 5000, { 512 })), std::vector<std::string> { "@12288 off 67" });

    // A riff that is not selected ignores keyboard mode.
    riff().setSelected (false);
    EXPECT_EQ (describeAll (play (22050, 1, { 1 })), std::vector<std::string> { "@22050 on 64" });
}

TEST_F (PlaybackTest, EraseSilencesADensityNoteThatWasAlreadyCutShort)
{
    // A sustained density-4 note at step 0 is cut short without the riff ending it by
    // its length; erased afterwards, its repeats must not bring its pitch back, neither
    // inside the step nor held over the now empty steps.
    struct CutCase
    {
        const char* name;
        std::function<void (PlaybackTest&)> setUp;
        std::function<void (PlaybackTest&)> cutShort;     // after 1000 samples
        std::function<void (PlaybackTest&)> afterErase;
        juce::int64 resumeAt;
    };

    const CutCase cases[] =
    {
        { "keyboard key released, pressed again after the erase",
          [] (PlaybackTest& t) { t.riff().setSelected (true); t.midi().setMidiKeyboardMode (true); t.midi().handleMidiInput (keyEvent (true, 60)); },
          [] (PlaybackTest& t)
          {
              t.midi().handleMidiInput (keyEvent (false, 60));
              EXPECT_EQ (describeAll (t.play (1000, 500, { 500 })), std::vector<std::string> { "@1000 off 60" });
          },
          [] (PlaybackTest& t) { t.midi().handleMidiInput (keyEvent (true, 60)); }, 1500 },

        { "output channel changed",
          [] (PlaybackTest&) {},
          [] (PlaybackTest& t) { t.midi().setOutputConnectionChannel (0, 5); },
          [] (PlaybackTest&) {}, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAfresh();
        setNote (0, 60, 100, 4);
        riff().setSustain (true);
        c.setUp (*this);

        EXPECT_EQ (describeAll (play (0, 1000, { 500 })), std::vector<std::string> { "@0 on 60" });
        c.cutShort (*this);

        riff().erase();
        c.afterErase (*this);

        EXPECT_TRUE (play (c.resumeAt, 30000, { 500 }).empty());
    }
}

TEST_F (PlaybackTest, OutputChannelIsLimitedToOneToSixteen)
{
    const struct { int stored; int expected; } cases[] = { { 0, 1 }, { 1, 1 }, { 5, 5 }, { 16, 16 }, { 17, 16 }, { 255, 16 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        startAfresh();
        setNote (0, 60, 50);
        midi().setOutputConnectionChannel (0, (uint8_t) c.stored);

        const auto events = play (0, 4000, { 512 });
        ASSERT_EQ (events.size(), 2u);
        EXPECT_EQ (events[0].message.getChannel(), c.expected);
        EXPECT_TRUE (events[0].message.isNoteOn());
        EXPECT_EQ (events[1].message.getChannel(), c.expected);
        EXPECT_TRUE (events[1].message.isNoteOff());
    }
}

TEST_F (PlaybackTest, RestartRequestPlacesTheRiffFromTheTransportAtOnce)
{
    setChromatic();
    riff().setRange ({ 4, 7 });
    play (0, 10000, { 500 });

    // At 30000 the clock is in step counter 5: placed, that is step 4 + 5 mod 4 = 5,
    // sounding at once; a plain jump would only advance to step 6.
    riff().requestRestart();
    EXPECT_EQ (describeAll (play (30000, 100, { 100 })), (std::vector<std::string> { "@30000 off 65", "@30000 on 65" }));

    EXPECT_EQ (describeAll (play (40000, 100, { 100 })), (std::vector<std::string> { "@40000 off 65", "@40000 on 66" }));
}
