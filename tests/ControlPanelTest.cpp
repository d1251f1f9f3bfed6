/*
 * Works the control panel with simulated mouse gestures and menu choices and checks the manager's
 * riffs, then changes riffs in code and checks what the controls show. The fixture keeps the
 * manager in a harness and builds the panel on it only when a test calls makePanel, so riffs,
 * scales and modes can be prepared first. The effect of a click is read straight from the manager,
 * but a control follows a change made elsewhere only after drainMessages has run. Whole riffs are
 * compared as text through signatures, before an action, after it and after undo.
 */
#include "KTControlPanel.h"
#include "KTMidiMappingPanel.h"

#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::MouseGesture;
using zotune::test::drainMessages;

namespace
{
    // One flag sets both the pitch lock and the volume lock, so a locked note gives the reset
    // locks action something to clear. Duration, volume and the other fields keep the defaults of
    // KTStep.
    KTStep note (int pitch, bool locked = false)
    {
        KTStep s;
        s.initialized = true;
        s.pitch = pitch;
        s.lockPitch = locked;
        s.lockVolume = locked;
        return s;
    }

    /** What an action may change in a riff, as one comparable text. */
    std::string signature (KTSequencer& riff)
    {
        juce::String s;

        for (int i = 0; i < riff.getStepsCount(); ++i)
        {
            // An empty step prints "-" for its pitch but still prints its locks, duration and
            // volume, so a change to those is seen on empty steps too. A locked note of pitch 40
            // starts with "40LV/". The active flag and the density are not written, so equal texts
            // say nothing about them.
            const auto& st = riff.getStep (i);
            s << (st.initialized ? juce::String (st.pitch) : "-") << (st.lockPitch ? "L" : "") << (st.lockVolume ? "V" : "")
              << "/" << (int) st.duration << "/" << (int) st.volume << " ";
        }

        const auto& dice = riff.getDice();
        s << "inf " << (int) riff.getInfinity() << " x" << (int) riff.getInfinityTimes() << " motion " << (int) riff.getMotion()
          << " locks " << (int) dice.getLockPitch() << (int) dice.getLockDuration() << (int) dice.getLockVolume() << (int) dice.getLockDensity()
          << " notes " << (int) dice.getActiveNotes() << " scale " << (int) riff.getScale().getType();
        return s.toStdString();
    }

    // Members are destroyed in reverse order, so the order here matters: the harness holds a
    // pointer to devices and must go before it, and the panel must go before the harness whose
    // manager it uses. TearDown does the last two explicitly.
    class ControlPanelTest : public ::testing::Test
    {
    public:
        const zotune::test::ScopedUserScales keptUserScales;
        zotune::test::FakeMidiDevices devices;
        std::unique_ptr<zotune::test::ManagerHarness> harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
        std::unique_ptr<KTControlPanel> panel;

        KTManager& manager()                { return harness->manager; }
        KTSequencer& riff (int i)           { return manager().getRiff (i); }

        // Builds the panel on the manager of the current harness, so it has to be called again
        // whenever the harness is replaced. The layout test depends on the size given here.
        void makePanel()
        {
            panel = std::make_unique<KTControlPanel> (manager());
            panel->setBounds (0, 0, 1024, 119);
            panel->setVisible (true);
        }

        void TearDown() override
        {
            // The panel goes first because it works on the harness's manager. Messages still
            // queued are then delivered while that manager exists, and only afterwards is the
            // harness destroyed.
            panel.reset();
            drainMessages();
            harness.reset();
        }

        /** Notes out of the scale, locks on some steps, an uneven pattern. */
        void putPatterns()
        {
            // Steps 2, 5, 8, 11 and 14 stay empty and the other eleven get notes. Of these, steps
            // 0, 4 and 12 are locked; step 8 would be, but it is empty. The riff number shifts the
            // pitch, so the riffs differ: step 4 of riff 1 gets 40 + 7 + 20 = 67.
            for (int r = 0; r < KTGlobal::numRiffs; ++r)
                for (int i = 0; i < 16; ++i)
                    if (i % 3 != 2)
                        riff (r).setStep ((uint8_t) i, note (40 + r * 7 + i * 5, i % 4 == 0));
        }

