/*
 * Tests two kinds of small control through simulated mouse input: the buttons that select, switch
 * and copy riffs, and the plus/minus steppers. The riff tests share a fixture that holds a manager
 * and a row of buttons in one panel; clicks go to the panel, and the results are read from the
 * manager, the buttons and the undo index. Drops are tested by calling the drag target methods
 * directly with a description text. The stepper tests use a small rig that clicks a stepper's
 * buttons and records what its onChange reports.
 */
#if ZOTUNE_HAS_UI

#include "KTInfinityStepper.h"
#include "KTRiffSelectorButton.h"
#include "KTRootNotesStepper.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using zotune::test::MouseGesture;

namespace
{
    /** The four riff buttons side by side in a panel that can host a drag, as the
        control panel holds them, with the toggle of the selected riff kept as the panel
        keeps it. */
    class RiffSelectorTest : public ::testing::Test, public KTManager::Listener
    {
    public:
        // Declared before the buttons so that it is destroyed after them: each button is given the
        // manager and a pointer to one of its riffs.
        zotune::test::ManagerHarness harness;

        struct Panel : juce::Component, juce::DragAndDropContainer {} panel;
        std::array<std::shared_ptr<KTRiffSelectorButton>, KTGlobal::numRiffs> buttons;

        // Places the buttons in 50 pixel squares from left to right, so riff index 2, labelled R3,
        // has its centre at (125, 25) in the panel.
        void SetUp() override
        {
            panel.setBounds (0, 0, 200, 50);
            panel.setVisible (true);

            for (uint8_t i = 0; i < KTGlobal::numRiffs; ++i)
            {
                auto& b = buttons[i];
                b = std::make_shared<KTRiffSelectorButton> (manager(), &manager().getRiff (i), i);
                b->setName ("R" + juce::String (i + 1));
                b->setBounds (i * 50, 0, 50, 50);
                panel.addAndMakeVisible (*b);
            }

            manager().addListener (this);
            // Called by hand once, because the listener hears of later changes only and the riff
            // selected at the start needs its toggle too.
            selectedRiffChanged (manager().getSelectedRiff());
        }

        void TearDown() override
        {
            // Unregistering comes before draining, so messages delivered late no longer reach this
            // listener.
            manager().removeListener (this);
            zotune::test::drainMessages();
        }

        void selectedRiffChanged (uint8_t riff) override
        {
            // dontSendNotification keeps the toggle from being announced as if the user had
            // clicked the button.
            buttons[riff]->setToggleState (true, juce::dontSendNotification);
        }

        KTManager& manager()            { return harness.manager; }
        KTUndoManager& undo()           { return harness.manager.getUndoManager(); }

        juce::Point<float> centreOf (int riff) const     { return buttons[(size_t) riff]->getBounds().getCentre().toFloat(); }

        // Clicks at the button's centre in panel coordinates, then drains the queue so that posted
        // notifications have arrived before the caller checks anything.
        void clickRiff (int riff, juce::ModifierKeys mods = {})
        {
            MouseGesture (panel).click (centreOf (riff), mods);
            zotune::test::drainMessages();
        }

        // The source component is R1's button whatever the text says, so the tests vary nothing
        // but the description.
        juce::DragAndDropTarget::SourceDetails drop (const juce::var& description)
        {
            return { description, buttons[0].get(), {} };
        }
    };

    // Sets initialized along with the pitch and leaves the other fields of the step at their
    // defaults.
    KTStep note (int pitch)
    {
        KTStep s;
        s.initialized = true;
        s.pitch = pitch;
        return s;
    }
}

