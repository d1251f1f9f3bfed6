/*
 * Drives the step grid with simulated mouse gestures, typed keys and played audio blocks, and
 * checks what comes out: the steps of riff 0, the number of undo steps, the repainted areas and
 * single pixels. A test sets a mode and some steps, has the fixture turn a column and a pitch or
 * level into a point, sends the gesture to the view, then reads the result from the riff itself.
 * Changes made directly on the model are followed by a drain of the message queue, so that the
 * view has caught up before it is used or measured. Each such setup also retakes the undo
 * baseline, so a count covers only the gestures made since the last setup.
 */
#if ZOTUNE_HAS_UI

#include "KTSequencerView.h"
#include "KTSequencerSlider.h"
#include "KTSequencerStepView.h"
#include "KTColours.h"
#include "FakePlayHead.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::MouseGesture;
using zotune::test::note;

namespace
{
    const auto shift   = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // In JUCE this is the Cmd key on macOS and Ctrl on the other desktop platforms.
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    /** A grid of 840 x 260 px over riff 0: 42 px of labels, 16 columns, and the dice
        pitch range 60..72 in 13 rows of 20 px. */
    class StepGridTest : public ::testing::Test
    {
    public:
        StepGridTest()
        {
            // Cell points are worked out from the view's own label width, column width and row
            // height, so the size has to be set before any gesture. 840 px less 42 px of labels
            // leaves 798 px, or 49.875 px for each of 16 columns.
            view.setBounds (0, 0, 840, 260);
            view.setVisible (true);
        }

        ~StepGridTest() override
        {
            // This body runs before the members are destroyed, so messages still queued are
            // handled while the view and the manager exist.
            zotune::test::drainMessages();
        }

        // The same riff the view is built over, so edits through either side meet in one model.
        KTSequencer& riff()              { return harness.manager.getRiff (0); }
        KTUndoManager& undo()            { return harness.manager.getUndoManager(); }

        /** The middle of a cell; columns outside the grid are allowed. */
        juce::Point<float> at (double column, int pitch) const
        {
            // The 72 is the top of the dice pitch range, so the point is right only while that
            // range ends there. Pitch 64 gives (72 - 64 + 0.5) * 20 = 170 px, the middle of the
            // ninth row.
            return { (float) (view.getLabelWidth() + (column + 0.5) * view.getColumnWidth()),
                     (float) ((72 - pitch + 0.5) * view.getRowHeight()) };
        }

        /** A height inside the value bars: 0 at the bottom of their value area, 1 at its top. */
        juce::Point<float> bar (double column, float level) const
        {
            // The value area leaves 1 % of the height free at the top and at the bottom. At 260 px
            // it starts at 2.6 px and is 254.8 px high, so level 0.5 lies at 130 px. The level is
            // turned round because y grows downwards.
            const auto h = (float) view.getHeight();
            const auto areaTop = h * 0.01f, areaHeight = h - h * 0.02f;
            return { (float) (view.getLabelWidth() + (column + 0.5) * view.getColumnWidth()),
                     areaTop + (1.0f - level) * areaHeight };
        }

        void setMode (KTMode mode)
        {
            riff().setMode (mode);
            zotune::test::drainMessages();
            // Taken last, so nothing done during the mode change counts as a commit of the gesture
            // that follows.
            undoIndexBefore = undo().getIndex();
        }

        void setSteps (std::initializer_list<std::pair<int, KTStep>> steps)
        {
            // Steps that are not listed keep what they hold, which is why tests that need an empty
            // riff call erase() first. An empty list writes nothing and only drains the messages
            // and retakes the undo baseline.
            for (const auto& [i, s] : steps)
                riff().setStep ((uint8_t) i, s);

            zotune::test::drainMessages();
            undoIndexBefore = undo().getIndex();
        }

