/*
 * Checks what editing a KTSequencer does to its steps, loop range, dice and scale, which
 * notifications the edits post, and how playback carries on when an edit lands while a note
 * sounds. The editing tests attach a Recorder to the riff, its dice and its scale. Notifications
 * are queued, so a test makes its edits, calls delivered() to pump the message queue, and compares
 * the collected text with the expected list; setup noise has to be flushed the same way first. The
 * playing tests instead step a fake host transport forward one block at a time and read the MIDI
 * that the riff writes. In both, a step's pitch usually doubles as its name, so that moved steps
 * can be recognised.
 */
#include "KTSequencer.h"
#include "TestHelpers.h"
#include "FakePlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using zotune::test::note;

namespace
{
    /** Records every riff notification as text, in delivery order, and whether each
        arrived on the message thread. */
    struct Recorder : KTSequencer::Listener, KTDice::Listener, KTScale::Listener
    {
        // The order of this list is part of what the tests check: most comparisons are against a
        // complete expected list, so an extra, missing or reordered notification fails them.
        std::vector<std::string> events;
        bool allOnMessageThread = true;

        void add (std::string e)
        {
            // Sticky: one call on another thread turns the flag false for the rest of the test.
            // delivered() empties the events but leaves this flag as it is.
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            events.push_back (std::move (e));
        }

        // Taking an int lets flags, small unsigned values and the enums share one text form: true
        // becomes "1", and a uint8_t of 8 becomes "8" rather than a control character, as it would
        // in a stream.
        static std::string n (int v) { return std::to_string (v); }

        void activeStateChanged (bool on) override                 { add ("active " + n (on)); }
        void modeChanged (uint8_t r, KTMode m) override            { add ("mode " + n (r) + " " + n (m)); }
        void patternUpdated() override                             { add ("pattern"); }
        void stepChanged (uint8_t s) override                      { add ("step " + n (s)); }
        void stepsCountChanged (uint8_t c) override                { add ("count " + n (c)); }
        void rangeChanged (const KTSequencerRange& r) override     { add ("range " + n (r.start) + ".." + n (r.end)); }
        void quantizationChanged (KTNoteLength q) override         { add ("quantization " + n (q)); }
        // The cast cuts off the fraction, so 40.0 and 40.9 would both read "shuffle 40"; the tests
        // here use whole values.
        void shuffleChanged (double s) override                    { add ("shuffle " + n ((int) s)); }
        void motionChanged (KTMotion m) override                   { add ("motion " + n (m)); }
        void sustainChanged (bool on) override                     { add ("sustain " + n (on)); }
        void tieChanged (bool on) override                         { add ("tie " + n (on)); }
        void infinityChanged (bool on) override                    { add ("infinity " + n (on)); }
        void infinityTimesChanged (uint8_t t) override             { add ("times " + n (t)); }
        void octaveStateChanged (uint8_t o) override               { add ("octave " + n (o)); }
        // The riff and the dice both report pitch, duration and volume through overloads of the
        // same names, told apart by argument type. The "ForAll" and "dice" wording keeps the two
        // sources distinct in the record.
        void pitchChanged (uint8_t p) override                     { add ("pitchForAll " + n (p)); }
        void durationChanged (uint8_t d) override                  { add ("durationForAll " + n (d)); }
        void volumeChanged (uint8_t v) override                    { add ("volumeForAll " + n (v)); }

        // Prints both stored ends as they are, so a juce::Range of (40, 50) reads "40..50", the
        // same form as the riff's own step range.
        static std::string range (const juce::Range<int>& r)       { return n (r.getStart()) + ".." + n (r.getEnd()); }

        void lockPitchChanged (bool on) override                   { add ("dice lockPitch " + n (on)); }
        void lockDurationChanged (bool on) override                { add ("dice lockDuration " + n (on)); }
        void lockVolumeChanged (bool on) override                  { add ("dice lockVolume " + n (on)); }
        void lockDensityChanged (bool on) override                 { add ("dice lockDensity " + n (on)); }
        void pitchChanged (const juce::Range<int>& r) override     { add ("dice pitch " + range (r)); }
        void durationChanged (const juce::Range<int>& r) override  { add ("dice duration " + range (r)); }
        void volumeChanged (const juce::Range<int>& r) override    { add ("dice volume " + range (r)); }
        void densityChanged (const juce::Range<int>& r) override   { add ("dice density " + range (r)); }
        void activeNotesChanged (uint8_t c) override               { add ("dice active " + n (c)); }
        void densityStepsChanged (uint8_t c) override              { add ("dice densitySteps " + n (c)); }

        void scaleKeyChanged (uint8_t k) override                  { add ("key " + n (k)); }
        void scaleTypeChanged (uint8_t t) override                 { add ("type " + n (t)); }
    };

    /** A riff with a listener on it, its dice and its scale. */
    class RiffTest : public ::testing::Test
    {
    protected:
        KTPlayhead playhead;
        // Declared after the playhead it is built with and before the recorder. Members are
        // destroyed in reverse, so the recorder would go while the riff still pointed at it;
        // TearDown detaches it before that. The riff sits behind a pointer so that tests can
        // replace it or destroy it early.
        std::unique_ptr<KTSequencer> riff = std::make_unique<KTSequencer> (playhead, nullptr, (uint8_t) 2);
        Recorder recorder;

        void SetUp() override
        {
            riff->addListener (&recorder);
            riff->getDice().addListener (&recorder);
            riff->getScale().addListener (&recorder);
        }

        void TearDown() override
        {
            // One test destroys the riff itself, and then there is nothing left to detach from.
            if (riff != nullptr)
            {
                riff->removeListener (&recorder);
                riff->getDice().removeListener (&recorder);
                riff->getScale().removeListener (&recorder);
            }

            // Empties the queue while the fixture's members still exist, so that nothing posted
            // here is left waiting for the next test.
            zotune::test::drainMessages();
        }

        /** Delivers what is queued and returns it, starting a fresh record. */
        std::vector<std::string> delivered()
        {
            // Notifications reach the recorder only when the message queue runs, so draining has
            // to come before the record is taken.
            zotune::test::drainMessages();
            auto result = std::move (recorder.events);
            // A moved-from vector is valid but its content is unspecified; the clear guarantees
            // that the next record starts empty.
            recorder.events.clear();
            return result;
        }

