/*
 * Drives sequencer panels with simulated mouse gestures and direct component calls, then checks
 * what arrives in the riffs, in the other panels and in the undo history. The fixture builds one
 * panel per riff over a single shared manager, so a change made through one panel can be watched
 * in the rest. A typical test prepares the riffs, drains the message queue, takes the undo index
 * as a baseline, acts, drains again and compares. The draining matters because riffs and panels
 * follow each other by message: a check made too early would see the old state.
 */
#if ZOTUNE_HAS_UI

#include "KTSequencerPanel.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::MouseGesture;

namespace
{
    /** The four panels of an editor of 1024 x 768 (each 1024 x 496), over one manager,
        with riff 0 selected. */
    class SequencerPanelTest : public ::testing::Test
    {
    public:
        SequencerPanelTest()
        {
            for (int i = 0; i < KTGlobal::numRiffs; ++i)
            {
                panels[(size_t) i] = std::make_unique<KTSequencerPanel> (manager(), (uint8_t) i);
                panels[(size_t) i]->setBounds (0, 0, 1024, 496);
                // Only the selected riff's panel is visible; the others still exist and follow
                // their riffs, which lets tests read their controls.
                panels[(size_t) i]->setVisible (i == 0);
            }

            // Anything queued while the panels were built is delivered here, so a test body starts
            // from a settled state.
            zotune::test::drainMessages();
        }

        ~SequencerPanelTest() override
        {
            // The panels would be destroyed with the fixture anyway, but resetting them here lets
            // the drain below run after they are gone and while the manager they were given still
            // exists.
            for (auto& p : panels)
                p.reset();

            zotune::test::drainMessages();
        }

        KTManager& manager()                 { return harness.manager; }
        KTSequencer& riff (int i)            { return manager().getRiff (i); }
        KTSequencerPanel& panel (int i = 0)  { return *panels[(size_t) i]; }
        KTUndoManager& undo()                { return manager().getUndoManager(); }

        // Call this after the setup and before the action under test. It drains first, so that
        // work still queued by the setup is finished before the baseline is taken and does not
        // count as part of the action.
        void startCounting()
        {
            zotune::test::drainMessages();
            undoIndexBefore = undo().getIndex();
        }

        // Undo steps since startCounting(). The index runs round a ring of numSlots entries, so
        // numSlots is added before the modulo to keep the difference from going negative: from
        // numSlots - 1 to 1 gives (1 - (numSlots - 1) + numSlots) % numSlots = 2. A full round of
        // numSlots steps would read as 0, so keep the counted part of a test shorter than that.
        int committedSteps()                 { return (undo().getIndex() - undoIndexBefore + KTUndoManager::numSlots) % KTUndoManager::numSlots; }

        /** The middle of a child, in the panel's coordinates. */
        static juce::Point<float> centreOf (juce::Component& c)     { return c.getBoundsInParent().getCentre().toFloat(); }

        void setAllMode (bool on)
        {
            manager().setAllMode (on);
            zotune::test::drainMessages();
        }

        // Must stay declared before the panels: members are destroyed in reverse order, and the
        // panels were built with a reference to this harness's manager.
        zotune::test::ManagerHarness harness;
        std::array<std::unique_ptr<KTSequencerPanel>, KTGlobal::numRiffs> panels;
        // The undo index at the last startCounting(); committedSteps() means nothing until that
        // has been called.
        int undoIndexBefore = 0;
    };
}