        // The undo index runs round a ring of numSlots, so adding numSlots before the remainder
        // keeps the difference positive after a wrap: from the last slot to slot 0 counts as 1. A
        // whole turn of the ring would read as 0.
        int committedSteps()     { return (undo().getIndex() - undoIndexBefore + KTUndoManager::numSlots) % KTUndoManager::numSlots; }

        // The order of these members matters: the view refers to the harness's manager and the
        // mouse to the view, so each is built after what it uses and destroyed before it.
        zotune::test::ManagerHarness harness;
        KTSequencerView view { harness.manager, 0 };
        MouseGesture mouse { view };
        int undoIndexBefore = 0;
    };
}

TEST_F (StepGridTest, LayoutFollowsTheDicePitchRangeAndTheStepsCount)
{
    EXPECT_FLOAT_EQ (view.getLabelWidth(), 42.0f);
    EXPECT_EQ (view.getRows(), 13);
    EXPECT_EQ (view.pitchOfRow (0), 72);
    EXPECT_EQ (view.pitchOfRow (12), 60);
    EXPECT_FLOAT_EQ (view.getColumnWidth(), 798.0f / 16.0f);
    EXPECT_EQ (view.getStepView (15).getRight(), 840);
    EXPECT_TRUE (view.getStepView (16).getBounds().isEmpty());

    // The five raised keys of the octave 60..72; both ends of the range are a C and so white.
    const std::vector<int> blackRows { 61, 63, 66, 68, 70 };
    for (int p = 60; p <= 72; ++p)
        EXPECT_EQ (KTSequencerView::isBlackKey (p), std::find (blackRows.begin(), blackRows.end(), p) != blackRows.end()) << p;

    // Both limits change before a single drain: 0..127 inclusive makes 128 rows, and 32 steps
    // share the width that 16 had, so step 31 now ends at the right edge.
    riff().getDice().setPitch ({ 0, 127 });
    riff().setStepsCount (32);
    zotune::test::drainMessages();
    EXPECT_EQ (view.getRows(), 128);
    EXPECT_EQ (view.getVisibleSteps(), 32);
    EXPECT_EQ (view.getStepView (31).getRight(), 840);
    EXPECT_TRUE (view.getStepView (32).getBounds().isEmpty());
}

TEST_F (StepGridTest, PitchModeClicksSetMoveMuteAndDeleteNotes)
{
    struct Case
    {
        const char* name;
        KTStep before;
        int pitchClicked;
        juce::ModifierKeys mods;
        KTStep after;
    };

    // The steps are compared whole, so a case also fails when a click changes a value it should
    // leave alone. Deleting clears only the initialized flag: the pitch and the other values stay
    // in the step.
    const Case cases[] =
    {
        { "empty cell: a new active note with the default values", KTStep(), 64, {}, note (64) },
        { "a click on the note itself mutes it", note (64), 64, {}, note (64, false) },
        { "a click on a muted note sounds it again", note (64, false), 64, {}, note (64) },
        { "a click on another pitch moves the note", note (64, false), 70, {}, note (70, false) },
        { "command-click deletes the note", note (64), 64, command, [] { auto s = note (64); s.initialized = false; return s; }() },
    };

    setMode (modePitch);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case reuses step 3, overwriting what the case before left there, and starts the
        // undo count again.
        setSteps ({ { 3, c.before } });
        mouse.click (at (3, c.pitchClicked), c.mods);
        EXPECT_EQ (riff().getStep (3), c.after);
        EXPECT_EQ (committedSteps(), 1);
        EXPECT_FALSE (undo().isActionOpen());
    }
}

