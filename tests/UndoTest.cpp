/*
 * These tests drive the undo store through real edits on a manager's riffs and check what comes
 * back. An edit runs between startUndoableAction, which fixes the state to return to, and
 * endUndoableAction, and undo then restores that state. The cases cover the depth of the store,
 * undo during an open action, hidden steps, values that depend on each other, clearing, the
 * standalone tempo and listener calls. Notifications can arrive through the message queue, so the
 * tests that count them drain it before they look.
 */
#include "KTManager.h"
#include "KTStandalonePlayhead.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

using zotune::test::drainMessages;

namespace
{
    // Member order matters: the manager is built from the processor and the playhead, and undo is
    // a reference into the manager, so each must follow what it uses. Destruction runs the other
    // way round.
    struct UndoFixture : public ::testing::Test
    {
        zotune::test::TestProcessor processor;
        KTPlayhead playhead;
        KTManager manager { processor, playhead };
        KTUndoManager& undo = manager.getUndoManager();

        // Runs before the members are destroyed, so messages still queued are handled while the
        // manager exists.
        void TearDown() override    { drainMessages(); }

        // Makes one undo step out of whatever the callable does, however many setters or riffs it
        // touches. The callable must not throw or the action stays open.
        template <typename Edit>
        void undoableEdit (Edit&& edit)
        {
            undo.startUndoableAction();
            edit();
            undo.endUndoableAction();
        }

        static KTStep note (int pitch)
        {
            KTStep s;
            s.initialized = true;
            s.pitch = pitch;
            return s;
        }
    };

    /** Everything a snapshot covers, read back through the riff's accessors. */
    struct RiffView
    {
        std::array<KTStep, KTGlobal::maxSteps> steps;
        KTSequencerRange range;
        int quantization, stepsCount, motion, infinityTimes, activeNotes, rootNotes, densitySteps, scaleType, scaleKey;
        double shuffle;
        bool tie, sustain, infinity, active, rootNotesOn, lockPitch, lockDuration, lockVolume, lockDensity;
        juce::Range<int> pitch, duration, volume, density;

        // Holds the riff's lock for the whole read, so that the steps, dice and scale values all
        // belong to the same moment.
        explicit RiffView (KTSequencer& r)
        {
            const juce::ScopedLock lock (r.getLock());
            auto& d = r.getDice();
            steps = r.getSteps(); range = r.getRange(); quantization = r.getQuantization();
            stepsCount = r.getStepsCount(); motion = r.getMotion(); infinityTimes = r.getInfinityTimes();
            activeNotes = d.getActiveNotes(); rootNotes = d.getRootNotes(); densitySteps = d.getDensitySteps();
            scaleType = r.getScale().getType(); scaleKey = r.getScale().getKey(); shuffle = r.getShuffle();
            tie = r.getTie(); sustain = r.getSustain(); infinity = r.getInfinity(); active = r.isActive();
            rootNotesOn = d.getRootNotesOn(); lockPitch = d.getLockPitch(); lockDuration = d.getLockDuration();
            lockVolume = d.getLockVolume(); lockDensity = d.getLockDensity();
            pitch = d.getPitch(); duration = d.getDuration(); volume = d.getVolume(); density = d.getDensity();
        }

        // A field added to the view needs a line in the constructor and one here, or
        // EverySnapshotFieldComesBack passes without checking it. Shuffle is compared exactly, as
        // a restore should return the stored value and not a recalculated one.
        bool operator== (const RiffView& o) const
        {
            return steps == o.steps && range == o.range && quantization == o.quantization
                && stepsCount == o.stepsCount && motion == o.motion && infinityTimes == o.infinityTimes
                && activeNotes == o.activeNotes && rootNotes == o.rootNotes && densitySteps == o.densitySteps
                && scaleType == o.scaleType && scaleKey == o.scaleKey && shuffle == o.shuffle
                && tie == o.tie && sustain == o.sustain && infinity == o.infinity && active == o.active
                && rootNotesOn == o.rootNotesOn && lockPitch == o.lockPitch && lockDuration == o.lockDuration
                && lockVolume == o.lockVolume && lockDensity == o.lockDensity
                && pitch == o.pitch && duration == o.duration && volume == o.volume && density == o.density;
        }
    };
}