TEST_F (SequencerPanelTest, ShowsTheRiffsStateWhenBuilt)
{
    auto& r = riff (2);
    r.setQuantization (noteLength1_8T, false);
    r.setShuffle (30.0, false);
    r.setStepsCount (24);
    r.setRange ({ 3, 10 });
    r.setTie (true);
    r.setKey (5);
    r.setMode (modeVelocity);
    r.getDice().setPitch ({ 48, 60 });
    r.getDice().setRootNotesOn (true);
    zotune::test::drainMessages();

    // A new panel is built after the riff has changed, and nothing is drained before the checks.
    // The values must therefore come from construction itself, not from change messages such as
    // those the fixture's own panel for riff 2 received.
    KTSequencerPanel p (manager(), 2);
    p.setBounds (0, 0, 1024, 496);

    // Combo item IDs are the enum value plus one, because JUCE keeps ID 0 for "nothing selected".
    EXPECT_EQ (p.quantizeCombo->getSelectedId(), (int) noteLength1_8T + 1);
    EXPECT_EQ ((int) p.shuffleSlider->getValue(), 30);
    EXPECT_EQ (p.stepsBox->getValue(), 24);
    // Both ends of a range belong to it, so 3..10 is 10 - 3 + 1 = 8 steps.
    EXPECT_EQ (p.loopBox->getValue(), 8);
    // The longest loop reaches from the start to the last step: 24 steps with a start at 3 leave
    // 24 - 3 = 21.
    EXPECT_EQ (p.loopBox->getRange(), juce::Range<int> (1, 21));
    EXPECT_EQ (p.rangeBar->getStart(), 3);
    EXPECT_EQ (p.rangeBar->getEnd(), 10);
    EXPECT_TRUE (p.tieSwitch->getToggleState());
    EXPECT_TRUE (p.rootNotesSwitch->getToggleState());
    EXPECT_TRUE (p.keyButtons[5]->getToggleState());
    EXPECT_FALSE (p.keyButtons[0]->getToggleState());
    EXPECT_TRUE (p.modeButtons[modeVelocity]->getToggleState());
    EXPECT_TRUE (p.modeLabels[modeVelocity]->getToggleState());
    // The scroll bar runs opposite to pitch, with high notes at its low end: the pitches 48..60
    // become 127 - 60 = 67 to 127 - 48 = 79.
    EXPECT_EQ (p.pitchScrollBar->getCurrentRange(), juce::Range<double> (67.0, 79.0));
    EXPECT_EQ (p.stepsBox->getComponentID(), "Steps");
    EXPECT_EQ (p.loopBox->getComponentID(), "Loop");
    EXPECT_EQ (p.rootNotesStepper->getComponentID(), "Root Notes");
    EXPECT_EQ (p.densityResetButton->getName(), "densityStepperResetButton");

    // The grid and the controls around it sit where a 1024 x 768 editor puts them.
    EXPECT_EQ (p.view->getBounds(), juce::Rectangle<int> (134 + 61, 34 + 49, 1024 - 268 - 122, 496 - 83 - 32));
    EXPECT_GT (p.rangeBar->getWidth(), 0);
    EXPECT_GT (p.rangeSlider->getHeight(), 0);
}

TEST_F (SequencerPanelTest, NoteLengthGoesToAllRiffsOnlyInAllRiffsMode)
{
    for (bool allMode : { false, true })
    {
        SCOPED_TRACE (allMode ? "all riffs" : "own riff");
        setAllMode (allMode);
        // Puts every riff back to the same length, since the previous pass has changed at least
        // riff 0. The drain in startCounting() then brings the combo back too; without that,
        // choosing 1/32 again would be no change for the combo and JUCE would send no
        // notification.
        for (int i = 0; i < 4; ++i)
            riff (i).setQuantization (noteLength1_16, true);
        startCounting();

        panel().quantizeCombo->setSelectedId ((int) noteLength1_32 + 1, juce::sendNotificationSync);
        zotune::test::drainMessages();

        for (int i = 0; i < 4; ++i)
        {
            const auto changed = allMode || i == 0;
            EXPECT_EQ (riff (i).getQuantization(), changed ? noteLength1_32 : noteLength1_16) << i;
            EXPECT_EQ (panel (i).quantizeCombo->getSelectedId(), (changed ? noteLength1_32 : noteLength1_16) + 1) << i;
        }

        // One choice is one undo step, whether it reached one riff or all four.
        EXPECT_EQ (committedSteps(), 1);
    }
}