TEST_F (StepGridTest, PitchModeDragsDrawLinesCopyMuteStatesAndKeepThePitchWithShift)
{
    setMode (modePitch);

    // One move from step 2 at 60 to step 6 at 64 fills the steps between on a line,
    // keeping the mute state of a note that was there.
    setSteps ({ { 4, note (70, false) } });
    // The line rises 4 semitones over 4 columns, one per step. Step 4 held a muted 70: it takes
    // the line's pitch 62 and stays muted, while the empty steps become active notes.
    mouse.press (at (2, 60));
    mouse.drag (at (6, 64));
    mouse.release (at (6, 64));
    EXPECT_EQ (riff().getStep (2), note (60));
    EXPECT_EQ (riff().getStep (3), note (61));
    EXPECT_EQ (riff().getStep (4), note (62, false));
    EXPECT_EQ (riff().getStep (5), note (63));
    EXPECT_EQ (riff().getStep (6), note (64));
    EXPECT_EQ (committedSteps(), 1);

    // With Shift the pitch of the press holds wherever the pointer goes.
    riff().erase();
    setSteps ({});
    mouse.press (at (8, 67), shift);
    mouse.drag (at (9, 62));
    // Column 10 gets no event of its own; the move from 9 to 11 has to fill it, with the pressed
    // pitch 67 as well.
    mouse.drag (at (11, 71));
    mouse.release (at (11, 71));
    for (int i = 8; i <= 11; ++i)
        EXPECT_EQ (riff().getStep (i), note (67)) << i;

    // A mute click on step 0, then a drag along the same row, mutes the notes passed.
    setSteps ({ { 0, note (65) }, { 1, note (65) }, { 2, note (65) }, { 3, note (60) } });
    // The press turns step 0 from active to muted, and it is this new state that the drag hands
    // on, not a toggle of each note. Step 3 lies beyond the release and keeps its state.
    mouse.press (at (0, 65));
    mouse.drag (at (1, 65));
    mouse.drag (at (2, 65));
    mouse.release (at (2, 65));
    EXPECT_EQ (riff().getStep (0), note (65, false));
    EXPECT_EQ (riff().getStep (1), note (65, false));
    EXPECT_EQ (riff().getStep (2), note (65, false));
    EXPECT_EQ (riff().getStep (3), note (60)) << "untouched";
}

TEST_F (StepGridTest, ADragFarOutsideTheGridEditsTheLastStepNotAWrappedOne)
{
    setMode (modePitch);

    // 261 columns to the right: an 8-bit column would read 5 there.
    mouse.press (at (14, 66));
    // Kept within the grid, this move ends at step 15 and the next one draws back from 15 to 0.
    // Read as column 5, both moves would fill only steps 5 to 14, so steps 15 and 0 are the ones
    // that tell the difference.
    mouse.drag (at (261, 66));
    mouse.drag (at (-251, 66));     // and far to the left: an 8-bit column would read 5 again
    mouse.release (at (-251, 66));

    EXPECT_EQ (riff().getStep (15), note (66));
    EXPECT_EQ (riff().getStep (0), note (66));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (riff().getStep (i), note (66)) << "the line back to step 0 passes every step: " << i;

    // A drag that only goes outside sideways ends at the edge step.
    riff().erase();
    setSteps ({});
    mouse.press (at (14, 66));
    mouse.drag (at (261, 66));
    mouse.release (at (261, 66));
    // Only the pressed step 14 and the edge step 15 hold notes; a column wrapped to 5 would have
    // filled 5 to 14 instead.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (riff().getStep (i).initialized, i >= 14) << i;
}

TEST_F (StepGridTest, LockModeAndOtherButtonsEditNothingButStillMakeAnUndoStep)
{
    setMode (modePitch);
    harness.manager.setLockMode (lockModeNotes);
    setSteps ({ { 3, note (64) } });

    mouse.click (at (3, 64));
    mouse.dragFromTo (at (1, 60), at (7, 70));
    EXPECT_EQ (riff().getStep (3), note (64));
    EXPECT_FALSE (riff().getStep (1).initialized);
    // The click and the drag each open and close an undo action of their own, so two are counted
    // though no step changed.
    EXPECT_EQ (committedSteps(), 2);
    EXPECT_FALSE (undo().isActionOpen());

    setMode (modeVelocity);
    mouse.dragFromTo (bar (1, 0.0f), bar (7, 1.0f));
    // 80 is the volume the note came with. An edit would have drawn a line from 0 at step 1 to 100
    // at step 7, leaving about 33 here.
    EXPECT_EQ (riff().getStep (3).volume, 80);
    EXPECT_EQ (committedSteps(), 1);
}

