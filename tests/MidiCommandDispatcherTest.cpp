/*
 * Checks how control change values turn into changes of riffs, dice, scales, selection and
 * presets, going through the learn map rather than calling command code directly. A controller is
 * first bound to a command id, then a value is sent from it, and the test reads the result back
 * from the manager. Rules that one message can show are kept in tables, and every row gets a
 * manager of its own. Behaviour that needs several messages, several riffs, files or undo has
 * separate tests on the fixture's manager. Expected numbers rest on a new riff having 16 steps and
 * on riff 0 being selected.
 */
#include "KTManager.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "KTFileLock.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // The controller number used both for learning and for sending. It is unrelated to command id
    // 20 in the tables, which sets the motion.
    constexpr uint8_t learnedController = 20;

    /** Drives commands the way a host's MIDI does: a controller learned for the command,
        then control changes from it through the learn map. */
    class DispatcherTest : public ::testing::Test
    {
    protected:
        // Must stay above the two references below: members are initialised in declaration order,
        // and both refer into this harness.
        zotune::test::ManagerHarness harness;
        KTManager& manager = harness.manager;
        KTMidiMapping& mapping = manager.getMidiManager().getMapping();

        // Binds the controller to a command in three steps: name the command, let one control
        // message arrive, then leave learn mode. Without the last step the next message would
        // still meet a mapping that is learning. Tests that learn again reuse the same controller,
        // so they depend on the latest command being the one that acts.
        void learn (uint8_t commandId)
        {
            mapping.setLearnCommandId (commandId);
            mapping.handleControlMessage (juce::MidiMessage::controllerEvent (1, learnedController, 0));
            mapping.setLearnCommandId (KTGlobal::noCommand);
        }

        // Needs an earlier learn(). Repeated calls keep the same command, which is how presses and
        // toggles are tried in sequence.
        void send (uint8_t value)
        {
            mapping.handleControlMessage (juce::MidiMessage::controllerEvent (1, learnedController, value));
        }

        void run (uint8_t commandId, uint8_t value)
        {
            learn (commandId);
            send (value);
        }

        // Counts from 0, while command names count from 1, so "Riff 3" is riff (2).
        KTSequencer& riff (int k)   { return manager.getRiff (k); }
    };

    // One table row. setUp runs before the controller is learned and check runs after the value
    // was sent; both get the manager made for that row.
    struct CommandCase
    {
        const char* what;
        uint8_t commandId;
        uint8_t value;
        std::function<void (KTManager&)> setUp;
        std::function<void (KTManager&)> check;
    };

    // Fills the setUp field where the initial state will do. An empty std::function would throw
    // when called, so the field must hold something callable.
    void noSetUp (KTManager&) {}

    /** Each case on a fresh manager: set up, one controller message, check. */
    template <size_t numCases>
    void runEachCase (const CommandCase (&cases)[numCases])
    {
        // The array is taken by reference, so its length is deduced and a new row needs no count
        // to be updated.
        for (const auto& c : cases)
        {
            // Adds the row's name to failures reported inside this pass, as the check lambdas
            // themselves don't say which row they belong to.
            SCOPED_TRACE (c.what);
            // Built anew for each row, so that no setting, learned controller or dice range
            // carries over and rows can be reordered freely.
            zotune::test::ManagerHarness h;
            auto& m = h.manager;
            auto& map = m.getMidiManager().getMapping();
            c.setUp (m);

            // The same learn and send sequence as in the fixture, repeated because the fixture's
            // helpers are tied to its own harness, not to this row's manager.
            map.setLearnCommandId (c.commandId);
            map.handleControlMessage (juce::MidiMessage::controllerEvent (1, learnedController, 0));
            map.setLearnCommandId (KTGlobal::noCommand);
            map.handleControlMessage (juce::MidiMessage::controllerEvent (1, learnedController, c.value));

            c.check (m);
        }
    }
}