        // getBounds is relative to the parent of c, and the gesture takes the point as one in the
        // panel. This therefore holds only for direct children of the panel; a control nested
        // deeper needs a gesture on its own parent.
        void click (juce::Component& c)     { MouseGesture (*panel).click (c.getBounds().getCentre().toFloat()); }

        // The index in the result is the riff number, so two results can be compared riff by riff
        // or as a whole.
        std::vector<std::string> signatures()
        {
            std::vector<std::string> result;

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
                result.push_back (signature (riff (r)));

            return result;
        }
    };
}

TEST_F (ControlPanelTest, LayoutAtTheEditorsDefaultSize)
{
    makePanel();
    EXPECT_EQ (panel->diceButton->getBounds(), juce::Rectangle<int> (477, 24, 70, 70));

    // Each button is 47 wide with a gap of 4, which gives the spacing of 51: riff 3 starts at 133
    // + 153 = 286. The all button below takes the next place in the same row, at 337.
    for (int i = 0; i < KTGlobal::numRiffs; ++i)
        EXPECT_EQ (panel->riffButtons[(size_t) i]->getBounds(), juce::Rectangle<int> (133 + 51 * i, 0, 47, 47));

    EXPECT_EQ (panel->allButton->getX(), 133 + 51 * 4);
    EXPECT_EQ (panel->scaleCombo->getX(), panel->fitToScaleButton->getRight());
    EXPECT_LT (panel->motionButtons[2]->getRight(), panel->diceButton->getX());
    EXPECT_GT (panel->reverseButton->getX(), panel->diceButton->getRight());
}

// Runs each control twice, once for the selected riff and once for all riffs. The text before the
// click is the reference both for what must change and for what a single undo must bring back.
TEST_F (ControlPanelTest, EachActionIsOneUndoStepOnItsTargets)
{
    struct Case
    {
        const char* name;
        // A function and not a stored reference, because the panel is rebuilt for each run and its
        // controls exist only after makePanel.
        std::function<juce::Component& (KTControlPanel&)> control;
    };

    const Case cases[] {
        { "dice",          [] (KTControlPanel& p) -> juce::Component& { return *p.diceButton; } },
        { "erase",         [] (KTControlPanel& p) -> juce::Component& { return *p.eraseButton; } },
        { "reverse",       [] (KTControlPanel& p) -> juce::Component& { return *p.reverseButton; } },
        { "fit to scale",  [] (KTControlPanel& p) -> juce::Component& { return *p.fitToScaleButton; } },
        { "reset locks",   [] (KTControlPanel& p) -> juce::Component& { return *p.resetLocksButton; } },
        { "infinity",      [] (KTControlPanel& p) -> juce::Component& { return *p.infinityButton; } },
        { "lock dice",     [] (KTControlPanel& p) -> juce::Component& { return *p.lockDiceButton; } },
        { "ping-pong",     [] (KTControlPanel& p) -> juce::Component& { return *p.motionButtons[2]; } },
        { "infinity x2",   [] (KTControlPanel& p) -> juce::Component& { return *p.infinityStepper->incButton; } },
    };

    for (const auto& c : cases)
    {
        for (bool allMode : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (allMode ? ", all riffs" : ", selected riff"));
            // The old panel must be gone before the assignment below destroys the harness it was
            // built on.
            panel.reset();
            // A fresh manager for each run, so that no lock, scale or motion left by one action
            // can hide the effect of the next.
            harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
            putPatterns();
            // Riff 1 and not riff 0, which is selected at the start, so an action that wrongly
            // went to riff 0 would be noticed.
            manager().setSelectedRiff (1);
            manager().setAllMode (allMode);
            // The preparation above must leave nothing to undo, otherwise the final check that the
            // history is empty after one undo would not count the click alone.
            manager().getUndoManager().clear();
            drainMessages();
            makePanel();

            // Taken after the panel is built, so that only the click lies between the two texts.
            const auto before = signatures();
            auto& control = c.control (*panel);

            // The plus button is a child of the stepper, so its bounds are relative to the
            // stepper. The gesture has to start there, since the same point in the panel would lie
            // elsewhere.
            if (&control == panel->infinityStepper->incButton.get())
                MouseGesture (*panel->infinityStepper).click (control.getBounds().getCentre().toFloat());
            else
                click (control);

            const auto after = signatures();

            for (int r = 0; r < KTGlobal::numRiffs; ++r)
            {
                // With all mode off, only riff 1 may change; the other riffs must keep their text
                // exactly.
                if (allMode || r == 1)
                    EXPECT_NE (after[(size_t) r], before[(size_t) r]) << r;
                else
                    EXPECT_EQ (after[(size_t) r], before[(size_t) r]) << r;
            }

            ASSERT_TRUE (manager().getUndoManager().canUndo());
            manager().getUndoManager().undo();
            EXPECT_EQ (signatures(), before);
            // An empty history after a single undo shows that the click made one step, also in all
            // mode, where it changed several riffs at once.
            EXPECT_FALSE (manager().getUndoManager().canUndo());
        }
    }
}