TEST_F (UndoFixture, RingKeepsFortyStepsNewestFirst)
{
    auto& riff0 = manager.getRiff (0);
    auto& riff3 = manager.getRiff (3);

    // One edit more than the ring holds. Edit 1 leaves shuffle 1 and pitch 41, edit 41 leaves
    // shuffle 41 and pitch 81; changing two riffs shows that a single undo step covers both.
    for (int edit = 1; edit <= 41; ++edit)
        undoableEdit ([&]
        {
            riff0.setShuffle (edit, true);
            riff3.setStep (0, note (40 + edit));
        });

    // Undo u restores the state before edit 42 - u: shuffle 41 - u on riff 0 and the
    // note written by edit 41 - u on riff 3.
    for (int u = 1; u <= 40; ++u)
    {
        ASSERT_TRUE (undo.canUndo());
        undo.undo();
        EXPECT_EQ (riff0.getShuffle(), 41 - u) << "undo " << u;
        EXPECT_EQ (riff3.getStep (0).pitch, 40 + 41 - u) << "undo " << u;
    }

    // The state before edit 1 fell out of the ring.
    EXPECT_FALSE (undo.canUndo());
    // An undo with nothing stored must change nothing, so the values of edit 1 stay.
    undo.undo();
    EXPECT_EQ (riff0.getShuffle(), 1.0);
    EXPECT_EQ (riff3.getStep (0).pitch, 41);
}

TEST_F (UndoFixture, UndoDuringAnOpenActionRestoresTheStateBeforeIt)
{
    auto& riff = manager.getRiff (1);

    undo.startUndoableAction();
    riff.setShuffle (30.0, true);
    undo.startUndoableAction();          // a nested handler must not retake the snapshot
    riff.setShuffle (60.0, true);
    // No endUndoableAction came first, so undo itself has to close the action. Shuffle went 0, 30,
    // 60; a snapshot retaken by the second start would bring back 30 instead of 0.
    undo.undo();

    EXPECT_EQ (riff.getShuffle(), 0.0);
    EXPECT_FALSE (undo.isActionOpen());
    EXPECT_FALSE (undo.canUndo());

    undo.undo();
    EXPECT_EQ (riff.getShuffle(), 0.0);
}