// Covers the ends and switching points of the value rules. Toggles change between 63 and 64, and
// motion splits into three parts at 43 and 86. Range start 32 gives 32 / 128 * 16 = 4, whereas 127
// gives step 15, which lies past the end at 7 and leaves the range as it was.
TEST_F (DispatcherTest, CommandsActAsTheirValueRuleSays)
{
    const CommandCase cases[] = {
        { "toggle off at 63", 43, 63, [] (KTManager& m) { m.getRiff (0).setTie (true); },
          [] (KTManager& m) { EXPECT_FALSE (m.getRiff (0).getTie()); } },
        { "toggle on at 64", 43, 64, noSetUp,
          [] (KTManager& m) { EXPECT_TRUE (m.getRiff (0).getTie()); } },
        { "sustain on at 127", 44, 127, noSetUp,
          [] (KTManager& m) { EXPECT_TRUE (m.getRiff (0).getSustain()); } },
        { "motion 42 is forward", 20, 42, [] (KTManager& m) { m.getRiff (0).setMotion (motionPingPong); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getMotion(), motionForward); } },
        { "motion 43 is backwards", 20, 43, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getMotion(), motionBackwards); } },
        { "motion 86 is ping-pong", 20, 86, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getMotion(), motionPingPong); } },
        { "steps 0 gives 1", 41, 0, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getStepsCount(), 1); } },
        { "steps 90 gives 45 by floor (90 / 127 * 63) + 1", 41, 90, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getStepsCount(), 45); } },
        { "steps 127 gives 64", 41, 127, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getStepsCount(), 64); } },
        { "range start past the end is refused", 37, 127, [] (KTManager& m) { m.getRiff (0).setRange ({ 0, 7 }); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getRange(), (KTSequencerRange { 0, 7 })); } },
        { "range start inside the range", 37, 32, [] (KTManager& m) { m.getRiff (0).setRange ({ 0, 7 }); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getRange(), (KTSequencerRange { 4, 7 })); } },
        { "quantization 127 is 1/64", 39, 127, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getQuantization(), noteLength1_64); } },
        { "shuffle 127 is 100 percent", 40, 127, noSetUp,
          [] (KTManager& m) { EXPECT_DOUBLE_EQ (m.getRiff (0).getShuffle(), 100.0); } },
        { "octave 127 is +24 with notes moved", 56, 127, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getOctaveState(), 4);
                              // The dice pitch range has to move along with the octave: 60 to 72
                              // plus 24 semitones is 84 to 96.
                              EXPECT_EQ (m.getRiff (0).getDice().getPitch(), juce::Range<int> (84, 96)); } },
        { "infinity factor 127 is 32", 76, 127, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getInfinityTimes(), 32); } },
        { "velocity for all 127 is 99", 51, 127, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getVolumeForAll(), 99); } },
        { "dice range start in density mode stays inside the range", 81, 127,
          [] (KTManager& m) { m.getRiff (0).setMode (modeDensity); m.getRiff (0).getDice().setDensity ({ 1, 4 }); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getDensity(), juce::Range<int> (4, 4)); } },
        { "dice range end in pitch mode not below the start", 82, 10, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getPitch(), juce::Range<int> (60, 60)); } },
        { "dice range end in velocity mode", 82, 64,
          [] (KTManager& m) { m.getRiff (0).setMode (modeVelocity); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getVolume(), juce::Range<int> (60, 60)); } },
        { "dice lock follows the mode", 72, 100,
          [] (KTManager& m) { m.getRiff (0).setMode (modeDuration); },
          [] (KTManager& m) { EXPECT_TRUE (m.getRiff (0).getDice().getLockDuration());
                              // The pitch lock must stay off, which shows that the command picked
                              // the lock of the current mode.
                              EXPECT_FALSE (m.getRiff (0).getDice().getLockPitch()); } },
        { "active notes follow the steps count", 74, 64, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getActiveNotes(), 8); } },
        { "root notes switch", 79, 64, noSetUp,
          [] (KTManager& m) { EXPECT_TRUE (m.getRiff (0).getDice().getRootNotesOn()); } },
        { "root notes count spans the active notes", 80, 127,
          [] (KTManager& m) { m.getRiff (0).getDice().setActiveNotes (10); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getRootNotes(), 10); } },
        { "riff 3 active acts on an unselected riff", 7, 0, noSetUp,
          [] (KTManager& m) { EXPECT_FALSE (m.getRiff (2).isActive()); EXPECT_TRUE (m.getRiff (0).isActive()); } },
        { "all mode on", 9, 100, noSetUp,
          [] (KTManager& m) { EXPECT_TRUE (m.getAllMode()); } },
    };

    runEachCase (cases);
}