TEST_F (ControlPanelTest, ClickingTheMotionThatIsOnChangesNothingButIsAnUndoStep)
{
    makePanel();
    manager().getUndoManager().clear();
    // Forward motion is the initial state, so the click below asks for what is already set.
    ASSERT_TRUE (panel->motionButtons[0]->getToggleState());

    const auto before = signatures();
    click (*panel->motionButtons[0]);
    EXPECT_EQ (signatures(), before);
    EXPECT_TRUE (panel->motionButtons[0]->getToggleState());
    // The click is recorded although the riffs read the same before and after it.
    EXPECT_TRUE (manager().getUndoManager().canUndo());
}

TEST_F (ControlPanelTest, AllButtonAndLockModeButtons)
{
    makePanel();

    click (*panel->allButton);
    EXPECT_TRUE (manager().getAllMode());
    // Switched off through the manager and not by a click, so the button can only learn of it from
    // the queued message.
    manager().setAllMode (false);
    drainMessages();
    EXPECT_FALSE (panel->allButton->getToggleState());

    click (*panel->notesButton);
    EXPECT_EQ (manager().getLockMode(), lockModeNotes);

    // Clicking the other lock button while one is on moves the mode straight to it, without
    // passing through a click that turns the first one off.
    click (*panel->stepsButton);
    EXPECT_EQ (manager().getLockMode(), lockModeSteps);
    drainMessages();
    EXPECT_FALSE (panel->notesButton->getToggleState());
    EXPECT_TRUE (panel->stepsButton->getToggleState());

    // A second click on the button of the current mode returns to no lock mode.
    click (*panel->stepsButton);
    EXPECT_EQ (manager().getLockMode(), lockModeNone);

    // A MIDI command sets the mode: the buttons follow.
    manager().setLockMode (lockModeNotes);
    drainMessages();
    EXPECT_TRUE (panel->notesButton->getToggleState());
    EXPECT_FALSE (panel->stepsButton->getToggleState());
}

TEST_F (ControlPanelTest, ScaleMenuChoosesAndFitsOnTheTargets)
{
    putPatterns();
    makePanel();
    // The extra item is the "Save new scale.." entry, which comes after the scales.
    EXPECT_EQ (panel->scaleCombo->getNumItems(), KTGlobal::numFactoryScales + 1);
    EXPECT_EQ (panel->scaleCombo->getSelectedId(), KTGlobal::defaultScaleId);

    manager().getUndoManager().clear();
    const auto before = signatures();
    // The synchronous notification runs the panel's handler before the call returns, so the riff
    // can be read at once without draining messages.
    panel->scaleCombo->setSelectedId (1, juce::sendNotificationSync);   // the first factory scale

    EXPECT_EQ (riff (0).getScale().getType(), 1);
    // All mode is off and riff 0 is selected, so riff 1 must keep its scale.
    EXPECT_EQ (riff (1).getScale().getType(), KTGlobal::defaultScaleId);

    for (int i = 0; i < riff (0).getStepsCount(); ++i)
    {
        if (riff (0).getStep (i).initialized)
        {
            EXPECT_TRUE (riff (0).getScale().contains (riff (0).getStep (i).pitch)) << i;
        }
    }

    // The text holds both the pitches and the scale type, so one undo has to restore the fitted
    // notes together with the scale.
    manager().getUndoManager().undo();
    EXPECT_EQ (signatures(), before);

    // "Save new scale.." asks the editor and leaves the riff's scale shown, no undo step.
    int asked = 0;
    panel->onSaveNewScale = [&asked] { ++asked; };
    manager().getUndoManager().clear();
    panel->scaleCombo->setSelectedId (KTControlPanel::saveNewScaleId, juce::sendNotificationSync);
    EXPECT_EQ (asked, 1);
    // The menu entry is a command and not a scale, so the box goes back to the scale the riff
    // really has.
    EXPECT_EQ (panel->scaleCombo->getSelectedId(), KTGlobal::defaultScaleId);
    EXPECT_FALSE (manager().getUndoManager().canUndo());

    // A scale chosen elsewhere (a MIDI command, undo) shows.
    riff (0).getScale().setType (9, true);
    drainMessages();
    EXPECT_EQ (panel->scaleCombo->getSelectedId(), 9);
}