TEST_F (SequencerPanelTest, ValuesForAllStepsGoToTheTargetRiffsInOneUndoStepPerDrag)
{
    setAllMode (true);
    startCounting();

    auto& slider = *panel().durationAllSlider;
    MouseGesture mouse (panel());
    const auto area = slider.getBoundsInParent().toFloat();
    // Press, drag and release are sent separately so that the value changes during the gesture;
    // only the whole of it may count as one undo step.
    mouse.press ({ area.getX() + area.getWidth() * 0.3f, area.getCentreY() });
    mouse.drag ({ area.getX() + area.getWidth() * 0.5f, area.getCentreY() });
    mouse.release ({ area.getX() + area.getWidth() * 0.5f, area.getCentreY() });
    zotune::test::drainMessages();

    // Half way along the slider should give roughly 50. The exact number depends on the layout, so
    // it is read back and the riffs are compared with that.
    const auto value = (int) slider.getValue();
    EXPECT_GT (value, 40);
    EXPECT_LT (value, 60);

    // The riffs play 16 steps by default, so step 63 shows that the value is also written to steps
    // beyond the current count.
    for (int i = 0; i < 4; ++i)
        for (int s : { 0, 15, 63 })
            EXPECT_EQ (riff (i).getStep (s).duration, value) << "riff " << i << " step " << s;

    EXPECT_EQ (panel().durationLabel->getText(), juce::String (value));
    EXPECT_EQ ((int) panel (1).durationAllSlider->getValue(), 100) << "the other panels' sliders stay where they were";
    EXPECT_EQ (committedSteps(), 1);
    EXPECT_FALSE (undo().isActionOpen());

    // Riff 3 is not the panel's own riff: seeing it restored shows that the single step covers the
    // other targets as well.
    undo().undo();
    EXPECT_EQ (riff (3).getStep (0).duration, 100);
}

TEST_F (SequencerPanelTest, DraggingThePitchForAllBoxUpRaisesEveryTargetRiffsNotesInOneUndoStep)
{
    setAllMode (true);
    for (int i = 0; i < 4; ++i)
        riff (i).setPitchForAllSteps (60, true);
    startCounting();

    // 40 pixels up between the box's buttons, of 16 x its height (32 pixels) for the
    // whole range: ceil (-40 x 127 / 512) = -9 steps, A3.
    auto& box = *panel().pitchAllBox;
    // The expected pitch rests on this height (16 x 32 = 512 pixels for the whole range), so the
    // test stops here if the layout differs.
    ASSERT_EQ (box.getHeight(), 32);
    const auto centre = centreOf (box);
    MouseGesture (panel()).dragFromTo (centre, centre.translated (0.0f, -40.0f));
    zotune::test::drainMessages();

    // Nine steps up from the 60 set above.
    EXPECT_EQ (box.getValue(), 69);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (riff (i).getStep (5).pitch, 69) << "riff " << i;
    EXPECT_EQ (committedSteps(), 1);
    EXPECT_FALSE (undo().isActionOpen());

    undo().undo();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (riff (i).getStep (5).pitch, 60) << "undone, riff " << i;
}