        /** Puts steps into 0..n-1 (each step's pitch names it) and forgets the notifications. */
        void fillSteps (std::initializer_list<KTStep> stepsToSet)
        {
            // Works on a copy of the whole step array and hands it back in one call. Steps after
            // the given ones keep what they held, and the list must not be longer than the array,
            // since the index is not checked.
            auto all = riff->getSteps();
            size_t i = 0;
            for (auto& s : stepsToSet)
                all[i++] = s;
            riff->setAllSteps (all);
            delivered();
        }

        std::vector<int> pitches (int from, int to) const
        {
            // Both ends are included. A step that is not initialized shows as -1 whatever its
            // pitch field says, so a removed note that still carries an old pitch cannot pass for
            // a present one.
            std::vector<int> result;
            for (int i = from; i <= to; ++i)
                result.push_back (riff->getStep (i).initialized ? (int) riff->getStep (i).pitch : -1);
            return result;
        }
    };

    using Events = std::vector<std::string>;
}

//==============================================================================
TEST_F (RiffTest, NewRiffHasItsInitialValues)
{
    EXPECT_EQ (riff->getStepsCount(), 16);
    EXPECT_EQ (riff->getRange(), (KTSequencerRange { 0, 15 }));
    EXPECT_EQ (riff->getQuantization(), noteLength1_16);
    EXPECT_EQ (riff->getOctaveState(), 2);
    EXPECT_EQ (riff->getScale().getType(), 4);
    EXPECT_EQ (riff->getScale().getKey(), 0);
    // A swing of 0.5 is the straight setting: it is what a shuffle of 0 gives, while a shuffle of
    // 100 gives 0.75.
    EXPECT_DOUBLE_EQ (riff->getSwing(), 0.5);
    EXPECT_EQ (riff->getDice().getActiveNotes(), 16);

    for (auto& s : riff->getSteps())
        EXPECT_EQ (s, KTStep());

    // Neither building a riff nor attaching listeners to it may queue anything.
    EXPECT_TRUE (delivered().empty());
}

//==============================================================================
TEST_F (RiffTest, StepsCountKeepsRangeAndActiveNotesInside)
{
    // The count is passed on as a uint8_t, so table values must stay within 0 to 255. The events
    // are listed in the order the riff posts them: count, then range, then active notes, the last
    // two only if they changed.
    struct Case { int count; KTSequencerRange rangeBefore; KTSequencerRange expectedRange; int expectedActive; Events expectedEvents; };

    // With 8 steps the last index is 7, so a range of 10..15 collapses to 7..7 while 4..15 only
    // loses its end. A count of 0 becomes 1 and one of 200 becomes 64. Active notes are cut down
    // to the count but do not grow with it: at 32 steps they stay at 16.
    const Case cases[] = {
        { 8,   { 4, 15 },  { 4, 7 },   8,  { "count 8", "range 4..7", "dice active 8" } },
        { 8,   { 10, 15 }, { 7, 7 },   8,  { "count 8", "range 7..7", "dice active 8" } },
        { 32,  { 2, 9 },   { 2, 9 },   16, { "count 32" } },
        { 0,   { 3, 15 },  { 0, 0 },   1,  { "count 1", "range 0..0", "dice active 1" } },
        { 200, { 3, 15 },  { 3, 15 },  16, { "count 64" } },
    };

    for (auto& c : cases)
    {
        // Each case needs the starting count of 16 and 16 active notes; a riff reused from the
        // case before would start with a shortened count.
        riff = std::make_unique<KTSequencer> (playhead, nullptr, (uint8_t) 2);
        riff->addListener (&recorder);
        riff->getDice().addListener (&recorder);
        riff->setRange (c.rangeBefore);
        // Throws away the notification of the starting range, so that only those of the count
        // change are compared.
        delivered();

        riff->setStepsCount ((uint8_t) c.count);

        EXPECT_EQ (riff->getRange(), c.expectedRange) << c.count;
        EXPECT_EQ (riff->getDice().getActiveNotes(), c.expectedActive) << c.count;
        EXPECT_EQ (delivered(), c.expectedEvents) << c.count;
    }
}

TEST_F (RiffTest, RangeSettersKeepStartNotAboveEndInsideTheSteps)
{
    // The operation is a function so that a case can make more than one call. "notifies" covers
    // everything the operation does: in the second case the accepted setRange posts, and the
    // ignored setRangeEnd leaves 4..7 in place.
    struct Case { const char* what; std::function<void (KTSequencer&)> op; KTSequencerRange expected; bool notifies; };

    // Single-end setters and the whole-range setter treat a crossed range differently. Setting the
    // start to 10 on 0..7 is dropped, whereas setRange with 9..3 is accepted and closed to 3..3.
    // Values past the last step are pulled back to it, index 15 of 16 steps.
    const Case cases[] = {
        { "start above end ignored",      [] (KTSequencer& r) { r.setRangeStart (10); },         { 0, 7 }, false },
        { "end below start ignored",      [] (KTSequencer& r) { r.setRange ({ 4, 7 }); r.setRangeEnd (2); }, { 4, 7 }, true },
        { "end past the steps clamped",   [] (KTSequencer& r) { r.setRangeEnd (200); },          { 0, 15 }, true },
        { "range past the steps clamped", [] (KTSequencer& r) { r.setRange ({ 30, 90 }); },      { 15, 15 }, true },
        { "reversed range closed",        [] (KTSequencer& r) { r.setRange ({ 9, 3 }); },        { 3, 3 }, true },
        { "same range posts nothing",     [] (KTSequencer& r) { r.setRange ({ 0, 7 }); },        { 0, 7 }, false },
        { "start moves",                  [] (KTSequencer& r) { r.setRangeStart (5); },          { 5, 7 }, true },
    };

    for (auto& c : cases)
    {
        // The riff is shared by all cases, so each begins by restoring 0..7 and discarding
        // whatever that posted.
        riff->setRange ({ 0, 7 });
        delivered();
        c.op (*riff);
        EXPECT_EQ (riff->getRange(), c.expected) << c.what;
        EXPECT_EQ (! delivered().empty(), c.notifies) << c.what;
    }
}