TEST_F (ControlPanelTest, MenuListsEveryUserScaleEvenFromADamagedFile)
{
    // Low, taken and missing ids, as a damaged or hand-edited file may hold them.
    ASSERT_TRUE (manager().getScalesFile().replaceWithText (
        "<KobaltoneZotune_Scales>"
        "<Scale id=\"5\" name=\"Low\"><I>0</I><I>1</I></Scale>"
        "<Scale id=\"60\" name=\"First\"><I>0</I><I>2</I></Scale>"
        "<Scale id=\"60\" name=\"Twin\"><I>0</I><I>3</I></Scale>"
        "<Scale name=\"Nameless id\"><I>0</I><I>4</I></Scale>"
        "</KobaltoneZotune_Scales>"));
    manager().loadUserScalesFromStorage();
    makePanel();

    const auto scales = KTUserScales::getInstance().getScales();
    // All four scales survive loading, with the low, the doubled and the missing id; none is
    // dropped.
    ASSERT_EQ (scales.size(), 4u);
    ASSERT_EQ (panel->scaleCombo->getNumItems(), KTGlobal::numFactoryScales + 4 + 1);

    // User scales follow the factory scales in the order of the store, so scale i sits at index
    // numFactoryScales + i.
    for (int i = 0; i < 4; ++i)
    {
        const int item = KTGlobal::numFactoryScales + i;
        EXPECT_EQ (panel->scaleCombo->getItemText (item), scales[(size_t) i].name);
        panel->scaleCombo->setSelectedItemIndex (item, juce::sendNotificationSync);
        EXPECT_EQ (riff (0).getScale().getType(), scales[(size_t) i].id) << i;
        // The notes tell "First" (0, 2) from "Twin" (0, 3). If both still shared the id 60, a
        // lookup by id could not give each item its own notes.
        EXPECT_EQ (riff (0).getScale().getNotes(), scales[(size_t) i].notes) << i;
    }

    manager().getScalesFile().deleteFile();
}

TEST_F (ControlPanelTest, MenuHoldsMoreThan255UserScales)
{
    // The second note runs from 1 to 11 and starts again, so it never falls on the 0 beside it: i
    // = 10 gives 11 and i = 11 gives 1. The names are what make the entries distinct.
    for (int i = 0; i < 300; ++i)
        KTUserScales::addUserScale ("Scale " + juce::String (i), { 0, i % 11 + 1 }, 0);

    makePanel();
    ASSERT_EQ (panel->scaleCombo->getNumItems(), KTGlobal::numFactoryScales + 300 + 1);

    // Indexes count from 0, so the 300th user scale is at offset 299 and the save entry directly
    // after it. An id of 8 bits could tell only 256 entries apart.
    const int last = KTGlobal::numFactoryScales + 299;
    EXPECT_EQ (panel->scaleCombo->getItemText (last), "Scale 299");
    panel->scaleCombo->setSelectedItemIndex (last, juce::sendNotificationSync);
    EXPECT_EQ (riff (0).getScale().getType(), KTUserScales::getInstance().getScales().back().id);
    EXPECT_EQ (panel->scaleCombo->getItemText (last + 1), "Save new scale..");
}