TEST_F (SequencerPanelTest, LoopAndRangeInAllRiffsModeKeepEveryRiffInsideItsOwnSteps)
{
    // Riffs of 16, 4, 8 and 32 steps.
    const int counts[] = { 16, 4, 8, 32 };
    for (int i = 0; i < 4; ++i)
        riff (i).setStepsCount ((uint8_t) counts[i]);
    riff (0).setRange ({ 2, 9 });
    zotune::test::drainMessages();
    setAllMode (true);

    const auto expectRanges = [&] (std::array<KTSequencerRange, 4> expected)
    {
        zotune::test::drainMessages();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ ((int) riff (i).getRange().start, (int) expected[(size_t) i].start) << "riff " << i;
            EXPECT_EQ ((int) riff (i).getRange().end, (int) expected[(size_t) i].end) << "riff " << i;
            // The end is the index of the last step in the range, so it must be strictly below the
            // step count.
            EXPECT_LT (riff (i).getRange().end, riff (i).getStepsCount()) << "riff " << i;
            EXPECT_EQ (panel (i).rangeBar->getEnd(), riff (i).getRange().end) << "each bar shows its riff";
        }
    };

    // "Loop" 4 from the selected riff's start 2: 2..5 wherever it fits.
    panel().loopBox->setValue (4);
    // The box's value is set and the panel's callback then called by hand, so this part needs no
    // mouse gesture.
    panel().sliderBoxChanged (panel().loopBox.get());
    expectRanges ({ KTSequencerRange { 2, 5 }, { 2, 3 }, { 2, 5 }, { 2, 5 } });

    // The range bar's end dragged to step 12: the shorter riffs stop at their last step.
    MouseGesture mouse (panel());
    auto& bar = *panel().rangeBar;
    // A point 0.9 of the way across cell c, in panel coordinates. Riff 0 has 16 steps, so a cell
    // is a sixteenth of the bar; being near the cell's right edge makes the press at cell 5 take
    // hold of the range's end rather than its start.
    const auto cell = [&] (int c) { return bar.getBoundsInParent().toFloat().getTopLeft() + juce::Point<float> (((float) c + 0.9f) * (float) bar.getWidth() / 16.0f, bar.getHeight() * 0.5f); };
    mouse.press (cell (5));
    mouse.drag (cell (12));
    mouse.release (cell (12));
    expectRanges ({ KTSequencerRange { 2, 12 }, { 2, 3 }, { 2, 7 }, { 2, 12 } });

    // The start moved past a short riff's end: that riff keeps a one-step range at its end.
    bar.setRange (9, 12, true);
    expectRanges ({ KTSequencerRange { 9, 12 }, { 3, 3 }, { 7, 7 }, { 9, 12 } });

    // Outside all-riffs mode only the panel's own riff changes.
    setAllMode (false);
    bar.setRange (0, 15, true);
    expectRanges ({ KTSequencerRange { 0, 15 }, { 3, 3 }, { 7, 7 }, { 9, 12 } });
}

TEST_F (SequencerPanelTest, RangeHandlesInAllRiffsModeLeaveAloneARiffTheyWouldTurnInsideOut)
{
    // Only the dragged edge is passed on. With the start at 8, riff 3 goes from 4..10 to 8..10 and
    // keeps its own end, while riff 1 (0..3) would have its start behind its end and so stays as
    // it was. With the end at 5, riff 1 grows to 0..5 and riff 2 (8..12) is the one left alone.
    struct Case
    {
        const char* name;
        // The fractions choose the handle: 0.1 is close to the left edge of cell 0, where the
        // start sits, and 15.9 close to the right edge of cell 15, where the end sits.
        float fromCell, toCell;   // the cell's index plus where across it the pointer is
        std::array<KTSequencerRange, 4> expected;
    };

    // Riff 0 (the panel's) spans 0..15; the others 0..3, 8..12 and 4..10.
    const Case cases[] = {
        { "start to 8", 0.1f, 8.1f, { KTSequencerRange { 8, 15 }, { 0, 3 }, { 8, 12 }, { 8, 10 } } },
        { "end to 5",   15.9f, 5.9f, { KTSequencerRange { 0, 5 }, { 0, 5 }, { 8, 12 }, { 4, 5 } } },
    };

    setAllMode (true);
    auto& bar = *panel().rangeBar;
    const auto at = [&] (float cell)
    {
        return bar.getBoundsInParent().toFloat().getTopLeft()
             + juce::Point<float> (cell * (float) bar.getWidth() / 16.0f, (float) bar.getHeight() * 0.5f);
    };

    // A quick move lands on the target cell at once; a slow one passes over every cell
    // on the way, across other riffs' ends. Both must leave the same ranges.
    for (const bool slow : { false, true })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (slow ? ", slow" : ", quick"));
        const KTSequencerRange before[] = { { 0, 15 }, { 0, 3 }, { 8, 12 }, { 4, 10 } };
        for (int i = 0; i < 4; ++i)
            riff (i).setRange (before[i]);
        zotune::test::drainMessages();
        startCounting();

        MouseGesture mouse (panel());
        mouse.press (at (c.fromCell));
        const float direction = c.toCell > c.fromCell ? 1.0f : -1.0f;
        // Multiplying both sides by the direction lets one comparison serve both ways: the start
        // visits 1.1 to 7.1, the end 14.9 down to 6.9. On the way the start passes cells 1 to 3,
        // which are valid for riff 1, yet that riff must finish at 0..3. The outcome has to depend
        // on the ranges at the press, not on those left by the previous move.
        if (slow)
            for (float cell = c.fromCell + direction; cell * direction < c.toCell * direction; cell += direction)
                mouse.drag (at (cell));
        mouse.drag (at (c.toCell));
        mouse.release (at (c.toCell));
        zotune::test::drainMessages();

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (riff (i).getRange(), c.expected[(size_t) i]) << "riff " << i;

        EXPECT_EQ (committedSteps(), 1);
        undo().undo();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (riff (i).getRange(), before[i]) << "undone, riff " << i;
    }
}

