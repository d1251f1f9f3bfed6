/*
 * Checks the random generator of a riff by rolling many times and testing properties of the
 * result, such as ranges, counts, locks and scale membership, instead of fixed notes.
 * GeneratorTest gives the dice a counted seed source, so the rolls differ from each other but a
 * failing run can be repeated. Each test writes settings into the dice and scale, calls
 * randomizeAll and reads the steps directly. Listener callbacks come later through the message
 * queue, so their recorders are read only after drainMessages. The first tests need no roll and
 * cover the draw functions, the limits of the setters and their notifications.
 */
#include "KTSequencer.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // Writes each callback as its name and value in order of arrival, so one comparison covers
    // which events came, how often and in which sequence. Flags come out as 0 or 1.
    struct DiceRecorder : KTDice::Listener
    {
        std::vector<std::string> events;
        static std::string r (const juce::Range<int>& x) { return std::to_string (x.getStart()) + ".." + std::to_string (x.getEnd()); }

        void lockPitchChanged (bool on) override                 { events.push_back ("lockPitch " + std::to_string (on)); }
        void lockDurationChanged (bool on) override              { events.push_back ("lockDuration " + std::to_string (on)); }
        void lockVolumeChanged (bool on) override                { events.push_back ("lockVolume " + std::to_string (on)); }
        void lockDensityChanged (bool on) override               { events.push_back ("lockDensity " + std::to_string (on)); }
        void pitchChanged (const juce::Range<int>& x) override    { events.push_back ("pitch " + r (x)); }
        void durationChanged (const juce::Range<int>& x) override { events.push_back ("duration " + r (x)); }
        void volumeChanged (const juce::Range<int>& x) override   { events.push_back ("volume " + r (x)); }
        void densityChanged (const juce::Range<int>& x) override  { events.push_back ("density " + r (x)); }
        void activeNotesChanged (uint8_t c) override             { events.push_back ("active " + std::to_string (c)); }
        void rootNotesChanged (uint8_t c) override               { events.push_back ("roots " + std::to_string (c)); }
        void rootNotesOnChanged (bool on) override               { events.push_back ("rootsOn " + std::to_string (on)); }
        void densityStepsChanged (uint8_t c) override            { events.push_back ("densitySteps " + std::to_string (c)); }
    };

    // Counts notifications instead of noting that one came, so merged or doubled ones would be
    // found.
    struct PatternCounter : KTSequencer::Listener
    {
        int patterns = 0;
        void patternUpdated() override   { ++patterns; }
    };

    using Range = juce::Range<int>;

    /** A riff whose rolls draw from a known sequence of seeds. */
    class GeneratorTest : public ::testing::Test
    {
    protected:
        const zotune::test::ScopedUserScales keptUserScales;
        // The playhead is handed to the riff and therefore declared before it, so that it is
        // destroyed after it.
        KTPlayhead playhead;
        KTSequencer riff { playhead, nullptr, 0 };
        juce::int64 nextSeed = 1;

        void SetUp() override
        {
            // Gives the seeds 7919, 15838, 23757 and so on. The fixture is new for each test, so
            // each test starts from the same first seed whatever ran before it.
            riff.getDice().setSeedSource ([this] { return nextSeed++ * 7919; });
        }

        void TearDown() override
        {
            // Delivers what the rolls have queued while the riff, a member of the fixture, is
            // still alive.
            zotune::test::drainMessages();
        }

        KTDice& dice()   { return riff.getDice(); }

        // Looks at the first n steps, whatever the steps count of the riff is, so the caller has
        // to pass the range it means.
        int countIf (int n, std::function<bool (const KTStep&)> pred) const
        {
            int count = 0;
            for (int i = 0; i < n; ++i)
                count += pred (riff.getStep (i)) ? 1 : 0;
            return count;
        }

        // Empty steps never count, whatever pitch they hold. With activeOnly false, muted notes
        // count too, and comparing both results shows whether a muted note landed on a root.
        int roots (int n, bool activeOnly) const
        {
            return countIf (n, [&] (const KTStep& s)
            {
                return s.initialized && (s.active || ! activeOnly) && riff.getScale().isRoot (s.pitch);
            });
        }
    };

    constexpr int manyRolls = 300;
}