//==============================================================================
TEST_F (RiffSelectorTest, ClicksSelectARiffOrSwitchItOnAndOff)
{
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    struct Case
    {
        const char* what;
        int riff;
        juce::ModifierKeys mods;
        int selectedAfter;
        std::array<bool, 4> activeAfter;
        bool undoStep;
    };

    // The rows are one continuous session, each starting from the state the row before left, so
    // their order matters. A plain click on an unselected riff only selects it and makes no undo
    // step; on the selected riff it switches the riff. A command-click switches a riff without
    // selecting it, which is why riff index 2 stays selected while R2 goes off and on.
    const Case cases[] = {
        { "R3 selects riff 3",            2, {},      2, { true, true, true,  true }, false },
        { "R3 again switches riff 3 off", 2, {},      2, { true, true, false, true }, true },
        { "and on again",                 2, {},      2, { true, true, true,  true }, true },
        { "command-click R2 toggles it",  1, command, 2, { true, false, true, true }, true },
        { "command-click R2 again",       1, command, 2, { true, true, true,  true }, true },
        { "R1 selects riff 1",            0, {},      0, { true, true, true,  true }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto indexBefore = undo().getIndex();
        clickRiff (c.riff, c.mods);

        EXPECT_EQ (manager().getSelectedRiff(), c.selectedAfter);

        for (int i = 0; i < KTGlobal::numRiffs; ++i)
            EXPECT_EQ (manager().getRiff (i).isActive(), c.activeAfter[(size_t) i]) << "riff " << i;

        EXPECT_EQ (undo().getIndex(), c.undoStep ? (indexBefore + 1) % KTUndoManager::numSlots : indexBefore);
        EXPECT_FALSE (undo().isActionOpen());
    }
}

TEST_F (RiffSelectorTest, SwitchingARiffOffIsUndoneAndGreysItsLabel)
{
    clickRiff (0);      // riff 1 is selected: switches it off
    EXPECT_FALSE (manager().getRiff (0).isActive());
    EXPECT_FALSE (buttons[0]->isRiffActive());

    undo().undo();
    // The button learns of the undo through the message queue, so its state is read after
    // draining.
    zotune::test::drainMessages();
    EXPECT_TRUE (manager().getRiff (0).isActive());
    EXPECT_TRUE (buttons[0]->isRiffActive());
}

TEST_F (RiffSelectorTest, APressThatLeavesTheButtonStartsADragAndNothingElse)
{
    // Out of R3 and back before the release: neither selection nor switching.
    MouseGesture gesture (panel);
    gesture.press (centreOf (2));
    // 40 pixels below the centre is y = 65, outside the 50 pixel high button. Leaving once is
    // enough to stop the press from counting as a click, even if it is released back inside.
    gesture.drag (centreOf (2).translated (0.0f, 40.0f));
    gesture.drag (centreOf (2));
    gesture.release (centreOf (2));
    zotune::test::drainMessages();

    EXPECT_EQ (manager().getSelectedRiff(), 0);
    EXPECT_TRUE (manager().getRiff (2).isActive());
    EXPECT_FALSE (undo().isActionOpen());

    // Moving inside the button is still a click.
    gesture.press (centreOf (2));
    gesture.drag (centreOf (2).translated (5.0f, 5.0f));
    gesture.release (centreOf (2).translated (5.0f, 5.0f));
    zotune::test::drainMessages();
    EXPECT_EQ (manager().getSelectedRiff(), 2);
}

TEST_F (RiffSelectorTest, ADisabledPanelIgnoresClicks)
{
    panel.setEnabled (false);
    // The two clicks cover both actions: on an enabled panel the first would select riff 2, and a
    // click on riff 0, the selected one, would switch it off.
    clickRiff (2);
    clickRiff (0);
    EXPECT_EQ (manager().getSelectedRiff(), 0);
    EXPECT_TRUE (manager().getRiff (0).isActive());
}

TEST_F (RiffSelectorTest, OnlyAnotherRiffIsAcceptedAsADrop)
{
    struct Case { juce::var description; bool accepted; };
    // The number is a riff index counted from 0, so R4's own text is rd3. The whole text has to
    // match: a lenient parse such as getIntValue would read "x" as 0 and "1x" as 1, and so accept
    // rdx and rd1x. The last row is a number instead of a text.
    const Case cases[] = {
        { "rd0", true }, { "rd1", true }, { "rd2", true },
        { "rd3", false },       // its own riff
        { "rd4", false }, { "rd7", false }, { "rd-1", false }, { "rd", false }, { "rdx", false },
        { "rd1x", false }, { "rd 1", false }, { "r1", false }, { "", false }, { 2, false },
    };

    auto& r4 = *buttons[3];

    for (const auto& c : cases)
        EXPECT_EQ (r4.isInterestedInDragSource (drop (c.description)), c.accepted) << c.description.toString();
}

TEST_F (RiffSelectorTest, DroppingARiffCopiesItInOneUndoStep)
{
    // Both a step and the steps count are changed, so the checks show that the drop copies more
    // than the notes and that one undo restores both.
    manager().getRiff (0).setStep (0, note (72));
    manager().getRiff (0).setStepsCount (24);
    manager().getRiff (3).setStep (0, note (40));

    auto& r4 = *buttons[3];
    r4.itemDragEnter (drop ("rd0"));
    EXPECT_TRUE (r4.isDragOver());

    const auto indexBefore = undo().getIndex();
    r4.itemDropped (drop ("rd0"));
    EXPECT_FALSE (r4.isDragOver());
    EXPECT_EQ (manager().getRiff (3).getStep (0).pitch, 72);
    EXPECT_EQ (manager().getRiff (3).getStepsCount(), 24);
    EXPECT_EQ (undo().getIndex(), (indexBefore + 1) % KTUndoManager::numSlots);
    EXPECT_FALSE (undo().isActionOpen());

    undo().undo();
    EXPECT_EQ (manager().getRiff (3).getStep (0).pitch, 40);
    EXPECT_EQ (manager().getRiff (3).getStepsCount(), 16);
}

TEST_F (RiffSelectorTest, ADropThatNamesNoOtherRiffChangesNothing)
{
    manager().getRiff (2).setStep (0, note (72));
    manager().getRiff (3).setStep (0, note (40));
    auto& r4 = *buttons[3];

    // itemDropped is called without asking isInterestedInDragSource first, so it has to reject
    // these texts itself. For rd3, a riff dropped on itself, the pitch would be 40 either way; the
    // unchanged undo index is what shows that nothing was done.
    for (const auto* description : { "rd7", "rd255", "rd-1", "rdx", "rd3", "" })
    {
        SCOPED_TRACE (description);
        const auto indexBefore = undo().getIndex();
        r4.itemDragEnter (drop (description));
        r4.itemDropped (drop (description));

        EXPECT_EQ (manager().getRiff (3).getStep (0).pitch, 40);
        EXPECT_EQ (undo().getIndex(), indexBefore);
        EXPECT_FALSE (r4.isDragOver());
    }

    // A valid drag that leaves again clears the highlight and copies nothing, although riff 2
    // holds a different pitch.
    r4.itemDragEnter (drop ("rd2"));
    r4.itemDragExit (drop ("rd2"));
    EXPECT_FALSE (r4.isDragOver());
    EXPECT_EQ (manager().getRiff (3).getStep (0).pitch, 40);
}

//==============================================================================
namespace
{
    /** A stepper in a parent, with the values its onChange reports. */
    template <typename Stepper>
    struct StepperRig
    {
        // Passes its arguments on to the stepper's constructor, so one rig serves steppers with
        // and without a maximum argument. The onChange callback captures this, so a rig must stay
        // where it was built and not be copied or moved.
        template <typename... Args>
        explicit StepperRig (Args&&... args) : stepper (std::make_shared<Stepper> (std::forward<Args> (args)...))
        {
            parent.setBounds (0, 0, 200, 60);
            parent.setVisible (true);
            parent.addAndMakeVisible (*stepper);
            stepper->setBounds (10, 10, 120, 40);
            stepper->onChange = [this] (uint8_t v) { reported.push_back (v); };
        }

        void click (juce::Button& b)
        {
            // The button's bounds are relative to the stepper, which sits at (10, 10) in the
            // parent, so they are converted before the click is sent to the parent.
            MouseGesture (parent).click (parent.getLocalArea (stepper.get(), b.getBounds()).getCentre().toFloat());
        }

        juce::Component parent;
        std::shared_ptr<Stepper> stepper;
        std::vector<int> reported;
    };
}

TEST (Steppers, EachPressMovesByOneWithinTheBounds)
{
    struct Case { const char* what; int minimum, maximum, start; bool inc; int expected; };
    // One stepper class runs all the rows; the infinity rows only borrow that stepper's bounds. In
    // the last row the step comes before the clamp: 40 - 1 = 39 becomes 16, while clamping first
    // would give 15.
    const Case cases[] = {
        { "infinity up",             1, 32,  5, true,   6 },
        { "infinity down",           1, 32,  5, false,  4 },
        { "infinity top",            1, 32, 32, true,  32 },
        { "infinity bottom",         1, 32,  1, false,  1 },
        { "root notes to zero",      0, 16,  1, false,  0 },
        { "root notes at count",     0, 16, 16, true,  16 },
        { "left above by the owner", 0, 16, 40, false, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StepperRig<KTRootNotesStepper> rig ((uint8_t) c.maximum);
        auto& s = *rig.stepper;
        s.minimum = (uint8_t) c.minimum;
        // Written directly to the field, which does not call onChange, so the report list holds
        // only what the click causes.
        s.value = (uint8_t) c.start;

        rig.click (c.inc ? *s.incButton : *s.decButton);
        EXPECT_EQ (s.value, c.expected);
        EXPECT_EQ (rig.reported, c.expected == c.start ? std::vector<int> {} : std::vector<int> { c.expected });
    }
}

TEST (Steppers, BoundsAndButtonsAreThoseOfEachStepper)
{
    StepperRig<KTInfinityStepper> infinity;
    EXPECT_EQ (infinity.stepper->minimum, 1);
    EXPECT_EQ (infinity.stepper->maximum, 32);
    EXPECT_EQ (infinity.stepper->incButton->getName(), "inc");
    EXPECT_EQ (infinity.stepper->decButton->getName(), "dec");

    infinity.stepper->value = 31;
    infinity.click (*infinity.stepper->incButton);
    infinity.click (*infinity.stepper->incButton);
    // The first click goes from 31 to 32. The second is already at the maximum and reports
    // nothing, so there is one entry and not two.
    EXPECT_EQ (infinity.reported, (std::vector<int> { 32 }));

    // This stepper takes its maximum from the constructor, and its minimum of 0 allows no root
    // notes at all.
    StepperRig<KTRootNotesStepper> rootNotes ((uint8_t) 12);
    EXPECT_EQ (rootNotes.stepper->minimum, 0);
    EXPECT_EQ (rootNotes.stepper->maximum, 12);
}

#endif