TEST_F (SequencerPanelTest, StepsAndLoopBoxesActOnlyForTheSelectedRiff)
{
    startCounting();
    // Panel 1 belongs to a riff that is not selected, so neither box may reach its riff, even
    // though the callbacks are called directly.
    panel (1).stepsBox->setValue (8);
    panel (1).sliderBoxChanged (panel (1).stepsBox.get());
    panel (1).loopBox->setValue (2);
    panel (1).sliderBoxChanged (panel (1).loopBox.get());
    zotune::test::drainMessages();
    EXPECT_EQ (riff (1).getStepsCount(), 16) << "riff 1 is not selected";
    EXPECT_EQ (riff (1).getRange(), (KTSequencerRange { 0, 15 }));

    panel().stepsBox->setValue (8);
    panel().sliderBoxChanged (panel().stepsBox.get());
    zotune::test::drainMessages();
    EXPECT_EQ (riff (0).getStepsCount(), 8);
    // The selected riff's box acts on that riff alone here, because all-riffs mode is off.
    EXPECT_EQ (riff (1).getStepsCount(), 16);
}

TEST_F (SequencerPanelTest, FewerStepsNarrowTheBoxesWithoutChangingTheDice)
{
    riff (0).getDice().setDensitySteps (12);
    riff (0).setRange ({ 3, 15 });
    zotune::test::drainMessages();

    // Cutting the riff to 8 steps also pulls its range's end from 15 back to 7, while the start
    // stays at 3.
    riff (0).setStepsCount (8);
    zotune::test::drainMessages();

    EXPECT_EQ (panel().stepsBox->getValue(), 8);
    // The dice still holds 12, but the box can show no more than the 8 steps there are.
    EXPECT_EQ (panel().densityStepsBox->getValue(), 8);
    EXPECT_EQ (panel().densityStepsBox->getRange(), juce::Range<int> (0, 8));
    EXPECT_EQ (riff (0).getDice().getDensitySteps(), 12) << "the panel only shows";
    // From step 3, at most 8 - 3 = 5 steps remain, and the shortened range 3..7 fills them all.
    EXPECT_EQ (panel().loopBox->getRange(), juce::Range<int> (1, 5));
    EXPECT_EQ (panel().loopBox->getValue(), 5);

    riff (0).getDice().setActiveNotes (5);
    zotune::test::drainMessages();
    // The number of active notes is the upper limit for root notes, and the stepper takes it over
    // when the dice changes.
    EXPECT_EQ (panel().rootNotesStepper->maximum, 5);
}

TEST_F (SequencerPanelTest, KeyButtonsRecordAnUndoStepEvenForTheLitKey)
{
    startCounting();
    MouseGesture mouse (panel());

    mouse.click (centreOf (*panel().keyButtons[7]));
    zotune::test::drainMessages();
    EXPECT_EQ (riff (0).getScale().getKey(), 7);
    EXPECT_TRUE (panel().keyButtons[7]->getToggleState());
    EXPECT_FALSE (panel().keyButtons[0]->getToggleState());

    // Clicking the lit key changes neither the button nor the riff's key, but it still counts as a
    // step, which makes two in all.
    mouse.click (centreOf (*panel().keyButtons[7]));
    zotune::test::drainMessages();
    EXPECT_TRUE (panel().keyButtons[7]->getToggleState()) << "a radio button stays lit";
    EXPECT_EQ (riff (0).getScale().getKey(), 7);
    EXPECT_EQ (committedSteps(), 2);
}