//==============================================================================
TEST_F (RiffTest, ShiftAndReverseMoveWholeStepsInsideTheRange)
{
    // "expected" lists the pitches of steps 0 to 7 after the operation, so it also shows where
    // each step came from. A shift is a rotation: moving 0..3 right brings pitch 13 from step 3
    // round to step 0.
    struct Case { const char* what; KTSequencerRange range; std::function<void (KTSequencer&)> op; std::vector<int> expected; };

    // Steps 0..7 hold pitches 10..17; outside the range nothing moves.
    const Case cases[] = {
        { "shift right", { 0, 3 }, [] (KTSequencer& r) { r.shift (1); },   { 13, 10, 11, 12, 14, 15, 16, 17 } },
        { "shift left",  { 0, 3 }, [] (KTSequencer& r) { r.shift (-1); },  { 11, 12, 13, 10, 14, 15, 16, 17 } },
        { "shift zero goes left", { 2, 5 }, [] (KTSequencer& r) { r.shift (0); }, { 10, 11, 13, 14, 15, 12, 16, 17 } },
        { "reverse even", { 2, 5 }, [] (KTSequencer& r) { r.reverse(); },   { 10, 11, 15, 14, 13, 12, 16, 17 } },
        { "reverse odd",  { 1, 5 }, [] (KTSequencer& r) { r.reverse(); },   { 10, 15, 14, 13, 12, 11, 16, 17 } },
        { "reverse one",  { 4, 4 }, [] (KTSequencer& r) { r.reverse(); },   { 10, 11, 12, 13, 14, 15, 16, 17 } },
        { "shift one",    { 4, 4 }, [] (KTSequencer& r) { r.shift (1); },   { 10, 11, 12, 13, 14, 15, 16, 17 } },
    };

    for (auto& c : cases)
    {
        auto all = riff->getSteps();

        for (int i = 0; i < 8; ++i)
        {
            // The pitch is the step's identity and the other fields are derived from the same
            // index, each by a different rule, so a field left behind by a move shows up as a
            // mismatch.
            all[(size_t) i] = note (10 + i, i % 2 == 0);
            all[(size_t) i].lockPitch = (i == 3);
            all[(size_t) i].lockDensity = (i == 2);
            all[(size_t) i].duration = (uint8_t) (20 + i);
        }

        riff->setAllSteps (all);
        riff->setRange (c.range);
        delivered();

        c.op (*riff);

        EXPECT_EQ (pitches (0, 7), c.expected) << c.what;
        // One notification per operation, however many steps moved, and also for a range of a
        // single step where the pitches stay as they were.
        EXPECT_EQ (delivered(), (Events { "pattern" })) << c.what;

        // Every field travels with its step.
        for (int i = 0; i < 8; ++i)
        {
            const auto& s = riff->getStep (i);
            // Recovers the step's original index from its pitch. After the right shift of 0..3,
            // step 0 holds pitch 13, so its origin is 3: it must be inactive, have its pitch
            // locked, its density unlocked, and a duration of 23.
            const int origin = s.pitch - 10;
            EXPECT_EQ (s.active, origin % 2 == 0) << c.what;
            EXPECT_EQ (s.lockPitch, origin == 3) << c.what;
            EXPECT_EQ (s.lockDensity, origin == 2) << c.what;
            EXPECT_EQ (s.duration, 20 + origin) << c.what;
        }
    }
}

TEST_F (RiffTest, TransposeRemovesNotesPushedOutOfTheMidiRange)
{
    fillSteps ({ note (60), note (120), KTStep(), note (5), note (100) });
    // Step 4 lies just outside the range, so its pitch of 100 must survive each transpose below.
    riff->setRange ({ 0, 3 });
    delivered();

    riff->transpose (12);
    EXPECT_EQ (pitches (0, 4), (std::vector<int> { 72, -1, -1, 17, 100 }));
    // Removal clears only the initialized mark. The pitch of 120 + 12 = 132 stays in the step
    // although it is no MIDI note, so code reading pitches has to look at that mark first.
    EXPECT_EQ (riff->getStep (1).pitch, 132);   // the removed note keeps its moved pitch
    EXPECT_EQ (riff->getStep (2), KTStep());
    EXPECT_EQ (delivered(), (Events { "pattern" }));

    // Transposing by zero posts nothing, unlike a shift by zero, which moves steps.
    riff->transpose (0);
    EXPECT_TRUE (delivered().empty());

    // Works on the result of the first call: 72 becomes 52, and 17 would become -3 and is removed.
    // Step 1 stays removed; moving its pitch back into range does not revive it.
    riff->transpose (-20);
    EXPECT_EQ (pitches (0, 4), (std::vector<int> { 52, -1, -1, -1, 100 }));

    riff->transpose (-100000);   // far beyond the range: every note leaves, nothing wraps
    EXPECT_EQ (pitches (0, 4), (std::vector<int> { -1, -1, -1, -1, 100 }));
}

TEST_F (RiffTest, FitToScaleMovesNotesInsideTheRangeUpwardFirst)
{
    riff->getScale().setType (3, false);   // C Major
    // In C major 61, 63 and 66 are off the scale and go up to 62, 64 and 67, and 127 is a G and
    // stays. The note at step 1 is inactive but moves as well. Step 5 repeats 61 outside the range
    // to show that it is left alone.
    fillSteps ({ note (61), note (63, false), note (127), KTStep(), note (66), note (61) });
    auto empty = KTStep();
    // An empty step that happens to carry an off-scale pitch. Fitting looks only at initialized
    // steps, so this 61 must still be there afterwards.
    empty.pitch = 61;
    riff->setStep (3, empty);
    riff->setRange ({ 0, 4 });
    delivered();

    riff->fitToScale();

    EXPECT_EQ (pitches (0, 5), (std::vector<int> { 62, 64, 127, -1, 67, 61 }));
    EXPECT_EQ (riff->getStep (3).pitch, 61);
    EXPECT_EQ (delivered(), (Events { "pattern" }));
}

TEST_F (RiffTest, FitToScaleLeavesNotesWhenTheScaleHoldsNothing)
{
    const zotune::test::ScopedUserScales keptUserScales;
    KTUserScales::getInstance().clear();
    // Degrees 12, 14 and -3 lie outside the twelve pitch classes 0 to 11, so no note matches and
    // the search for a neighbour comes up empty both ways. The fit has to end and leave the notes
    // alone, even at the limits 0 and 127.
    const auto id = KTUserScales::addUserScale ("none", { 12, 14, -3 }, 0);
    riff->getScale().setType (id, false);
    fillSteps ({ note (61), note (0), note (127) });

    riff->fitToScale();

    EXPECT_EQ (pitches (0, 2), (std::vector<int> { 61, 0, 127 }));
}