//==============================================================================
TEST (DiceDraw, NeverAssertsAndStaysInsideItsBounds)
{
    juce::Random random (42);

    // With nothing to choose from, a count of zero or below gives 0 instead of reaching the random
    // generator with an invalid limit.
    EXPECT_EQ (KTDice::draw (random, 0), 0);
    EXPECT_EQ (KTDice::draw (random, -5), 0);
    // An upper end below the lower one gives the lower end, whether it is one below or far below.
    EXPECT_EQ (KTDice::drawIn (random, 9, 8), 9);
    EXPECT_EQ (KTDice::drawIn (random, 9, 3), 9);

    for (int i = 0; i < 1000; ++i)
    {
        // Both ends belong to the range here, so 3, 4 and 5 may come, while draw stays below its
        // limit.
        const int v = KTDice::drawIn (random, 3, 5);
        EXPECT_TRUE (v >= 3 && v <= 5);
        EXPECT_LT (KTDice::draw (random, 3), 3);
    }
}

TEST (DiceSettings, SettersKeepRangesAndCountsInsideTheirLimits)
{
    KTPlayhead playhead;
    KTSequencer riff (playhead, nullptr, 0);
    auto& dice = riff.getDice();

    struct Case { const char* what; std::function<void()> set; std::function<Range()> get; Range expected; };

    // Each end is limited on its own, so 100..300 becomes 100..127. A range wholly outside
    // collapses onto the nearest limit: 200..300 becomes 127..127 and density 9..12 becomes 8..8.
    const Case cases[] = {
        { "pitch above 127",     [&] { dice.setPitch ({ 100, 300 }); },   [&] { return dice.getPitch(); },    { 100, 127 } },
        { "pitch below 0",       [&] { dice.setPitch ({ -20, 10 }); },    [&] { return dice.getPitch(); },    { 0, 10 } },
        { "pitch all above",     [&] { dice.setPitch ({ 200, 300 }); },   [&] { return dice.getPitch(); },    { 127, 127 } },
        { "duration 0..150",     [&] { dice.setDuration ({ 0, 150 }); },  [&] { return dice.getDuration(); }, { 1, 100 } },
        { "velocity -5..101",    [&] { dice.setVolume ({ -5, 101 }); },   [&] { return dice.getVolume(); },   { 0, 100 } },
        { "density 0..9",        [&] { dice.setDensity ({ 0, 9 }); },     [&] { return dice.getDensity(); },  { 1, 8 } },
        { "density 9..12",       [&] { dice.setDensity ({ 9, 12 }); },    [&] { return dice.getDensity(); },  { 8, 8 } },
    };

    for (auto& c : cases)
    {
        c.set();
        EXPECT_EQ (c.get(), c.expected) << c.what;
    }

    // The counts stop at 64, and 65 tests the first value beyond it.
    dice.setActiveNotes (200);
    dice.setDensitySteps (99);
    dice.setRootNotes (65);
    EXPECT_EQ (dice.getActiveNotes(), 64);
    EXPECT_EQ (dice.getDensitySteps(), 64);
    EXPECT_EQ (dice.getRootNotes(), 64);
}