TEST_F (SequencerPanelTest, ModeButtonsAndLabelsSwitchTheModeWithoutAnUndoStep)
{
    setAllMode (true);
    startCounting();
    MouseGesture mouse (panel());

    mouse.click (centreOf (*panel().modeButtons[modeDuration]));
    zotune::test::drainMessages();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (riff (i).getMode(), modeDuration) << i;

    setAllMode (false);
    mouse.click (centreOf (*panel().modeLabels[modeVelocity]));
    // Checked before the drain on purpose; draining first would deliver the click and make this
    // check fail.
    EXPECT_EQ (riff (0).getMode(), modeDuration) << "the label's click reaches its button one message later";
    zotune::test::drainMessages();
    EXPECT_EQ (riff (0).getMode(), modeVelocity);
    EXPECT_EQ (riff (1).getMode(), modeDuration);
    EXPECT_TRUE (panel().modeButtons[modeVelocity]->getToggleState());
    EXPECT_TRUE (panel().modeLabels[modeVelocity]->getToggleState());
    EXPECT_FALSE (panel().modeLabels[modeDuration]->getToggleState());
    // Switching modes is left out of the undo history, with all riffs as well as with one.
    EXPECT_EQ (committedSteps(), 0);
}

TEST_F (SequencerPanelTest, SwitchesAndDensityResetAreUndoStepsOnTheTargetRiffs)
{
    setAllMode (true);
    // Gives the density reset something to change, on a riff other than the panel's own. It comes
    // before startCounting(), so it is not counted.
    riff (2).setDensityForOneStep (3, 5);
    startCounting();
    MouseGesture mouse (panel());

    mouse.click (centreOf (*panel().tieSwitch));
    mouse.click (centreOf (*panel().sustainSwitch));
    mouse.click (centreOf (*panel().rootNotesSwitch));
    mouse.click (centreOf (*panel().densityResetButton));
    zotune::test::drainMessages();

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (riff (i).getTie()) << i;
        EXPECT_TRUE (riff (i).getSustain()) << i;
        EXPECT_TRUE (riff (i).getDice().getRootNotesOn()) << i;
        EXPECT_TRUE (panel (i).tieSwitch->getToggleState()) << i;
    }

    EXPECT_EQ (riff (2).getStep (3).density, 1);
    // Each of the four clicks is a step of its own, although each one changed four riffs.
    EXPECT_EQ (committedSteps(), 4);
}

TEST_F (SequencerPanelTest, PitchScrollBarMovesTheDiceWindowAndOnlyAUserMoveChangesTheDice)
{
    // The two windows differ in place and in width (12 and 5), so equal results below mean that
    // the targets take over the bar's range as a whole and are not each shifted from where they
    // were.
    riff (0).getDice().setPitch ({ 40, 52 });
    riff (1).getDice().setPitch ({ 30, 35 });
    zotune::test::drainMessages();
    setAllMode (true);

    // A thumb covering 55..67 is the pitch range 60..72, its width kept.
    panel().pitchScrollBar->setCurrentRange ({ 55.0, 67.0 }, juce::sendNotificationSync);
    zotune::test::drainMessages();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (riff (i).getDice().getPitch(), juce::Range<int> (60, 72)) << i;

    // A change of one riff's dice (its range slider, undo, MIDI) only moves the bar:
    // nothing comes back through it onto the other riffs.
    riff (2).getDice().setPitch ({ 20, 30 });
    zotune::test::drainMessages();
    // The second drain delivers what handling the first round may have posted. A change echoed
    // back by the bar could need that extra round to show up.
    zotune::test::drainMessages();
    // Mirrored as above: 127 - 30 = 97 and 127 - 20 = 107.
    EXPECT_EQ (panel (2).pitchScrollBar->getCurrentRange(), juce::Range<double> (97.0, 107.0));
    EXPECT_EQ (riff (2).getDice().getPitch(), juce::Range<int> (20, 30));
    for (int i : { 0, 1, 3 })
        EXPECT_EQ (riff (i).getDice().getPitch(), juce::Range<int> (60, 72)) << i;
}