//==============================================================================
TEST_F (RiffTest, KeyChangeMovesNotesInTheDirectionOfTheChange)
{
    // The notes move by toKey minus fromKey, not by the shorter way round: 11 to 0 is eleven
    // semitones down, taking 71 to 60. The sign of that difference also decides which way the
    // search for a scale note goes first.
    struct Case { int type; int fromKey; int toKey; std::vector<int> before; std::vector<int> after; const char* what; };

    // The moved pitch is held to 0..127 before the search. From key 0 to 1, 127 stays at 127,
    // which is off the new scale with nothing above it, so the search turns down to 126. For 61
    // moved up by 7 the result is 68, off the scale, and then 69.
    const Case cases[] = {
        { 4, 0, 2,  { 60, 61 },   { 62, 64 },  "C to D Minor: a scale note moves with the key, 61 + 2 is off the scale and goes up" },
        { 4, 2, 0,  { 62 },       { 60 },      "D back to C" },
        { 4, 11, 0, { 71, 83 },   { 60, 72 },  "B to C moves notes down" },
        { 3, 0, 1,  { 127 },      { 126 },     "clamped at the top, then searched downward" },
        { 3, 5, 4,  { 0 },        { 1 },         "clamped at the bottom, then searched upward" },
        { 3, 0, 7,  { 61 },       { 69 },      "a note outside the scale searches upward first" },
        { 3, 7, 0,  { 61 },       { 53 },      "and downward first for a downward change" },
    };

    for (auto& c : cases)
    {
        riff = std::make_unique<KTSequencer> (playhead, nullptr, (uint8_t) 2);
        riff->addListener (&recorder);
        riff->getScale().addListener (&recorder);
        riff->getScale().setType ((uint16_t) c.type, false);
        // Sets the starting key on the scale itself and before the notes go in, so the notes in
        // the table are already the ones held in that key.
        riff->getScale().setKey ((uint8_t) c.fromKey);

        auto all = riff->getSteps();
        for (size_t i = 0; i < c.before.size(); ++i)
            all[i] = note (c.before[i]);
        riff->setAllSteps (all);
        delivered();

        // The call under test goes through the riff, which changes the scale's key and moves the
        // notes along with it.
        riff->setKey ((uint8_t) c.toKey);

        std::vector<int> got;
        for (size_t i = 0; i < c.after.size(); ++i)
            got.push_back (riff->getStep ((int) i).pitch);

        EXPECT_EQ (got, c.after) << c.what;
        // The key is reported before the pattern, so a listener redrawing the notes on "pattern"
        // has already been told of the new key.
        EXPECT_EQ (delivered(), (Events { "key " + std::to_string (c.toKey), "pattern" })) << c.what;
    }
}

//==============================================================================
TEST_F (RiffTest, OctaveStateMovesNotesAndTheDicePitchRangeKeepingItsSpan)
{
    // An octave step is 12 semitones, so going from state 2 to 4 moves by 24. A note that leaves
    // 0..127 is removed, while the dice range is pushed back inside with its width kept.
    struct Case { int from; int to; bool move; juce::Range<int> diceBefore; int noteBefore;
                  juce::Range<int> diceAfter; int noteAfter; };

    // Going from 2 to 1 would take the dice range 5..20 to -7..8; it stops at 0..15, still 15
    // wide, while the note goes from 30 to 18. The range 0..127 has no room to move at all, though
    // its note still goes from 0 to 48.
    const Case cases[] = {
        { 2, 4, true,  { 60, 72 },   60,  { 84, 96 },   84 },
        { 2, 4, true,  { 110, 127 }, 110, { 110, 127 }, -1 },   // the note leaves, the range stays
        { 2, 0, true,  { 0, 12 },    30,  { 0, 12 },    6 },
        { 2, 1, true,  { 5, 20 },    30,  { 0, 15 },    18 },
        { 0, 4, true,  { 0, 127 },   0,   { 0, 127 },   48 },
        { 2, 4, false, { 60, 72 },   60,  { 60, 72 },   60 },
    };

    for (auto& c : cases)
    {
        // Passing false changes the state alone, so the starting point can be set up without
        // touching notes or dice left by the case before.
        riff->setOctaveState ((uint8_t) c.from, false);
        riff->getDice().setPitch (c.diceBefore);
        fillSteps ({ note (c.noteBefore) });

        riff->setOctaveState ((uint8_t) c.to, c.move);

        EXPECT_EQ (riff->getOctaveState(), c.to);
        EXPECT_EQ (riff->getDice().getPitch(), c.diceAfter) << c.diceBefore.getStart();
        EXPECT_EQ (pitches (0, 0), (std::vector<int> { c.noteAfter })) << c.noteBefore;

        // The octave notice comes after those for the moved notes and dice. Only the last event
        // and the number of pattern events are checked, as a dice notice depends on whether its
        // range really changed.
        const auto events = delivered();
        EXPECT_EQ (events.back(), "octave " + std::to_string (c.to));
        EXPECT_EQ (std::count (events.begin(), events.end(), "pattern"), c.move ? 1 : 0);
    }

    riff->setOctaveState (9, false);   // outside 0..4
    EXPECT_EQ (riff->getOctaveState(), 4);
}