TEST (DiceSettings, ChangesNotifyOnceWithTheValueAtDelivery)
{
    KTPlayhead playhead;
    KTSequencer riff (playhead, nullptr, 0);
    auto& dice = riff.getDice();
    DiceRecorder recorder;
    dice.addListener (&recorder);

    // These two calls set the values the dice already has, so they must leave no event.
    dice.setPitch ({ 60, 72 });          // unchanged
    dice.setLockPitch (false);           // unchanged
    dice.setPitch ({ 50, 70 });
    dice.setPitch ({ 51, 70 });          // both report the later value
    dice.setLockDensity (true);
    dice.setRootNotesOn (true);
    dice.setRootNotes (3);
    dice.setDensity ({ 2, 5 });
    dice.setDuration ({ 10, 90 });
    dice.setVolume ({ 20, 30 });
    dice.setActiveNotes (9);
    dice.setDensitySteps (5);
    dice.setLockDuration (true);
    dice.setLockVolume (true);
    zotune::test::drainMessages();

    // Fourteen calls give twelve events, in the order of the calls. The pitch was set to 50..70
    // and then to 51..70, and both events carry 51..70, as the value is read when the message is
    // delivered.
    EXPECT_EQ (recorder.events, (std::vector<std::string> {
        "pitch 51..70", "pitch 51..70", "lockDensity 1", "rootsOn 1", "roots 3", "density 2..5",
        "duration 10..90", "volume 20..30", "active 9", "densitySteps 5", "lockDuration 1", "lockVolume 1" }));

    // The recorder is declared after the riff and so destroyed before it; the dice must not keep a
    // pointer to it.
    dice.removeListener (&recorder);
}

//==============================================================================
TEST_F (GeneratorTest, DefaultsFillEveryStepOnTheScaleWithRootsOnlyFromTheRootList)
{
    PatternCounter counter;
    riff.addListener (&counter);
    DiceRecorder diceEvents;
    dice().addListener (&diceEvents);

    for (int roll = 0; roll < manyRolls; ++roll)
    {
        riff.randomizeAll();

        // With the default settings no step is left empty or muted.
        EXPECT_EQ (countIf (16, [] (const KTStep& s) { return s.initialized && s.active; }), 16);

        int rootCount = 0;

        for (int i = 0; i < 16; ++i)
        {
            const auto& s = riff.getStep (i);
            EXPECT_TRUE (s.pitch >= 60 && s.pitch <= 72);
            EXPECT_TRUE (riff.getScale().contains (s.pitch)) << s.pitch;
            EXPECT_TRUE (s.duration >= 50 && s.duration <= 100);
            EXPECT_TRUE (s.volume >= 60 && s.volume <= 100);
            EXPECT_TRUE (s.density >= 1 && s.density <= 8);
            rootCount += riff.getScale().isRoot (s.pitch) ? 1 : 0;
        }

        // Without a chosen root count, the number of roots is drawn below half the notes to switch
        // on: 16 / 2 = 8 gives 0 to 7. More roots would mean that an ordinary note had landed on a
        // root.
        EXPECT_LE (rootCount, 7);
    }

    zotune::test::drainMessages();
    // One notification for each roll, not one for each step, and none merged although they all
    // waited in the queue together.
    EXPECT_EQ (counter.patterns, manyRolls);
    EXPECT_TRUE (diceEvents.events.empty());   // the generator calls no dice setter

    riff.removeListener (&counter);
    dice().removeListener (&diceEvents);
}