TEST_F (ControlPanelTest, LockDiceToggleShowsTheSelectedRiffsLock)
{
    makePanel();
    ASSERT_FALSE (panel->lockDiceButton->getToggleState());

    // Another riff's dice reports its pitch lock: the selected riff's lock is still off.
    riff (1).getDice().setLockPitch (true);
    drainMessages();
    EXPECT_FALSE (panel->lockDiceButton->getToggleState());

    riff (0).getDice().setLockPitch (true);
    drainMessages();
    EXPECT_TRUE (panel->lockDiceButton->getToggleState());

    // In velocity mode it follows the velocity lock and not the pitch lock.
    riff (0).setMode (modeVelocity);
    drainMessages();
    EXPECT_FALSE (panel->lockDiceButton->getToggleState());

    // The two locks are swapped so that they disagree again. A button still reading the pitch lock
    // would now show off.
    riff (0).getDice().setLockPitch (false);
    riff (0).getDice().setLockVolume (true);
    drainMessages();
    EXPECT_TRUE (panel->lockDiceButton->getToggleState());

    // Selecting riff 1 (pitch mode, pitch lock on) shows riff 1's lock.
    manager().setSelectedRiff (1);
    drainMessages();
    EXPECT_TRUE (panel->lockDiceButton->getToggleState());

    // A click locks the dice lock of the selected riff's mode.
    riff (1).setMode (modeDuration);
    drainMessages();
    click (*panel->lockDiceButton);
    // Riff 1 is in duration mode, so the click sets its duration lock. Riff 0 must not follow, as
    // all mode is off.
    EXPECT_TRUE (riff (1).getDice().getLockDuration());
    EXPECT_FALSE (riff (0).getDice().getLockDuration());
}

TEST_F (ControlPanelTest, ControlsFollowTheSelectedRiff)
{
    // Riff 2 is set up while riff 0 is selected, so the checks below pass only if selecting riff 2
    // refreshes each of these controls.
    auto& r = riff (2);
    r.setStepsCount (12);
    r.getDice().setActiveNotes (5);
    r.setInfinity (true, false);
    r.setInfinityTimes (7);
    r.setMotion (motionPingPong);
    r.getScale().setType (9, false);
    makePanel();

    manager().setSelectedRiff (2);
    drainMessages();

    EXPECT_TRUE (panel->riffButtons[2]->getToggleState());
    EXPECT_FALSE (panel->riffButtons[0]->getToggleState());
    // The upper end follows the steps count, as no more notes can be active than there are steps.
    EXPECT_EQ (panel->activeNotesBox->getRange(), juce::Range<int> (1, 12));
    EXPECT_EQ (panel->activeNotesBox->getValue(), 5);
    EXPECT_TRUE (panel->infinityButton->getToggleState());
    EXPECT_EQ (panel->infinityStepper->value, 7);
    EXPECT_TRUE (panel->motionButtons[2]->getToggleState());
    EXPECT_EQ (panel->scaleCombo->getSelectedId(), 9);

    // Fewer steps: the range shrinks at once, the value shown waits for the dice.
    r.setStepsCount (8);
    drainMessages();
    EXPECT_EQ (panel->activeNotesBox->getRange(), juce::Range<int> (1, 8));

    r.getDice().setActiveNotes (3);
    r.setInfinityTimes (2);
    r.setInfinity (false, true);
    r.setMotion (motionBackwards);
    drainMessages();
    EXPECT_EQ (panel->activeNotesBox->getValue(), 3);
    EXPECT_EQ (panel->infinityStepper->value, 2);
    EXPECT_FALSE (panel->infinityButton->getToggleState());
    EXPECT_TRUE (panel->motionButtons[1]->getToggleState());

    // Changes of a riff that is not selected do not show.
    riff (0).setMotion (motionForward);
    // Riff 0 gets values unlike those of riff 2, so a notification taken from the wrong riff would
    // show as 30 or as another motion button.
    riff (0).setInfinityTimes (30);
    drainMessages();
    EXPECT_TRUE (panel->motionButtons[1]->getToggleState());
    EXPECT_EQ (panel->infinityStepper->value, 2);
}