TEST_F (StepGridTest, ValueBarsTakeTheValueUnderThePointerInEachMode)
{
    struct Case
    {
        KTMode mode;
        float level;
        int expected;
    };

    // The ends of the bar reach the ends of each mode's range: volume goes down to 0, but duration
    // and density stop at 1. Level 0.004 of the duration bar would be 0.4, and is raised to 1 too.
    const Case cases[] =
    {
        { modeVelocity, 1.0f, 100 }, { modeVelocity, 0.0f, 0 }, { modeVelocity, 0.5f, 50 },
        { modeDuration, 1.0f, 100 }, { modeDuration, 0.0f, 1 }, { modeDuration, 0.004f, 1 }, { modeDuration, 0.25f, 25 },
        { modeDensity, 1.0f, 8 },    { modeDensity, 0.0f, 1 },  { modeDensity, 0.6f, 5 },
    };

    // Any mode other than velocity and duration reads the density, so a pitch mode case would need
    // a branch of its own. The casts give the three branches one type and make failures print
    // numbers.
    const auto field = [] (const KTStep& s, KTMode m) { return m == modeVelocity ? (int) s.volume : m == modeDuration ? (int) s.duration : (int) s.density; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.mode) + " at " + juce::String (c.level));
        setMode (c.mode);
        setSteps ({ { 5, note (60) } });
        mouse.click (bar (5, c.level));
        EXPECT_EQ (field (riff().getStep (5), c.mode), c.expected);
        EXPECT_EQ (committedSteps(), 1);
    }
}