// Two scalings meet here. Range start divides by 128: 63 / 128 * 16 = 7.875, truncated to 7, where
// rounding would give 8. Active notes divide by 127: 60 / 127 * 16 = 7.56, rounded to 8, where
// truncating would give 7. For steps, 126 / 127 * 63 = 62.504 becomes 62, and adding 1 gives 63;
// rounding first would give 64.
TEST_F (DispatcherTest, ValuesAreTruncatedOrRoundedAsEachCommandSays)
{
    // Each value lies where truncating and rounding give different results, so a
    // command that rounds where it should truncate (or the reverse) is caught. 16 steps.
    const CommandCase cases[] = {
        { "range start truncates 7.875", 37, 63, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getRange(), (KTSequencerRange { 7, 15 })); } },
        { "range end truncates 7.875", 38, 63, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getRange(), (KTSequencerRange { 0, 7 })); } },
        { "quantization truncates 0.94", 39, 10, [] (KTManager& m) { m.getRiff (0).setQuantization (noteLength1_4, false); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getQuantization(), noteLength1_1); } },
        { "steps truncate 62.5 before adding 1", 41, 126, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getStepsCount(), 63); } },
        { "duration for all truncates 1.56", 50, 2, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDurationForAll(), 1); } },
        { "velocity for all truncates 1.56", 51, 2, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getVolumeForAll(), 1); } },
        { "octave truncates 1.99", 56, 51, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getOctaveState(), 1); } },
        { "density steps truncate 7.875", 77, 63, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getDensitySteps(), 7); } },
        { "active notes round 7.56", 74, 60, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getActiveNotes(), 8); } },
        { "infinity factor rounds 16.63", 76, 66, noSetUp,
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getInfinityTimes(), 17); } },
        { "root notes count rounds 5.51", 80, 70, [] (KTManager& m) { m.getRiff (0).getDice().setActiveNotes (10); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getRootNotes(), 6); } },
        { "dice duration start rounds 1.57", 81, 2, [] (KTManager& m) { m.getRiff (0).setMode (modeDuration); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getDuration(), juce::Range<int> (2, 100)); } },
        { "dice density end rounds 0.55, plus 1", 82, 10,
          [] (KTManager& m) { m.getRiff (0).setMode (modeDensity); m.getRiff (0).getDice().setDensity ({ 1, 1 }); },
          [] (KTManager& m) { EXPECT_EQ (m.getRiff (0).getDice().getDensity(), juce::Range<int> (1, 2)); } },
    };

    runEachCase (cases);
}

TEST_F (DispatcherTest, ShuffleIsComputedInDoublePrecision)
{
    // The shuffle is stored as it is computed: in single precision these values would
    // come out a few units in the last place away.
    learn (40);

    for (uint8_t v : { 1, 3, 50, 100, 126 })
    {
        send (v);
        // Compared exactly, so the expected value keeps this order of operations; multiplying
        // before dividing could differ in the last bit. The cast to int makes a failure print a
        // number instead of a character.
        EXPECT_EQ (riff (0).getShuffle(), (double) v / 127.0 * 100.0) << (int) v;
    }
}

TEST_F (DispatcherTest, PressCommandsActOnlyOnValue127)
{
    riff (0).setPitchForAllSteps (60, false);
    // Plain auto takes a copy, so later changes to the riff can't alter it. It is taken before
    // learn(), so the check after 126 also covers the learning message with value 0.
    const auto before = riff (0).getSteps();

    learn (0);   // "Global Dice"
    send (126);
    EXPECT_EQ (riff (0).getSteps(), before);

    send (127);
    EXPECT_NE (riff (0).getSteps(), before);
}

TEST_F (DispatcherTest, KeyCommandFollowsAllRiffsMode)
{
    // All-riffs mode is still off, so only the selected riff 0 may change. Keys count semitones
    // from C: D is 2 and E is 4.
    run (27, 127);   // "Key D"
    EXPECT_EQ (riff (0).getScale().getKey(), 2);
    EXPECT_EQ (riff (1).getScale().getKey(), 0);

    manager.setAllMode (true);
    run (29, 127);   // "Key E"
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        EXPECT_EQ (riff (k).getScale().getKey(), 4) << "riff " << k;
}

TEST_F (DispatcherTest, SelectRiffCommandsSelectOnlyOnPress)
{
    learn (3);   // "Select Riff 3"
    // 100 would switch a toggle command on, but a press command must ignore it.
    send (100);
    EXPECT_EQ (manager.getSelectedRiff(), 0);
    send (127);
    EXPECT_EQ (manager.getSelectedRiff(), 2);
    EXPECT_TRUE (riff (2).isSelected());
    EXPECT_FALSE (riff (0).isSelected());
}

TEST_F (DispatcherTest, LoopEndNeverPassesARiffsLastStep)
{
    manager.setAllMode (true);
    // Range ends are inclusive, so { 0, 15 } covers all 16 steps. The selected riff's start sets
    // the span that is applied to the others as well.
    riff (0).setRange ({ 0, 15 });            // selected riff: span 15
    riff (1).setStepsCount (8);               // a shorter riff
    riff (1).setRange ({ 4, 5 });

    // Riff 1 would end at 4 + 15 = 19, but with 8 steps its last index is 7.
    run (42, 127);   // "Loop"

    EXPECT_EQ (riff (0).getRange().end, 15);
    EXPECT_EQ (riff (1).getRange().end, 7);   // clamped to its last step, not 4 + 15
    EXPECT_EQ (riff (1).getRange().start, 4);
}