TEST_F (ControlPanelTest, DraggingTheActiveNotesBoxSetsTheDiceOfTheTargets)
{
    riff (0).getDice().setActiveNotes (4);
    manager().setAllMode (true);
    drainMessages();
    makePanel();
    manager().getUndoManager().clear();

    const auto box = panel->activeNotesBox->getBounds().toFloat();
    // Screen coordinates grow downwards, so the negative offset drags upwards and raises the
    // value.
    MouseGesture (*panel).dragFromTo (box.getCentre(), box.getCentre().translated (0.0f, -60.0f));

    // The exact value depends on the drag sensitivity, so it is read from the box and the riffs
    // are compared with it.
    const int shown = panel->activeNotesBox->getValue();
    EXPECT_GT (shown, 4);

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        EXPECT_EQ (riff (r).getDice().getActiveNotes(), shown) << r;

    ASSERT_TRUE (manager().getUndoManager().canUndo());
    manager().getUndoManager().undo();
    // One undo goes back to 4, the value before the drag, and not to some value passed on the way.
    EXPECT_EQ (riff (0).getDice().getActiveNotes(), 4);
}

TEST_F (ControlPanelTest, LearnableControlsRegisterWithTheOverlay)
{
    KTMidiMappingPanel layer (manager().getMidiManager().getMapping());
    makePanel();

    // The riff buttons stand under two groups of ids: 1 and 5 both lead to the first button, 4 and
    // 8 both to the fourth.
    const std::vector<std::pair<int, juce::Component*>> expected {
        { 0, panel->diceButton.get() },        { 1, panel->riffButtons[0].get() },  { 4, panel->riffButtons[3].get() },
        { 5, panel->riffButtons[0].get() },    { 8, panel->riffButtons[3].get() },  { 9, panel->allButton.get() },
        { 20, panel->motionButtons[0].get() }, { 21, panel->reverseButton.get() },  { 22, panel->eraseButton.get() },
        { 23, panel->fitToScaleButton.get() }, { 24, panel->scaleCombo.get() },     { 70, panel->notesButton.get() },
        { 71, panel->stepsButton.get() },      { 72, panel->lockDiceButton.get() }, { 73, panel->resetLocksButton.get() },
        { 74, panel->activeNotesBox.get() },   { 75, panel->infinityButton.get() }, { 76, panel->infinityStepper.get() },
    };

    for (const auto& [id, control] : expected)
    {
        ASSERT_NE (layer.getBox ((uint8_t) id), nullptr) << id;
        EXPECT_EQ (layer.getBox ((uint8_t) id)->getTarget(), control) << id;
    }

    // The table has 18 rows, so four boxes exist beyond those it names, and no others may be
    // registered.
    EXPECT_EQ (layer.getNumBoxes(), 22);
    // The layer is a local object and would be destroyed before the fixture's panel, so the panel
    // is removed here while the layer still exists.
    panel.reset();
}

TEST_F (ControlPanelTest, SavedAndRemovedUserScalesRebuildTheMenu)
{
    putPatterns();
    makePanel();

    manager().saveUserScale ("Mine");
    drainMessages();
    // The factory scales, the new one and the save entry.
    ASSERT_EQ (panel->scaleCombo->getNumItems(), KTGlobal::numFactoryScales + 2);
    EXPECT_EQ (panel->scaleCombo->getItemText (KTGlobal::numFactoryScales), "Mine");
    const auto id = KTUserScales::getInstance().getScales().front().id;
    EXPECT_EQ (panel->scaleCombo->getSelectedId(), id);   // the new scale is the riff's

    manager().removeUserScale (*KTUserScales::getInstance().findScale (id));
    drainMessages();
    EXPECT_EQ (panel->scaleCombo->getNumItems(), KTGlobal::numFactoryScales + 1);
    // The riff was using the removed scale, so it falls back to the default one.
    EXPECT_EQ (panel->scaleCombo->getSelectedId(), KTGlobal::defaultScaleId);
}

TEST_F (ControlPanelTest, ClickingARiffButtonSelectsItsRiffAndThePanelShowsIt)
{
    riff (3).setMotion (motionBackwards);
    makePanel();

    click (*panel->riffButtons[3]);
    // The selection is made by the click itself and is read without draining; the buttons below
    // need the queued messages first.
    EXPECT_EQ (manager().getSelectedRiff(), 3);
    drainMessages();
    EXPECT_TRUE (panel->riffButtons[3]->getToggleState());
    EXPECT_FALSE (panel->riffButtons[0]->getToggleState());
    EXPECT_TRUE (panel->motionButtons[1]->getToggleState());
}