//==============================================================================
TEST_F (RiffTest, SettersKeepValuesInsideTheirRanges)
{
    riff->setQuantization ((KTNoteLength) 99, true);
    // The quantization, motion and mode setters hold an out-of-range enum value to the nearest end
    // of its list instead of ignoring it.
    EXPECT_EQ (riff->getQuantization(), noteLength1_64);
    riff->setQuantization ((KTNoteLength) -3, true);
    EXPECT_EQ (riff->getQuantization(), noteLength1_1);

    riff->setShuffle (100.0, true);
    EXPECT_DOUBLE_EQ (riff->getSwing(), 0.75);
    // A NaN compares false with everything and so would slip through a plain range check; it must
    // leave the earlier 100 alone. The infinity after it is treated as a very low value and lands
    // on 0.
    riff->setShuffle (std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_DOUBLE_EQ (riff->getShuffle(), 100.0);
    riff->setShuffle (-std::numeric_limits<double>::infinity(), true);
    EXPECT_DOUBLE_EQ (riff->getShuffle(), 0.0);
    EXPECT_DOUBLE_EQ (riff->getSwing(), 0.5);
    riff->setShuffle (1.0e9, true);
    EXPECT_DOUBLE_EQ (riff->getShuffle(), 100.0);

    riff->setMotion ((KTMotion) 7);
    EXPECT_EQ (riff->getMotion(), motionPingPong);
    riff->setMode ((KTMode) 200);
    EXPECT_EQ (riff->getMode(), modeDensity);
    riff->setKey (14);
    // Keys wrap round the octave instead of stopping at its end: 14 becomes 2, where a clamp would
    // give 11.
    EXPECT_EQ (riff->getScale().getKey(), 2);
    riff->setInfinityTimes (0);
    EXPECT_EQ (riff->getInfinityTimes(), 1);

    // Steps: index checks and values a step can play.
    riff->setStep (16, note (40));    // beyond stepsCount
    // setStep checks its index against the steps in use, 16 here, whereas the one-field setters
    // below it accept any of the 64 steps. All the indexes used in this group are outside both
    // rules' reach, so nothing may change.
    riff->setStep (255, note (40));
    riff->setDurationForOneStep (64, 50);
    riff->setVolumeForOneStep (200, 50);
    riff->setDensityForOneStep (255, 3);

    for (auto& s : riff->getSteps())
        EXPECT_EQ (s, KTStep());

    // A step that is accepted has its values corrected one by one: the pitch to at most 127, the
    // volume to at most 100, the density and the duration to at least 1.
    auto wild = note (300);
    wild.density = 0;
    wild.volume = 250;
    wild.duration = 0;
    riff->setStep (3, wild);
    EXPECT_EQ (riff->getStep (3).pitch, 127);
    EXPECT_EQ (riff->getStep (3).density, 1);
    EXPECT_EQ (riff->getStep (3).volume, 100);
    EXPECT_EQ (riff->getStep (3).duration, 1);

    riff->setDensityForOneStep (40, 0);   // beyond stepsCount, inside the 64 steps
    EXPECT_EQ (riff->getStep (40).density, 1);
    riff->setDensityForOneStep (40, 12);
    EXPECT_EQ (riff->getStep (40).density, 8);

    // The false flag withholds the "pitchForAll" notice; the value is stored and limited to 127
    // all the same.
    riff->setPitchForAllSteps (200, false);
    EXPECT_EQ (riff->getPitchForAll(), 127);
}

TEST_F (RiffTest, OneStepSettersNotifyTheStepGiven)
{
    riff->setStep (2, note (50));
    // Posts nothing, as the step already holds exactly this, so "step 2" appears once below.
    riff->setStep (2, note (50));        // equal in all fields
    riff->setDurationForOneStep (5, 30);
    riff->setVolumeForOneStep (6, 40);
    riff->setDensityForOneStep (7, 3);

    EXPECT_EQ (delivered(), (Events { "step 2", "step 5", "step 6", "step 7" }));
    EXPECT_EQ (riff->getStep (5).duration, 30);
    EXPECT_EQ (riff->getStep (6).volume, 40);
    EXPECT_EQ (riff->getStep (7).density, 3);
}

TEST_F (RiffTest, AllStepsSettersTouchEverySixtyFourSteps)
{
    // One step that holds a note but is switched off, to show which fields the setter for all
    // steps leaves alone.
    fillSteps ({ note (50, false) });

    riff->setPitchForAllSteps (64, false);
    EXPECT_EQ (delivered(), (Events { "pattern" }));

    for (int i = 0; i < KTGlobal::maxSteps; ++i)
    {
        // Each of the 64 steps now counts as holding a note of pitch 64, including those that were
        // empty. Step 0 remains inactive, so the active switch is not touched.
        auto expected = note (64, i != 0);
        EXPECT_EQ (riff->getStep (i), expected) << i;
    }

    riff->setDurationForAllSteps (30, true);
    riff->setVolumeForAllSteps (20, true);
    riff->setPitchForAllSteps (70, true);
    riff->setVolumeForAllSteps (25, false);
    // Each setter posts "pattern" for the steps, and with the flag true also the value itself. The
    // last call passes false and adds only "pattern", yet getVolumeForAll() returns its 25.
    EXPECT_EQ (delivered(), (Events { "pattern", "durationForAll 30", "pattern", "volumeForAll 20",
                                      "pattern", "pitchForAll 70", "pattern" }));
    EXPECT_EQ (riff->getStep (63).duration, 30);
    EXPECT_EQ (riff->getStep (63).volume, 25);
    EXPECT_EQ (riff->getVolumeForAll(), 25);
}

TEST_F (RiffTest, ResetsAndEraseRewriteEveryStep)
{
    auto all = riff->getSteps();
    for (auto& s : all)
    {
        s = note (70);
        s.density = 5;
        // Gives each step something to reset, beyond the 16 in use as well, since both resets are
        // meant to reach all 64.
        s.lockPitch = s.lockDuration = s.lockVolume = s.lockDensity = true;
    }
    riff->setAllSteps (all);
    riff->getDice().setDensitySteps (4);
    delivered();

    riff->resetLocks();
    riff->resetAllDensitySteps();

    for (auto& s : riff->getSteps())
    {
        EXPECT_FALSE (s.lockPitch || s.lockDuration || s.lockVolume || s.lockDensity);
        EXPECT_EQ (s.density, 1);
        EXPECT_EQ (s.pitch, 70);
    }

    EXPECT_EQ (riff->getDice().getDensitySteps(), 0);
    // Resetting the locks posts one pattern notice. Resetting the densities also sets the dice's
    // density steps to 0, which is reported before its own pattern notice.
    EXPECT_EQ (delivered(), (Events { "pattern", "dice densitySteps 0", "pattern" }));

    riff->erase();
    for (auto& s : riff->getSteps())
        EXPECT_EQ (s, KTStep());
    EXPECT_EQ (delivered(), (Events { "pattern" }));
}

//==============================================================================
TEST_F (RiffTest, NotificationsCarryTheValueAtDeliveryOnTheMessageThread)
{
    // All setters run on a thread that is not the message thread. The test thread waits in join()
    // and pumps no messages meanwhile, so every notice is still queued when delivered() runs.
    std::thread audio ([this]
    {
        riff->setStepsCount (8);
        // Raises the count again, but the range and the active notes that were cut for 8 steps do
        // not grow back: the expected list has "range 0..7" and "dice active 8" beside "count 10".
        riff->setStepsCount (10);
        riff->setTie (true);
        riff->setSustain (true);
        riff->setActive (false);
        riff->setMode (modeVelocity);
        riff->setInfinity (true, true);
        riff->setInfinityTimes (3);
        riff->setQuantization (noteLength1_8, true);
        // The false posts no notice of its own. This runs before anything is delivered, though, so
        // the notice queued by the line above reports the value set here.
        riff->setQuantization (noteLength1_4, false);
        riff->setShuffle (40.0, true);
        riff->setMotion (motionBackwards);
    });
    audio.join();

    // Raised off the message thread while it delivers nothing, the second steps-count
    // notice joins the first one, which is still waiting: it keeps its place and both
    // would report the value at delivery anyway.
    EXPECT_EQ (delivered(), (Events { "count 10", "range 0..7", "dice active 8",
                                      "tie 1", "sustain 1", "active 0", "mode 2 2", "infinity 1",
                                      "times 3", "quantization 3", "shuffle 40", "motion 1" }));
    EXPECT_TRUE (recorder.allOnMessageThread);

    // Unchanged values post nothing.
    riff->setTie (true);
    riff->setSustain (true);
    riff->setActive (false);
    riff->setMode (modeVelocity);
    riff->setInfinity (true, true);
    riff->setInfinityTimes (3);
    riff->setShuffle (40.0, true);
    riff->setMotion (motionBackwards);
    riff->setStepsCount (10);
    EXPECT_TRUE (delivered().empty());

    // With the flag false these two do change the values but stay silent, which the empty record
    // and the getter after it show together.
    riff->setInfinity (false, false);
    riff->setShuffle (10.0, false);
    EXPECT_TRUE (delivered().empty());
    EXPECT_FALSE (riff->getInfinity());
}

TEST_F (RiffTest, QueuedNotificationsOfADestroyedRiffAreDropped)
{
    // Queues notices from all three senders, the riff, its dice and its scale, without delivering
    // any of them.
    riff->setStepsCount (8);
    riff->setTie (true);
    riff->setPitchForAllSteps (40, true);
    riff->getDice().setLockPitch (true);
    riff->getScale().setKey (5);
    riff->randomizeAll();

    // Destroys the dice and the scale along with the riff. Notices still in the queue have to
    // notice that their sender is gone instead of calling through it.
    riff.reset();   // the listener stays alive; nothing may reach it now
    zotune::test::drainMessages();

    EXPECT_TRUE (recorder.events.empty());
}

//==============================================================================
TEST_F (RiffTest, CopyFromOtherTakesOverTheListedFields)
{
    KTSequencer source (playhead, nullptr, 0);

    auto all = source.getSteps();
    for (int i = 0; i < KTGlobal::maxSteps; ++i)
    {
        // The two patterns repeat every 3 and every 5 steps, so steps differ from their neighbours
        // in more than pitch, and a copy that missed a field or was off by one would not compare
        // equal.
        all[(size_t) i] = note (30 + i, i % 3 != 0);
        all[(size_t) i].lockVolume = (i % 5 == 0);
    }
    source.setAllSteps (all);
    // The arguments are pitch, duration and volume in that order, as the three getters checked
    // after the copy show.
    source.setValuesForAll (33, 44, 55);
    auto& d = source.getDice();
    d.setLockPitch (true);
    d.setLockDuration (true);
    d.setLockVolume (true);
    d.setLockDensity (true);
    d.setPitch ({ 40, 50 });
    d.setDuration ({ 10, 20 });
    d.setVolume ({ 30, 35 });
    d.setDensity ({ 2, 3 });
    d.setActiveNotes (5);
    d.setDensitySteps (6);
    d.setRootNotes (9);
    d.setRootNotesOn (true);
    source.getScale().setType (17, false);
    source.getScale().setKey (9);
    // Must come before the range: with the initial 16 steps, the end of 20 would be cut to 15.
    source.setStepsCount (24);
    source.setRange ({ 3, 20 });
    source.setInfinity (true, false);
    source.setInfinityTimes (4);
    source.setQuantization (noteLength1_32T, false);
    source.setShuffle (30.0, false);
    source.setMotion (motionPingPong);
    // The false keeps this from moving the steps and the dice pitch range set above, which the
    // copy is later compared with.
    source.setOctaveState (0, false);
    source.setSustain (true);
    source.setTie (true);
    source.setMode (modeDensity);
    // This switch, the mode, the selection and the root notes are set away from their defaults so
    // that the checks further down can tell "not copied" from "copied but equal".
    source.setActive (false);
    source.setSelected (true);
    // Clears the queue of what the source posted while it was set up; the recorder listens only to
    // the riff that receives the copy.
    delivered();

    riff->copyFromOther (&source);

    EXPECT_EQ (riff->getSteps(), source.getSteps());
    EXPECT_EQ (riff->getPitchForAll(), 33);
    EXPECT_EQ (riff->getDurationForAll(), 44);
    EXPECT_EQ (riff->getVolumeForAll(), 55);

    const auto& copied = riff->getDice();
    EXPECT_TRUE (copied.getLockPitch() && copied.getLockDuration() && copied.getLockVolume() && copied.getLockDensity());
    EXPECT_EQ (copied.getPitch(), juce::Range<int> (40, 50));
    EXPECT_EQ (copied.getDuration(), juce::Range<int> (10, 20));
    EXPECT_EQ (copied.getVolume(), juce::Range<int> (30, 35));
    EXPECT_EQ (copied.getDensity(), juce::Range<int> (2, 3));
    EXPECT_EQ (copied.getActiveNotes(), 5);
    EXPECT_EQ (copied.getDensitySteps(), 6);
    EXPECT_EQ (riff->getScale().getType(), 17);
    EXPECT_EQ (riff->getScale().getKey(), 9);
    EXPECT_EQ (riff->getStepsCount(), 24);
    EXPECT_EQ (riff->getRange(), (KTSequencerRange { 3, 20 }));
    EXPECT_TRUE (riff->getInfinity());
    EXPECT_EQ (riff->getInfinityTimes(), 4);
    EXPECT_EQ (riff->getQuantization(), noteLength1_32T);
    EXPECT_DOUBLE_EQ (riff->getShuffle(), 30.0);
    EXPECT_EQ (riff->getMotion(), motionPingPong);
    EXPECT_EQ (riff->getOctaveState(), 0);
    EXPECT_TRUE (riff->getSustain());
    EXPECT_TRUE (riff->getTie());

    // Not copied: the editor mode, the on switch, the selection and the root-notes pair.
    EXPECT_EQ (riff->getMode(), modePitch);
    EXPECT_TRUE (riff->isActive());
    EXPECT_FALSE (riff->isSelected());
    EXPECT_EQ (copied.getRootNotes(), 4);
    EXPECT_FALSE (copied.getRootNotesOn());
    // The index belongs to the riff's own place and not to its content: the source is 0, the
    // target stays 2.
    EXPECT_EQ (riff->getRiffIndex(), 2);

    // Changed after the copy without a notification of its own: the closing
    // notification reads the values for all steps when it is delivered.
    riff->setValuesForAll (34, 45, 56);

    // The dice in their order, the scale, then the riff's own setters in their order,
    // and last the closing notification's four passes.
    EXPECT_EQ (delivered(), (Events {
        "dice lockPitch 1", "dice lockDuration 1", "dice lockVolume 1", "dice lockDensity 1",
        "dice pitch 40..50", "dice duration 10..20", "dice volume 30..35", "dice density 2..3",
        "dice active 5", "dice densitySteps 6", "type 17", "key 9",
        "count 24", "range 3..20", "infinity 1", "times 4", "quantization 10", "shuffle 30",
        "motion 2", "octave 0", "sustain 1", "tie 1",
        "pattern", "pitchForAll 34", "volumeForAll 56", "durationForAll 45" }));
}

TEST_F (RiffTest, CopyFromOtherNeverHoldsTwoRiffLocks)
{
    // Two riffs copied into each other from two threads at once would deadlock if a
    // copy held both riffs' locks together (in opposite orders).
    KTSequencer other (playhead, nullptr, 1);
    // Gives the two riffs different contents at the start, so that the first copies have something
    // to change.
    other.setStepsCount (32);

    std::atomic<int> finished { 0 };
    constexpr int rounds = 300;

    // The increment stands after the loop, whose body is the copy alone, so each thread counts
    // itself finished once, after all its rounds. The other thread does the same with source and
    // target swapped.
    std::thread a ([&] { for (int i = 0; i < rounds; ++i) riff->copyFromOther (&other); ++finished; });
    std::thread b ([&] { for (int i = 0; i < rounds; ++i) other.copyFromOther (riff.get()); ++finished; });

    // Pumps messages while it waits, so the notices of several hundred copies are delivered along
    // the way. Joining straight away would hang the test for good if the copies deadlocked.
    const bool ended = zotune::test::pumpUntil ([&] { return finished.load() == 2; }, 20000);

    if (! ended)
    {
        ADD_FAILURE() << "copying two riffs into each other deadlocked";
        // Returning would destroy two std::thread objects that are still joinable, which calls
        // std::terminate. _Exit ends the process without running destructors, after the failure
        // has been recorded above.
        std::_Exit (1);   // the threads can never be joined
    }

    a.join();
    b.join();
    // Delivers what the copies left in the queue while both riffs still exist.
    zotune::test::drainMessages();
}

TEST_F (RiffTest, CopyFromItselfOrNothingChangesNothing)
{
    fillSteps ({ note (50) });
    riff->copyFromOther (riff.get());
    riff->copyFromOther (nullptr);
    EXPECT_EQ (pitches (0, 0), (std::vector<int> { 50 }));
    // Both calls must return before the closing notification, which would otherwise show up here
    // as a "pattern" event.
    EXPECT_TRUE (delivered().empty());
}

//==============================================================================
namespace
{
    /** A riff played block by block against a running host transport at 120 bpm,
        44.1 kHz: a sixteenth is 5512.5 samples. */
    class PlayingRiffTest : public ::testing::Test
    {
    protected:
        static constexpr int blockSize = 512;

        zotune::test::FakePlayHead host;
        KTPlayhead playhead;
        // Declared after the playhead because it is built with it and reads the transport from it.
        KTSequencer riff { playhead, nullptr, 0 };
        juce::int64 position = 0;

        // "at" counts samples from the start of the transport, not from the start of the block, so
        // events from different blocks can be compared directly.
        struct Event { bool on; int note; juce::int64 at; };

        /** Plays one block and returns its note events with their transport positions. */
        std::vector<Event> playBlock()
        {
            // The order matters: the host position is set first, the playhead then reads it, and
            // the riff renders from the playhead. Each block starts where the last one ended, so
            // the transport runs without a jump.
            host.set (position, 120.0, true);
            playhead.fillFromHost (&host, blockSize, 44100.0);

            juce::AudioBuffer<float> audio (1, blockSize);
            juce::MidiBuffer midi;
            riff.getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, 0, blockSize), midi);

            std::vector<Event> events;
            // Other MIDI messages are left out, so the tests see note-ons and note-offs only. The
            // sample position inside the block plus the block's start gives the transport
            // position.
            for (const auto m : midi)
                if (m.getMessage().isNoteOnOrOff())
                    events.push_back ({ m.getMessage().isNoteOn(), m.getMessage().getNoteNumber(), position + m.samplePosition });

            // After this call the block just played began at position - blockSize; the erase test
            // relies on that.
            position += blockSize;
            return events;
        }

        /** Plays until a note-on of this pitch has been sent. */
        bool playUntilNoteOn (int note, int maxBlocks = 200)
        {
            // Returns as soon as the note is found, but that block has been played in full and its
            // later events are dropped. An edit made afterwards therefore takes effect from the
            // next block. The default 200 blocks are 102400 samples, about 18 sixteenths, enough
            // for one pass through 16 steps.
            for (int i = 0; i < maxBlocks; ++i)
                for (auto& e : playBlock())
                    if (e.on && e.note == note)
                        return true;

            return false;
        }

        /** The notes of the next `count` note-ons (fewer when playback stops producing them). */
        std::vector<int> nextNoteOns (size_t count, int maxBlocks = 100)
        {
            std::vector<int> notes;

            // Stops at the block that brings the last wanted note, or after the given number of
            // blocks, so a riff that fell silent gives a short list and a failed comparison
            // instead of an endless loop. 100 blocks cover about 9 sixteenths.
            for (int i = 0; i < maxBlocks && notes.size() < count; ++i)
                for (auto& e : playBlock())
                    if (e.on && notes.size() < count)
                        notes.push_back (e.note);

            return notes;
        }

        void setNotes (int count, int duration)
        {
            auto all = riff.getSteps();
            for (int i = 0; i < count; ++i)
            {
                all[(size_t) i].initialized = true;
                // Step i plays note 60 + i, so a note number in the tests below names its step: 63
                // is step 3.
                all[(size_t) i].pitch = 60 + i;
                all[(size_t) i].duration = (uint8_t) duration;
            }
            riff.setAllSteps (all);
        }
    };
}