TEST_F (GeneratorTest, PropertiesHoldOverManyRollsForEachSetting)
{
    struct Case
    {
        const char* what;
        int stepsCount, activeNotes, scaleType, key;
        Range pitch;
        bool rootsOn;
        int rootNotes;
        int expectedActive;
        // Equal limits stand for a chosen root count, different ones for a random count.
        int minRoots, maxRoots;   // roots among all notes of the rolled steps
    };

    // Four active notes draw a root count below 4 / 2 = 2, so 0 or 1, and one active note draws
    // below 0, which gives 0. Nine wanted roots are cut to the 3 active notes. The range 61..71
    // lies between two Cs, so C Major has no root there and the wanted 4 become 0.
    const Case cases[] = {
        { "four of sixteen",        16, 4,  4, 0,  { 60, 72 },  false, 0, 4,  0, 1 },
        { "two roots of eight",     16, 8,  3, 0,  { 60, 72 },  true,  2, 8,  2, 2 },
        { "roots wanted beyond",    16, 3,  3, 0,  { 60, 72 },  true,  9, 3,  3, 3 },
        { "no root in range",       16, 8,  3, 0,  { 61, 71 },  true,  4, 8,  0, 0 },
        { "E Dorian, 64 steps",     64, 40, 5, 4,  { 30, 90 },  true,  5, 40, 5, 5 },
        { "one step",               1,  1,  4, 0,  { 60, 72 },  false, 0, 1,  0, 0 },
        { "none active",            16, 0,  4, 0,  { 60, 72 },  false, 0, 0,  0, 0 },
    };

    for (auto& c : cases)
    {
        // The riff is shared by all cases, so each case writes every setting it depends on and
        // inherits none from the one before.
        riff.setStepsCount ((uint8_t) c.stepsCount);
        dice().setActiveNotes ((uint8_t) c.activeNotes);
        dice().setPitch (c.pitch);
        dice().setRootNotesOn (c.rootsOn);
        dice().setRootNotes ((uint8_t) c.rootNotes);
        riff.getScale().setType ((uint16_t) c.scaleType, false);
        riff.getScale().setKey ((uint8_t) c.key);

        for (int roll = 0; roll < manyRolls; ++roll)
        {
            riff.randomizeAll();
            const int n = c.stepsCount;

            EXPECT_EQ (countIf (n, [] (const KTStep& s) { return s.initialized && s.active; }), c.expectedActive) << c.what;
            // Steps beyond the active notes still get a pitch and are only muted, so the number of
            // notes equals the number of steps even with no active notes.
            EXPECT_EQ (countIf (n, [] (const KTStep& s) { return s.initialized; }), n) << c.what;

            for (int i = 0; i < n; ++i)
            {
                const auto p = riff.getStep (i).pitch;
                EXPECT_TRUE (p >= c.pitch.getStart() && p <= c.pitch.getEnd()) << c.what << " " << p;
                EXPECT_TRUE (riff.getScale().contains (p)) << c.what << " " << p;
            }

            const int r = roots (n, false);
            EXPECT_TRUE (r >= c.minRoots && r <= c.maxRoots) << c.what << ": " << r;
            // Equal counts with and without the muted notes mean that none of the muted ones is a
            // root.
            EXPECT_EQ (r, roots (n, true)) << c.what << ": a muted note is never a root";
        }
    }
}

TEST_F (GeneratorTest, RandomRootCountVariesBelowHalfTheNotesToSwitchOn)
{
    riff.getScale().setType (3, false);
    dice().setActiveNotes (12);
    std::set<int> seen;

    for (int roll = 0; roll < manyRolls; ++roll)
    {
        riff.randomizeAll();
        const int r = roots (16, true);
        // 12 / 2 = 6, and a draw below 6 gives at most 5.
        EXPECT_LE (r, 5);   // a draw of 12 / 2
        seen.insert (r);
    }

    // Every count from 0 to 5 must turn up within the rolls. The seeds are fixed, so this does not
    // pass on one run and fail on another.
    EXPECT_EQ (seen, (std::set<int> { 0, 1, 2, 3, 4, 5 }));
}