TEST_F (StepGridTest, ValueBarDragsDrawLinesCopyWithShiftAndResetWithCommand)
{
    setMode (modeVelocity);

    // One move from step 1 (value 20) to step 5 at 60: the steps between on a line.
    auto s1 = note (60);
    s1.volume = 20;
    setSteps ({ { 1, s1 } });
    mouse.press (bar (1, 0.2f));
    // From 20 to 60 over 4 columns is 10 more per step. Steps 2 to 5 hold no note, yet their
    // volumes are written all the same.
    mouse.drag (bar (5, 0.6f));
    mouse.release (bar (5, 0.6f));
    EXPECT_EQ (riff().getStep (1).volume, 20);
    EXPECT_EQ (riff().getStep (2).volume, 30);
    EXPECT_EQ (riff().getStep (3).volume, 40);
    EXPECT_EQ (riff().getStep (4).volume, 50);
    EXPECT_EQ (riff().getStep (5).volume, 60);
    EXPECT_EQ (riff().getStep (6).volume, 80) << "untouched";
    EXPECT_EQ (committedSteps(), 1);

    // Shift: the pressed step takes the pointer's value and every step passed copies it.
    setSteps ({});
    mouse.press (bar (8, 0.9f), shift);
    // The levels 0.1 and 0.3 of these moves must leave no trace: the press set step 8 to 90, and
    // that is what gets copied, also to step 9, which the pointer jumps over.
    mouse.drag (bar (10, 0.1f));
    mouse.drag (bar (11, 0.3f));
    mouse.release (bar (11, 0.3f));
    for (int i = 8; i <= 11; ++i)
        EXPECT_EQ (riff().getStep (i).volume, 90) << i;

    // Command puts back the default.
    setMode (modeDensity);
    // 6 differs both from the default 1 and from what the pointer's height would give near the top
    // of the bar, so a 1 afterwards can only come from the reset.
    for (int i = 0; i < 4; ++i)
        riff().setDensityForOneStep ((uint8_t) i, 6);
    setSteps ({});
    mouse.press (bar (0, 0.9f), command);
    mouse.drag (bar (3, 0.9f));
    mouse.release (bar (3, 0.9f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (riff().getStep (i).density, 1) << i;

    // Far outside to the right the drag ends at the last step.
    mouse.press (bar (13, 0.6f));
    // Level 0.6 is density 5. Steps 13 to 15 take it; the others are at 1, either untouched or
    // reset by the drag above.
    mouse.drag (bar (261, 0.6f));
    mouse.release (bar (261, 0.6f));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (riff().getStep (i).density, i >= 13 ? 5 : 1) << i;
}

TEST_F (StepGridTest, AShiftDragWithoutAPressedStepEditsNothing)
{
    setMode (modeVelocity);
    auto first = note (60);
    first.volume = 33;      // what a read of "step -1" would find after clamping
    setSteps ({ { 0, first } });

    // The press lands while the lock mode is on, so no step is pressed; the lock is
    // lifted (by a MIDI command, say) before the Shift-drag goes on.
    harness.manager.setLockMode (lockModeSteps);
    mouse.press (bar (3, 0.5f), shift);
    harness.manager.setLockMode (lockModeNone);
    mouse.drag (bar (5, 0.1f));
    mouse.drag (bar (7, 0.9f));
    mouse.release (bar (7, 0.9f));

    // Starts at 1 because step 0 holds the marker 33. Among the others, 80 means no edit, 33 a
    // copy of step 0, and 10, 50 or 90 a value taken from the pointer.
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ (riff().getStep (i).volume, 80) << i;

    // The undo action ends with the release even though the lock mode changed in the middle of the
    // gesture.
    EXPECT_FALSE (undo().isActionOpen());
}

TEST_F (StepGridTest, DoubleClickOpensTheTypedEntryWithTheStepsValue)
{
    setMode (modeDensity);
    riff().setDensityForOneStep (4, 3);
    setSteps ({});

    mouse.doubleClick (bar (4, 0.3f));     // the clicks themselves write the value under the pointer
    auto& box = view.getSlider (4).getBox();
    ASSERT_TRUE (box.isEntryOpen());
    auto* entry = box.getEntry();
    ASSERT_NE (entry, nullptr);
    // Compared with the riff's present density and not with the 3 set above, as the clicks have
    // already replaced it. The whole text is selected, so typing overwrites it.
    EXPECT_EQ (entry->getText(), juce::String (riff().getStep (4).density));
    EXPECT_EQ (entry->getHighlightedRegion().getLength(), entry->getText().length());
    EXPECT_EQ (box.getRange(), juce::Range<int> (1, 8));

    // A typed 9 is limited to 8 and reaches the step.
    entry->setText ("9", false);
    zotune::test::pressKey (*entry, juce::KeyPress (juce::KeyPress::returnKey));
    zotune::test::drainMessages();
    EXPECT_EQ (riff().getStep (4).density, 8);

    // Duration entries start at 1: a typed 0 is the shortest note, not a silent one.
    setMode (modeDuration);
    EXPECT_EQ (view.getSlider (4).getBox().getRange(), juce::Range<int> (1, 100));
}

TEST_F (StepGridTest, PlayColumnRepaintsOnlyTheColumnsItLeavesAndEnters)
{
    zotune::test::FakePlayHead host;
    juce::AudioBuffer<float> audio (2, 512);
    auto& playhead = harness.playhead;

    // Plays one block as a host would: the play head takes the host's position and returns the
    // sample at which playing starts in the block, and the riff renders from there to the end.
    const auto play = [&] (juce::int64 position)
    {
        host.set (position, 120.0, true);
        const int s = playhead.fillFromHost (&host, 512, 44100.0);
        juce::MidiBuffer out;
        riff().setBlockSize (512);
        riff().getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, s, 512 - s), out);
    };

    auto& position = view.getPosition();
    // The timer callback is called by hand, so the test decides when the play column is updated
    // and does not wait for real time.
    position.timerCallback();
    EXPECT_EQ (position.getShownStep(), KTSequencerView::Position::none) << "stopped";

    juce::int64 samples = 0;
    play (samples);
    // Created after the first block and before the callback, so it records what the callback
    // repaints.
    zotune::test::RepaintRecorder recorder (view);
    position.timerCallback();
    const auto first = position.getShownStep();
    ASSERT_LT (first, 16);
    const auto column = [&] (int step) { return position.getBoundsInParent().getX() + (int) ((float) step * view.getColumnWidth()); };
    EXPECT_FALSE (recorder.wholeComponent());
    // The 4 px allow for rounding: columns are 49.875 px wide, while repaint areas have whole
    // pixels.
    EXPECT_LE (recorder.areas().getBounds().getWidth(), (int) view.getColumnWidth() + 4);
    EXPECT_NEAR (recorder.areas().getBounds().getX(), column (first), 2);

    // Until the step changes nothing is repainted.
    recorder.clear();
    position.timerCallback();
    EXPECT_TRUE (recorder.areas().isEmpty());

    // The blocks follow on without a gap, 512 samples apart, so the play head sees steady playback
    // and no jump. The loop ends with the first block that shows another step.
    while (riff().getDisplayStep() == first)
        play (samples += 512);

    const auto next = riff().getDisplayStep();
    position.timerCallback();
    EXPECT_EQ (position.getShownStep(), next);
    EXPECT_FALSE (recorder.wholeComponent());
    EXPECT_EQ (recorder.areas().getNumRectangles() > 0, true);
    const auto repainted = recorder.areas().getBounds();
    // The bounds enclose both the column left and the one entered, so they begin at the lower of
    // the two steps, whichever way the playback moved.
    EXPECT_NEAR (repainted.getX(), column (std::min (first, next)), 2);
    EXPECT_LE (repainted.getWidth(), 2 * (int) view.getColumnWidth() + 4) << "the two neighbouring columns, no more";

    // Switched off, the riff shows no play column.
    riff().setActive (false);
    recorder.clear();
    position.timerCallback();
    EXPECT_EQ (position.getShownStep(), KTSequencerView::Position::none);
}