TEST_F (DispatcherTest, LoopEndFollowsTheController)
{
    riff (0).setRange ({ 4, 4 });
    // The span is added to the start: 4 + 5 = 9. As 64 / 127 * 11 is 5.54, rounding would end at
    // 10 instead.
    run (42, 64);   // span 16 - 1 - 4 = 11; floor (64 / 127 * 11) = 5
    EXPECT_EQ (riff (0).getRange(), (KTSequencerRange { 4, 9 }));
}

TEST_F (DispatcherTest, LockModeCommandsToggle)
{
    run (70, 127);
    EXPECT_EQ (manager.getLockMode(), lockModeNotes);
    // Sent without learning again: the second press of the same command clears the mode.
    send (127);
    EXPECT_EQ (manager.getLockMode(), lockModeNone);

    run (71, 127);
    EXPECT_EQ (manager.getLockMode(), lockModeSteps);
    // Pressed while the other lock mode is on, so it must replace that mode and not just clear it.
    run (70, 127);
    EXPECT_EQ (manager.getLockMode(), lockModeNotes);
}

TEST_F (DispatcherTest, ScaleTypeReachesFactoryAndUserScalesThenFits)
{
    const zotune::test::ScopedUserScales keptUserScales;
    // This is a copy, so the changes reach the riff only through setStep().
    auto step = riff (0).getStep (0);
    step.initialized = true;
    step.pitch = 61;
    riff (0).setStep (0, step);

    // Value 0 picks index 0, and types are one higher than the index. The chromatic scale contains
    // every note, so 61 has to stay.
    run (24, 0);
    EXPECT_EQ (riff (0).getScale().getType(), 1);   // "Chromatic"
    EXPECT_EQ (riff (0).getStep (0).pitch, 61);

    send (5);   // floor (5 / 128 * 57) = 2 -> "Major": 61 is fitted upwards to 62
    EXPECT_EQ (riff (0).getScale().getType(), 3);
    EXPECT_EQ (riff (0).getStep (0).pitch, 62);

    const auto userId = KTUserScales::addUserScale ("Mine", { 0, 7 }, 0);
    // The new scale lengthens the list from 57 to 58 entries, and floor (127 / 128 * 58) = 57 is
    // the last index, the user scale.
    send (127);
    EXPECT_EQ (riff (0).getScale().getType(), userId);
}

TEST_F (DispatcherTest, FastPresetCommandLoadsAssignedSlotOnly)
{
    // 12 is saved and 5 set afterwards, so a load shows as 12 and can't be confused with the
    // current 5 or the initial 16.
    riff (0).setStepsCount (12);
    manager.saveFastPreset (3);                 // slot 3 gets "Preset 1"
    ASSERT_EQ (manager.getFastPresetName (3), "Preset 1");
    riff (0).setStepsCount (5);

    // Fast-preset commands start at 100, so the slot is the command id minus 100.
    run (100, 127);                             // slot 0 is free: nothing loads
    EXPECT_EQ (riff (0).getStepsCount(), 5);

    run (103, 127);                             // slot 3
    EXPECT_EQ (riff (0).getStepsCount(), 12);
    EXPECT_EQ (manager.getLoadedPreset(), "Preset 1");
    EXPECT_EQ (manager.getLoadedFastPreset(), 3);
}

/** The audio thread never waits for the presets file: a fast-preset command loads its
    slot while another copy holds the file's lock in the middle of a save. */
TEST_F (DispatcherTest, FastPresetCommandLoadsWhileAnotherCopyIsSavingThePresets)
{
    riff (0).setStepsCount (12);
    ASSERT_TRUE (manager.saveFastPreset (3).wasOk());
    riff (0).setStepsCount (5);

    // A named object, so the lock lasts until the end of the test and covers the command below.
    // The preset was saved beforehand, which leaves just the load to happen under the lock.
    const KTFileLock anotherCopySaving (manager.getPresetsFile());
    // If the lock weren't held, the rest would pass without proving anything, so the test stops
    // here.
    ASSERT_TRUE (anotherCopySaving.isHeld());

    run (103, 127);

    EXPECT_EQ (riff (0).getStepsCount(), 12);
    EXPECT_EQ (manager.getLoadedFastPreset(), 3);
}

TEST_F (DispatcherTest, CommandsMakeNoUndoStep)
{
    // Records one editor action, from 16 steps to 10, as the single known undo step.
    manager.getUndoManager().startUndoableAction();
    riff (0).setStepsCount (10);
    manager.getUndoManager().endUndoableAction();

    run (41, 127);   // 64 steps by MIDI
    EXPECT_EQ (riff (0).getStepsCount(), 64);

    manager.getUndoManager().undo();            // back to before the editor's action
    // Had the command recorded a step of its own, this undo would have stopped at 10.
    EXPECT_EQ (riff (0).getStepsCount(), 16);
}