TEST_F (PlayingRiffTest, EraseEndsTheSoundingNoteAtTheNextSample)
{
    // A duration of 100 fills the whole step, so the first note is still sounding when the erase
    // comes and has no note-off of its own due yet.
    setNotes (16, 100);
    ASSERT_TRUE (playUntilNoteOn (60));

    riff.erase();
    const auto events = playBlock();

    ASSERT_FALSE (events.empty());
    EXPECT_FALSE (events.front().on);
    EXPECT_EQ (events.front().note, 60);
    // The note-off has to stand on the first sample of the block after the erase. Without it the
    // note would hang, since the step that would have ended it no longer exists.
    EXPECT_EQ (events.front().at, position - blockSize);
    zotune::test::drainMessages();
}

TEST_F (PlayingRiffTest, SustainSwitchedOnHoldsTheNotePastItsDuration)
{
    setNotes (1, 10);   // 551 samples long; steps 1.. are empty
    // The note begins at sample 0 and this returns after the first block, at sample 512, so
    // sustain is switched on before the note's own end at 551.
    ASSERT_TRUE (playUntilNoteOn (60));

    riff.setSustain (true);

    // These eight blocks cover samples 512 to 4607, past the short end at 551 but before the step
    // ends at about 5512. A note-off in between means that sustain came too late for the sounding
    // note.
    for (int i = 0; i < 8; ++i)   // past the note's own end, inside its step
        for (auto& e : playBlock())
            EXPECT_TRUE (e.on || e.at >= 5512) << "ended at " << e.at;

    zotune::test::drainMessages();
}