TEST_F (UndoFixture, EditUndoEditUndoRestoresTheStateBeforeEachEdit)
{
    auto& riff = manager.getRiff (2);

    undoableEdit ([&] { riff.setMotion (motionPingPong); });
    undo.undo();
    EXPECT_EQ (riff.getMotion(), motionForward);

    // This edit follows an undo, so its snapshot must hold the forward motion, not the undone
    // ping-pong. Each undo uses up its own entry, which leaves the store empty at the end.
    undoableEdit ([&] { riff.setMotion (motionBackwards); });
    undo.undo();
    EXPECT_EQ (riff.getMotion(), motionForward);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (UndoFixture, UndoBringsBackStepsBeyondASmallerStepsCount)
{
    auto& riff = manager.getRiff (0);

    for (uint8_t i = 0; i < 16; ++i)
        riff.setStep (i, note (48 + i));

    // A copy of the full step array, which later edits to the riff can't change.
    const auto before = riff.getSteps();

    undoableEdit ([&] { riff.setStepsCount (8); });
    undoableEdit ([&] { riff.erase(); });

    // Takes back only the erase: the count stays at 8, yet steps 8 to 15 must return too. A
    // snapshot limited to the current steps count would lose them.
    undo.undo();
    EXPECT_EQ (riff.getStepsCount(), 8);
    EXPECT_EQ (riff.getSteps(), before);

    undo.undo();
    EXPECT_EQ (riff.getStepsCount(), 16);
    EXPECT_EQ (riff.getSteps(), before);

    for (int i = 8; i < 16; ++i)
        EXPECT_EQ (riff.getStep (i).pitch, 48 + i) << "step " << i;
}

TEST_F (UndoFixture, UndoOfAKeyChangeRestoresNotesAndKeyExactly)
{
    auto& riff = manager.getRiff (0);
    riff.setStep (0, note (60));
    riff.setStep (1, note (63));

    // Going from key 0 to key 2 moves step 0 from 60 to 62. The asserts make sure the notes really
    // changed before the undo has to bring back 60 and 63.
    undoableEdit ([&] { riff.setKey (2); });
    ASSERT_EQ (riff.getScale().getKey(), 2);
    ASSERT_EQ (riff.getStep (0).pitch, 62);

    undo.undo();
    EXPECT_EQ (riff.getScale().getKey(), 0);
    EXPECT_EQ (riff.getStep (0).pitch, 60);
    EXPECT_EQ (riff.getStep (1).pitch, 63);
}

TEST_F (UndoFixture, UndoOfAStepsCountChangeRestoresCountRangeAndActiveNotes)
{
    auto& riff = manager.getRiff (0);
    riff.setRange ({ 4, 15 });

    // Shrinking to 8 steps cuts the range 4 to 15 down to 4 to 7 and the active notes from 16 to
    // 8. Undo therefore has to restore these dependent values as well as the count.
    undoableEdit ([&] { riff.setStepsCount (8); });
    ASSERT_EQ (riff.getRange(), (KTSequencerRange { 4, 7 }));
    ASSERT_EQ (riff.getDice().getActiveNotes(), 8);

    undo.undo();
    EXPECT_EQ (riff.getStepsCount(), 16);
    EXPECT_EQ (riff.getRange(), (KTSequencerRange { 4, 15 }));
    EXPECT_EQ (riff.getDice().getActiveNotes(), 16);
}

TEST_F (UndoFixture, EverySnapshotFieldComesBack)
{
    // A state that only restores correctly in the right order: the range and the
    // active notes need the larger steps count first.
    auto& riff = manager.getRiff (2);
    auto& dice = riff.getDice();

    // Comes before the range and the active notes, since 35 and 33 both lie beyond the initial 16
    // steps.
    riff.setStepsCount (40);
    riff.setRange ({ 20, 35 });
    std::array<KTStep, KTGlobal::maxSteps> steps {};
    // Fills 64 steps although only 40 are in use, so the hidden ones are checked too. The fields
    // follow different patterns so that a mix-up shows: step 6 is inactive with density 7, its
    // pitch locked and its density not.
    for (int i = 0; i < 64; ++i)
    {
        steps[(size_t) i] = note (30 + i);
        steps[(size_t) i].active = (i % 3) != 0;
        steps[(size_t) i].duration = (uint8_t) (10 + i);
        steps[(size_t) i].volume = (uint8_t) i;
        steps[(size_t) i].density = (uint8_t) (1 + i % 8);
        steps[(size_t) i].lockPitch = (i % 2) == 0;
        steps[(size_t) i].lockDensity = (i % 5) == 0;
    }
    riff.setAllSteps (steps);
    riff.setQuantization (noteLength1_8T, true);
    riff.setShuffle (37.5, true);
    riff.setMotion (motionBackwards);
    riff.setTie (true);
    riff.setSustain (true);
    riff.setInfinity (true, true);
    riff.setInfinityTimes (4);
    riff.setActive (false);
    dice.setPitch ({ 40, 90 });
    dice.setDuration ({ 10, 20 });
    dice.setVolume ({ 5, 95 });
    dice.setDensity ({ 2, 6 });
    dice.setLockPitch (true);
    dice.setLockVolume (true);
    dice.setActiveNotes (33);
    dice.setRootNotes (7);
    dice.setRootNotesOn (true);
    dice.setDensitySteps (9);
    {
        const juce::ScopedLock lock (riff.getLock());
        riff.getScale().setKey (5);
        riff.getScale().setType (10, true);
    }

    // Read back from the riff instead of built from the numbers above, so anything the setters
    // adjust is already part of the expected state.
    const RiffView saved (riff);

    undoableEdit ([&]
    {
        riff.erase();
        // With 4 steps, the saved range 20 to 35 and the 33 active notes no longer fit, which is
        // what makes the order of the restore matter.
        riff.setStepsCount (4);
        riff.setQuantization (noteLength1_4, true);
        riff.setShuffle (0.0, true);
        riff.setMotion (motionForward);
        riff.setTie (false);
        riff.setSustain (false);
        riff.setInfinity (false, true);
        riff.setInfinityTimes (1);
        riff.setActive (true);
        dice.setPitch ({ 60, 61 });
        dice.setDuration ({ 90, 100 });
        dice.setVolume ({ 0, 10 });
        dice.setDensity ({ 1, 1 });
        dice.setLockPitch (false);
        dice.setLockVolume (false);
        dice.setLockDensity (true);
        dice.setRootNotes (1);
        dice.setRootNotesOn (false);
        dice.setDensitySteps (0);
        const juce::ScopedLock lock (riff.getLock());
        riff.getScale().setKey (0);
        riff.getScale().setType (3, true);
    });

    // Without this check, an edit that changed nothing would let the final comparison pass even if
    // undo did nothing.
    ASSERT_FALSE (RiffView (riff) == saved);
    undo.undo();
    EXPECT_TRUE (RiffView (riff) == saved);
}

TEST_F (UndoFixture, ClearLeavesNothingToUndo)
{
    auto& riff = manager.getRiff (0);
    undoableEdit ([&] { riff.setTie (true); });
    undo.startUndoableAction();

    // At this point the store holds one finished edit and one open action, and clear has to drop
    // both. It restores nothing: the tie stays on, even after the undo below.
    undo.clear();
    EXPECT_FALSE (undo.isActionOpen());
    EXPECT_FALSE (undo.canUndo());

    undo.undo();
    EXPECT_TRUE (riff.getTie());
}

TEST_F (UndoFixture, StandaloneUndoRestoresTheTempoKeepingThePosition)
{
    KTStandalonePlayhead standalonePlayhead;
    processor.setPlayHead (&standalonePlayhead);
    standalonePlayhead.setTimeInSamples (44100);

    std::vector<double> heard;
    standalonePlayhead.onBpmChanged = [&] (double bpm) { heard.push_back (bpm); };

    // The undo store of the standalone program (the manager's own follows the process).
    KTUndoManager standaloneUndo (processor, manager, true);
    standaloneUndo.startUndoableAction();
    {
        // The tempo is changed under the processor's callback lock, which JUCE also holds while it
        // renders audio.
        const juce::ScopedLock lock (processor.getCallbackLock());
        standalonePlayhead.setBPM (90.0, false);
    }
    standaloneUndo.endUndoableAction();
    // The sample position is rescaled to keep the musical position: 44100 * 120 / 90 = 58800. Undo
    // reverses it, 58800 * 90 / 120 = 44100.
    EXPECT_EQ (standalonePlayhead.getTimeInSamples(), 58800);

    standaloneUndo.undo();
    EXPECT_EQ (standalonePlayhead.getBPM(), 120.0);
    EXPECT_EQ (standalonePlayhead.getTimeInSamples(), 44100);

    drainMessages();
    // Exactly one call is expected, for the undo back to 120; the edit to 90, made with false,
    // must not appear.
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0], 120.0);

    // A plug-in's undo store leaves a host's tempo alone.
    undo.startUndoableAction();
    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        standalonePlayhead.setBPM (100.0, false);
    }
    undo.undo();
    EXPECT_EQ (standalonePlayhead.getBPM(), 100.0);

    // The playhead is a local of this test while the processor belongs to the fixture, so it is
    // detached before it goes out of scope.
    processor.setPlayHead (nullptr);
}