TEST_F (GeneratorTest, PitchLockedStepsAreKeptAndCountTowardTheActiveNotes)
{
    auto all = riff.getSteps();
    // Step 1 is an active note that is no root, step 5 a muted root and step 9 an active root.
    // They cover the ways a kept note can enter the two counts.
    for (int i : { 1, 5, 9 })
    {
        all[(size_t) i].initialized = true;
        // 36 and 48 are roots of C outside the dice range; the muted root at 5 is no
        // kept active root, so it does not lower the roots still to draw.
        all[(size_t) i].pitch = i == 9 ? 36 : (i == 5 ? 48 : 61);
        all[(size_t) i].active = i != 5;
        all[(size_t) i].lockPitch = true;
    }
    all[12].lockPitch = true;                        // locked, no note: stays empty
    // These steps lock one field each and may get a new pitch. Duration 7 and volume 3 lie outside
    // the default ranges of 50..100 and 60..100, so a roll could not produce them by chance.
    all[3].lockDuration = true;
    all[3].duration = 7;
    all[4].lockVolume = true;
    all[4].volume = 3;
    all[6].lockDensity = true;
    all[6].density = 6;
    riff.setAllSteps (all);

    // Steps 1 and 9 are kept and active, so six more notes are switched on to reach 8.
    dice().setActiveNotes (8);
    dice().setRootNotesOn (true);
    dice().setRootNotes (3);   // one kept active root already: two more are drawn
    // With no steps to raise, each density that is not locked goes to the start of its range,
    // which is 1. Step 7 below shows this beside the locked step 6.
    dice().setDensitySteps (0);

    for (int roll = 0; roll < manyRolls; ++roll)
    {
        riff.randomizeAll();

        for (int i : { 1, 5, 9, 12 })
        {
            EXPECT_EQ (riff.getStep (i).initialized, all[(size_t) i].initialized);
            EXPECT_EQ (riff.getStep (i).active, all[(size_t) i].active);
            EXPECT_EQ (riff.getStep (i).pitch, all[(size_t) i].pitch);
        }

        EXPECT_EQ (countIf (16, [] (const KTStep& s) { return s.initialized && s.active; }), 8);
        // The kept root at step 9 and two drawn ones. The muted root at step 5 is left out by
        // activeOnly.
        EXPECT_EQ (roots (16, true), 3);
        EXPECT_EQ (riff.getStep (3).duration, 7);
        EXPECT_EQ (riff.getStep (4).volume, 3);
        EXPECT_EQ (riff.getStep (6).density, 6);
        EXPECT_EQ (riff.getStep (7).density, 1);
    }
}

TEST_F (GeneratorTest, MoreKeptNotesThanActiveNotesSwitchNothingElseOn)
{
    // Five kept active notes against two wanted: the count still to switch on is
    // negative, not a wrapped-around large number.
    auto all = riff.getSteps();
    for (int i = 0; i < 5; ++i)
    {
        all[(size_t) i].initialized = true;
        all[(size_t) i].pitch = 62;
        all[(size_t) i].lockPitch = true;
    }
    riff.setAllSteps (all);
    // Two wanted less five kept is -3 still to switch on.
    dice().setActiveNotes (2);

    // Both ways of choosing the root count have to cope with the negative number.
    for (bool rootsOn : { false, true })
    {
        dice().setRootNotesOn (rootsOn);

        for (int roll = 0; roll < 50; ++roll)
        {
            riff.randomizeAll();
            EXPECT_EQ (countIf (16, [] (const KTStep& s) { return s.sounds(); }), 5) << rootsOn;
            // The eleven other steps still get notes, but muted ones.
            EXPECT_EQ (countIf (16, [] (const KTStep& s) { return s.initialized; }), 16) << rootsOn;
        }
    }
}

TEST_F (GeneratorTest, WholeRiffLocksKeepTheirField)
{
    // The reference comes from a roll with default settings, so all 16 of its steps are active.
    riff.randomizeAll();
    const auto before = riff.getSteps();

    struct Case { const char* what; std::function<void (bool)> lock; std::function<bool (const KTStep&, const KTStep&)> same; };

    // The pitch lock covers the presence of a note and its active flag as well as its pitch; the
    // other locks cover one field each.
    const Case cases[] = {
        { "pitch",    [this] (bool on) { dice().setLockPitch (on); },
                      [] (const KTStep& a, const KTStep& b) { return a.initialized == b.initialized && a.active == b.active && a.pitch == b.pitch; } },
        { "duration", [this] (bool on) { dice().setLockDuration (on); },
                      [] (const KTStep& a, const KTStep& b) { return a.duration == b.duration; } },
        { "velocity", [this] (bool on) { dice().setLockVolume (on); },
                      [] (const KTStep& a, const KTStep& b) { return a.volume == b.volume; } },
        { "density",  [this] (bool on) { dice().setLockDensity (on); },
                      [] (const KTStep& a, const KTStep& b) { return a.density == b.density; } },
    };

    // Fewer active notes than in the reference, so each later roll has to mute steps unless the
    // pitch lock holds their flags.
    dice().setActiveNotes (7);

    for (auto& c : cases)
    {
        riff.setAllSteps (before);
        c.lock (true);
        // Without this, a lock that froze the whole step would pass the check of its own field.
        bool othersChanged = false;

        for (int roll = 0; roll < 20; ++roll)
        {
            riff.randomizeAll();

            for (int i = 0; i < 16; ++i)
            {
                EXPECT_TRUE (c.same (riff.getStep (i), before[(size_t) i])) << c.what;
                othersChanged = othersChanged || riff.getStep (i) != before[(size_t) i];
            }
        }

        EXPECT_TRUE (othersChanged) << c.what << ": the other fields are still rolled";
        // Released again, so that only one lock is on in each case.
        c.lock (false);
    }
}