TEST_F (PlayingRiffTest, WideningThePingPongRangeAtItsEdgeKeepsTheDirection)
{
    setNotes (8, 50);
    riff.setRange ({ 0, 3 });
    riff.setMotion (motionPingPong);

    // Step 3 is the edge: while it plays, playback waits to repeat it before turning.
    ASSERT_TRUE (playUntilNoteOn (63));
    // Step 3 is no longer the edge, so the pending repeat and turn have to be dropped: 64 comes
    // next, where a kept repeat would give 63 and a kept turn 62.
    riff.setRangeEnd (7);

    EXPECT_EQ (nextNoteOns (3), (std::vector<int> { 64, 65, 66 }));
    zotune::test::drainMessages();
}

TEST_F (PlayingRiffTest, NarrowingThePingPongRangeStartAtItsEdgeKeepsGoingBackwards)
{
    setNotes (8, 50);
    riff.setRange ({ 4, 7 });
    riff.setMotion (motionPingPong);

    // Forward to 7, repeat, back to 4: step 4 is then the lower edge.
    ASSERT_TRUE (playUntilNoteOn (67));
    ASSERT_TRUE (playUntilNoteOn (64));
    // Widens the range at its lower end while step 4 is the edge, so playback goes on down to 63,
    // 62 and 61 instead of repeating 64 and turning up.
    riff.setRangeStart (1);

    EXPECT_EQ (nextNoteOns (3), (std::vector<int> { 63, 62, 61 }));
    zotune::test::drainMessages();
}