TEST_F (SequencerPanelTest, DiceRangeChangesReachTheTargetRiffsInOneUndoStep)
{
    // One way of changing a dice range: the mode that makes the range slider show it, how to read
    // and write it on a dice, and the gesture that moves it.
    struct Case
    {
        const char* name;
        KTMode mode;
        std::function<juce::Range<int> (KTDice&)> read;
        std::function<void (KTDice&, juce::Range<int>)> write;
        std::function<void (MouseGesture&, KTRangeSlider&)> gesture;
    };

    // The buttons and the track lie inside the range slider, so their bounds are relative to their
    // own parent and must be converted before a gesture on the panel can use them.
    const auto inPanel = [this] (juce::Component& c)
    {
        return panel().getLocalArea (c.getParentComponent(), c.getBounds()).toFloat();
    };

    const Case cases[] = {
        { "plus", modePitch, [] (KTDice& d) { return d.getPitch(); }, [] (KTDice& d, juce::Range<int> r) { d.setPitch (r); },
          [&] (MouseGesture& m, KTRangeSlider& s) { m.click (inPanel (s.incButton).getCentre()); } },
        { "minus", modePitch, [] (KTDice& d) { return d.getPitch(); }, [] (KTDice& d, juce::Range<int> r) { d.setPitch (r); },
          [&] (MouseGesture& m, KTRangeSlider& s) { m.click (inPanel (s.decButton).getCentre()); } },
        { "thumb", modeDuration, [] (KTDice& d) { return d.getDuration(); }, [] (KTDice& d, juce::Range<int> r) { d.setDuration (r); },
          [&] (MouseGesture& m, KTRangeSlider& s)
          {
              const auto track = inPanel (s.durationSlider);
              m.press ({ track.getCentreX(), track.getBottom() - 20.0f });
              zotune::test::drainMessages();      // two-value sliders report their moves by message
              m.drag ({ track.getCentreX(), track.getBottom() - 60.0f });
              zotune::test::drainMessages();
              m.release ({ track.getCentreX(), track.getBottom() - 60.0f });
          } },
    };

    // All four ranges differ, so the other riffs can only end up equal to riff 0 if the change was
    // passed on to them.
    const juce::Range<int> before[] = { { 20, 30 }, { 40, 52 }, { 60, 61 }, { 10, 90 } };

    for (const bool allMode : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (allMode ? ", all riffs" : ", own riff"));
            setAllMode (allMode);
            riff (0).setMode (c.mode);

            for (int i = 0; i < 4; ++i)
                c.write (riff (i).getDice(), before[i]);

            startCounting();
            auto& slider = *panel().rangeSlider;
            MouseGesture mouse (panel());
            mouse.alsoDeliverTo (slider);
            c.gesture (mouse, slider);
            zotune::test::drainMessages();

            const auto changed = c.read (riff (0).getDice());
            // Guards against a gesture that missed its target: in the own-riff passes, the
            // comparison of the other riffs below would succeed even if nothing had happened.
            EXPECT_NE (changed, before[0]);

            for (int i = 1; i < 4; ++i)
                EXPECT_EQ (c.read (riff (i).getDice()), allMode ? changed : before[i]) << "riff " << i;

            EXPECT_EQ (committedSteps(), 1);
            EXPECT_FALSE (undo().isActionOpen());

            // One undo must bring back four different ranges, not one common value.
            undo().undo();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (c.read (riff (i).getDice()), before[i]) << "undone, riff " << i;
        }
    }
}

TEST_F (SequencerPanelTest, ShuffleFollowsTheRiffAndReachesAllRiffsInAllRiffsMode)
{
    // First the direction from riff to panel: the slider and its label follow a change made on the
    // riff itself.
    riff (0).setShuffle (40.0, true);
    zotune::test::drainMessages();
    EXPECT_EQ ((int) panel().shuffleSlider->getValue(), 40);
    EXPECT_EQ (panel().shuffleLabel->getText(), "40");

    setAllMode (true);
    // Then the other direction: one panel's slider sets every riff, and the remaining panels
    // follow their riffs once the messages are delivered.
    panel().shuffleSlider->setValue (70.0, juce::sendNotificationSync);
    zotune::test::drainMessages();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ (riff (i).getShuffle(), 70.0) << i;
        EXPECT_EQ ((int) panel (i).shuffleSlider->getValue(), 70) << i;
    }
}

#endif