TEST_F (GeneratorTest, DensityIsSpreadOverTheAskedNumberOfSteps)
{
    // Raised steps get a density in raisedLo..raisedHi, the others restValue.
    struct Case { const char* what; int spread; Range range; int expectedRaised; int raisedLo, raisedHi, restValue; };

    // A raised step gets at least one more than the start of the range: 1..8 gives 2 to 8, and
    // 4..4 gives 5. From 8..8 it would be 9, which is held at 8 and cannot be told from the rest,
    // so none count as raised. Asking for 40 steps raises the 16 there are.
    const Case cases[] = {
        { "three over 1..8",    3,  { 1, 8 }, 3,  2, 8, 1 },
        { "two over 4..4",      2,  { 4, 4 }, 2,  5, 5, 4 },
        { "two over 8..8",      2,  { 8, 8 }, 0,  8, 8, 8 },   // never above 8
        { "none: the start",    0,  { 3, 6 }, 0,  3, 3, 3 },
        { "all sixteen",        16, { 2, 5 }, 16, 3, 5, 2 },
        { "more than steps",    40, { 1, 2 }, 16, 2, 2, 1 },
    };

    for (auto& c : cases)
    {
        dice().setDensitySteps ((uint8_t) c.spread);
        dice().setDensity (c.range);

        for (int roll = 0; roll < manyRolls; ++roll)
        {
            riff.randomizeAll();
            int raised = 0;

            for (int i = 0; i < 16; ++i)
            {
                const int d = riff.getStep (i).density;

                // A step counts as raised when it differs from the resting density, so the count
                // works without knowing which steps were picked.
                if (d != c.restValue)
                {
                    ++raised;
                    EXPECT_TRUE (d >= c.raisedLo && d <= c.raisedHi) << c.what << " " << d;
                }
            }

            EXPECT_EQ (raised, c.expectedRaised) << c.what;
        }
    }

    // One step: densities stay as they are.
    auto all = riff.getSteps();
    // The dice range is still 1..2 from the last case, so a density of 7 after the roll can only
    // be the old one.
    for (auto& s : all)
        s.density = 7;
    riff.setAllSteps (all);
    dice().setDensitySteps (1);
    riff.randomizeAll();
    EXPECT_EQ (countIf (16, [] (const KTStep& s) { return s.density == 7; }), 16);
}

TEST_F (GeneratorTest, StepsFromTheStepsCountOnAreNeverTouched)
{
    auto all = riff.getSteps();
    // Fills all steps, also those beyond the steps count, with values a default roll cannot give
    // for duration and volume. Each pitch differs, so a step moved to another place would show
    // too.
    for (int i = 0; i < KTGlobal::maxSteps; ++i)
    {
        all[(size_t) i].pitch = 20 + i;
        all[(size_t) i].duration = 3;
        all[(size_t) i].volume = 4;
        all[(size_t) i].density = 5;
    }
    riff.setAllSteps (all);
    riff.setStepsCount (10);
    dice().setActiveNotes (10);

    for (int roll = 0; roll < 50; ++roll)
    {
        riff.randomizeAll();

        // The comparison starts at step 10, the first one outside the riff, and covers the whole
        // step.
        for (int i = 10; i < KTGlobal::maxSteps; ++i)
            EXPECT_EQ (riff.getStep (i), all[(size_t) i]) << i;
    }
}