TEST_F (StepGridTest, TiesAndSustainAreDrawnBetweenTheRightSteps)
{
    setMode (modePitch);
    // The range ends at step 3, so the empty step that sustain is to fill is still one that plays.
    riff().setRange ({ 0, 3 });
    setSteps ({ { 0, note (64) }, { 1, note (64) }, { 2, note (67) } });

    // Tie joins 0 and 1 (same pitch); sustain carries 2 into the empty step 3.
    const auto connectorPixelsBetween = [&] (int step, int pitch)
    {
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        // Looks 3 px past the border between a step and the next, in the row of the first step's
        // note. For step 0 at pitch 64 that is x = 92 + 3 and y = 170.
        const auto x = juce::roundToInt (view.getLabelWidth() + (float) (step + 1) * view.getColumnWidth());
        const auto y = juce::roundToInt ((72.0f - (float) pitch + 0.5f) * view.getRowHeight());
        return image.getPixelAt (x + 3, y) == KTColours::gradientLeft;
    };

    // The baseline: step 1 has its own note in this row, and the check after the tie proves
    // something only if that note does not show the connector's colour by itself.
    EXPECT_FALSE (connectorPixelsBetween (0, 64));
    riff().setTie (true);
    zotune::test::drainMessages();
    EXPECT_TRUE (connectorPixelsBetween (0, 64));
    EXPECT_FALSE (connectorPixelsBetween (1, 64)) << "step 2 plays another pitch";
    // A tie needs a note on the other side, so step 2 does not reach into the empty step 3.
    EXPECT_FALSE (connectorPixelsBetween (2, 67));

    riff().setTie (false);
    riff().setSustain (true);
    zotune::test::drainMessages();
    // With the tie off again, sustain alone does not join two steps that both hold a note.
    EXPECT_FALSE (connectorPixelsBetween (0, 64));
    EXPECT_TRUE (connectorPixelsBetween (2, 67));
}

#endif