TEST_F (PlayingRiffTest, PingPongChosenWhilePlayingKeepsTheCurrentDirection)
{
    setNotes (8, 50);
    riff.setRange ({ 0, 7 });
    riff.setMotion (motionBackwards);

    // The direction has to come from the movement so far. A ping-pong that started upwards would
    // answer with 66 after this 65 instead of 64.
    ASSERT_TRUE (playUntilNoteOn (65));   // 67, 66, 65: moving down
    riff.setMotion (motionPingPong);

    EXPECT_EQ (nextNoteOns (2), (std::vector<int> { 64, 63 }));
    zotune::test::drainMessages();
}

namespace
{
    /** A loop range set whole while ping-pong repeats an edge step. */
    struct EdgeRangeCase
    {
        const char* what;
        KTSequencerRange range;
        // The notes are awaited in this order, one after the other. Two entries, such as 67 and
        // then 64, lead playback over the upper edge and down to the lower one.
        std::vector<int> playUntil;      // note-ons played through until the edge step sounds
        KTSequencerRange newRange;
        std::vector<int> expectedNext;
    };

    // Adds a parameter to the playing fixture, so each edge case runs as a test of its own with a
    // fresh riff and a transport at 0.
    class PingPongSetRangeTest : public PlayingRiffTest,
                                 public ::testing::WithParamInterface<EdgeRangeCase> {};
}

TEST_P (PingPongSetRangeTest, RangeMovedAtTheEdgeKeepsTheDirection)
{
    const auto& c = GetParam();
    // Twelve notes, since the widest new range goes up to step 11.
    setNotes (12, 50);
    riff.setRange (c.range);
    riff.setMotion (motionPingPong);

    for (auto note : c.playUntil)
        ASSERT_TRUE (playUntilNoteOn (note)) << c.what;

    // Sets both ends in one call, unlike the tests above that move a single end, and must keep the
    // direction just the same.
    riff.setRange (c.newRange);

    EXPECT_EQ (nextNoteOns (c.expectedNext.size()), c.expectedNext) << c.what;
    zotune::test::drainMessages();
}

// In the third case both ends move while step 7 waits at the upper edge. Playback is heading up
// and the new end of 11 leaves room, so 68 to 70 follow, and the lowered start has no say until
// playback comes back down.
INSTANTIATE_TEST_SUITE_P (RangeChanges, PingPongSetRangeTest, ::testing::Values (
    EdgeRangeCase { "end widened at the upper edge",                  { 0, 3 }, { 63 },     { 0, 7 }, { 64, 65, 66 } },
    EdgeRangeCase { "start lowered at the lower edge",                { 4, 7 }, { 67, 64 }, { 1, 7 }, { 63, 62, 61 } },
    EdgeRangeCase { "both ends moved at the upper edge: the end rules", { 4, 7 }, { 67 },   { 2, 11 }, { 68, 69, 70 } }));