TEST_F (GeneratorTest, DegenerateScalesAndRangesStillEnd)
{
    // One scale without notes and one whose 14 lies outside the twelve pitch classes, so that only
    // the 0 can be matched.
    const auto emptyId = KTUserScales::addUserScale ("empty", {}, 0);
    const auto oddId = KTUserScales::addUserScale ("zero and fourteen", { 0, 14 }, 0);

    struct Case { const char* what; int type; Range pitch; std::function<bool (int)> pitchOk; };

    // When no pitch in the range fits the scale, the range wins: 61..61 in C Major still gives 61.
    // When one fits, only that one is used, so 60..61 gives 60. In 72..72 the only pitch is a
    // root, so ordinary notes have to take it as well.
    const Case cases[] = {
        { "no pitch class",     emptyId, { 60, 72 }, [] (int p) { return p >= 60 && p <= 72; } },
        { "one class",          oddId, { 50, 90 }, [] (int p) { return p % 12 == 0; } },
        { "61..61 in C Major",  3, { 61, 61 }, [] (int p) { return p == 61; } },
        { "60..61 in C Major",  3, { 60, 61 }, [] (int p) { return p == 60; } },
        { "one pitch, a root",  3, { 72, 72 }, [] (int p) { return p == 72; } },
        { "whole MIDI range",   1, { 0, 127 }, [] (int p) { return p >= 0 && p <= 127; } },
    };

    dice().setActiveNotes (10);

    for (auto& c : cases)
    {
        riff.getScale().setType ((uint16_t) c.type, false);
        dice().setPitch (c.pitch);

        for (bool rootsOn : { false, true })
        {
            dice().setRootNotesOn (rootsOn);

            for (int roll = 0; roll < 50; ++roll)
            {
                riff.randomizeAll();
                // The number of sounding notes is kept even where roots or fitting pitches are
                // lacking.
                EXPECT_EQ (countIf (16, [] (const KTStep& s) { return s.sounds(); }), 10) << c.what;

                for (int i = 0; i < 16; ++i)
                    EXPECT_TRUE (c.pitchOk (riff.getStep (i).pitch)) << c.what << " " << riff.getStep (i).pitch;
            }
        }
    }
}

TEST_F (GeneratorTest, EachRollTakesAFreshSeed)
{
    // A random root count is drawn from a second source seeded for the roll; a chosen
    // root count needs only the roll's own source.
    struct Case { bool rootsOn; size_t seedsPerRoll; };

    for (auto c : { Case { false, 2 }, Case { true, 1 } })
    {
        dice().setRootNotesOn (c.rootsOn);
        std::vector<juce::int64> seeds;
        // Records each seed as it is handed out: 100, 101 and so on. The next value comes from the
        // size of the list, so clearing the list starts the sequence again.
        dice().setSeedSource ([&seeds] { seeds.push_back ((juce::int64) seeds.size() + 100); return seeds.back(); });

        riff.randomizeAll();
        const auto first = riff.getSteps();
        EXPECT_EQ (seeds.size(), c.seedsPerRoll) << c.rootsOn;

        riff.randomizeAll();
        EXPECT_EQ (seeds.size(), 2 * c.seedsPerRoll) << c.rootsOn;
        // The second roll goes on with new seeds and so must not repeat the first.
        EXPECT_NE (riff.getSteps(), first) << c.rootsOn;

        // The same seeds give the same roll.
        seeds.clear();
        // Starts again at seed 100 although the steps now hold the second roll, so the result
        // depends on the seeds and not on the notes that were there.
        riff.randomizeAll();
        EXPECT_EQ (riff.getSteps(), first) << c.rootsOn;

        // The source refers to the local list, which ends with this pass of the loop, so it is
        // taken out of the dice first.
        dice().setSeedSource ({});
    }
}