TEST_F (UndoFixture, RestoredValuesReachTheListeners)
{
    // The editor follows the model only through notifications, so a restore that wrote
    // the fields without them would leave every panel showing the undone state.
    struct Heard : public KTSequencer::Listener, public KTScale::Listener, public KTDice::Listener
    {
        int patterns = 0;
        std::vector<int> counts, keys;
        std::vector<double> shuffles;
        std::vector<bool> rootSwitches;

        void patternUpdated() override                   { ++patterns; }
        void stepsCountChanged (uint8_t n) override      { counts.push_back (n); }
        void shuffleChanged (double s) override          { shuffles.push_back (s); }
        void scaleKeyChanged (uint8_t k) override        { keys.push_back (k); }
        void rootNotesOnChanged (bool on) override       { rootSwitches.push_back (on); }
    } heard;

    auto& riff = manager.getRiff (1);

    undoableEdit ([&]
    {
        riff.setStepsCount (8);
        riff.setShuffle (25.0, true);
        riff.setKey (3);
        riff.getDice().setRootNotesOn (true);
    });
    // Delivers the edit's own notifications before the listener is added, so that only those of
    // the undo are counted.
    drainMessages();

    riff.addListener (&heard);
    riff.getScale().addListener (&heard);
    riff.getDice().addListener (&heard);

    undo.undo();
    drainMessages();

    // Each list must hold a single value, the restored one. A restore that passed through
    // intermediate values, or notified twice, would fail here.
    EXPECT_EQ (heard.patterns, 1);
    EXPECT_EQ (heard.counts, (std::vector<int> { 16 }));
    EXPECT_EQ (heard.shuffles, (std::vector<double> { 0.0 }));
    EXPECT_EQ (heard.keys, (std::vector<int> { 0 }));
    EXPECT_EQ (heard.rootSwitches, (std::vector<bool> { false }));

    // The listener is local and the riff outlives it, so it must be removed before TearDown drains
    // the queue and could reach a destroyed object.
    riff.getDice().removeListener (&heard);
    riff.getScale().removeListener (&heard);
    riff.removeListener (&heard);
}
