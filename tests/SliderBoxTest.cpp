/*
 * Drives a slider box with synthetic mouse gestures and key presses, then checks its value, the
 * changes it reports and the undo history. The fixture places one box in a parent, listens to it,
 * and can pass each reported value on to a riff, so a gesture runs from mouse to box to listener
 * to model. Tests call make first, since the helpers dereference the box it creates. The cases
 * cover drags, typed entry, plus and minus buttons, and presses on another component. Many of them
 * also check that no undo action is left open when the gesture ends.
 */
#if ZOTUNE_HAS_UI

#include "KTSliderBox.h"
#include "KTLook.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using zotune::test::MouseGesture;

namespace
{
    // Names the row of bools the box's constructor takes, so a test sets just the ones it needs.
    // The defaults give a box that drags and also opens a typed entry on a click.
    struct BoxFlags
    {
        bool noteNames = false, typedEntry = true, dark = false, icon = false, entryOnly = false;
    };

    /** A box inside a parent as a panel holds it, with an owner that records every value
        the box reports and applies it to riff 0 the way the panels do. */
    class SliderBoxTest : public ::testing::Test, public KTSliderBox::Listener
    {
    public:
        zotune::test::ManagerHarness harness;
        juce::Component parent, elsewhere;
        std::shared_ptr<KTSliderBox> box;
        // make does not empty this list, so a test that builds several boxes in a loop and checks
        // the reports has to clear it on each pass.
        std::vector<int> reported;
        // Optional: while it is empty, reported values are recorded but change no riff.
        std::function<void (int)> applyToModel;

        void TearDown() override
        {
            // The box goes first and the queue is drained second, so messages still pending at
            // that point are delivered while the harness and the fixture are alive.
            box.reset();
            zotune::test::drainMessages();
        }

        KTManager& manager()        { return harness.manager; }
        KTUndoManager& undo()       { return harness.manager.getUndoManager(); }

        // Builds a fresh box and lays it out; calling it again replaces the previous one. The
        // value may lie outside the range, because the box takes it as given and clamps at the
        // next change. Setting it is not reported either: several tests expect an empty list
        // straight after this call.
        KTSliderBox& make (juce::Range<int> range, int value, BoxFlags flags = {})
        {
            box = std::make_shared<KTSliderBox> (manager(), range, flags.noteNames, flags.typedEntry,
                                                 flags.dark, flags.icon, flags.entryOnly);
            box->addListener (this);
            box->setValue (value);
            parent.setBounds (0, 0, 400, 300);
            parent.setVisible (true);
            parent.addAndMakeVisible (*box);
            parent.addAndMakeVisible (elsewhere);
            // The size matters to the tests: a 60 by 30 box has its centre at (30, 15), the point
            // that most gestures below press.
            box->setBounds (100, 100, 60, 30);
            elsewhere.setBounds (0, 0, 50, 50);
            return *box;
        }

        void sliderBoxChanged (KTSliderBox* changed) override
        {
            // A failed ASSERT returns from this function, so a report from a different box is
            // neither recorded nor applied.
            ASSERT_EQ (changed, box.get());
            reported.push_back (changed->getValue());

            if (applyToModel)
                applyToModel (changed->getValue());
        }

        /** A drag on the box from its centre by dy pixels (down positive). */
        void dragBy (float dy)
        {
            const juce::Point<float> centre (30.0f, 15.0f);
            MouseGesture (*box).alsoDeliverTo (*box).dragFromTo (centre, centre.translated (0.0f, dy));
        }

        // Sends one key press per character to the open field, so the field's own filter and
        // length limit apply as they do for a user. It needs a box with a typed entry, as
        // getEntry() is null without one.
        void type (const juce::String& text)
        {
            auto& entry = *box->getEntry();

            for (auto c : text)
                zotune::test::pressKey (entry, juce::KeyPress (c, {}, c));
        }

        void pressKeyAndDeliver (int keyCode)
        {
            zotune::test::pressKey (*box->getEntry(), juce::KeyPress (keyCode));
            // Draining here lets anything the key press posted take effect before the caller
            // checks the box.
            zotune::test::drainMessages();
        }
    };
}

//==============================================================================
TEST_F (SliderBoxTest, DragChangesTheValueByRangeOverDragDistance)
{
    // The new value is start - ceil (dy x length / 100), clamped to the range. The length of { 1,
    // 64 } is 63, so one pixel is worth 0.63. Rounding up makes the two directions differ: one
    // pixel down already changes the value, while one pixel up does not.
    struct Case { int start; float dy; int expected; };
    const Case cases[] = {
        { 32,    1.0f, 31 },     // ceil (0.63) = 1
        { 32,   -1.0f, 32 },     // ceil (-0.63) = 0: no change
        { 32,   -2.0f, 33 },
        { 32,   10.0f, 25 },     // ceil (6.3) = 7
        {  1, -100.0f, 64 },     // 100 pixels span the whole range
        { 64,  300.0f,  1 },     // clamped at the bottom
        {  1, -400.0f, 64 },     // and at the top
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("start " + std::to_string (c.start) + " dy " + std::to_string (c.dy));
        make ({ 1, 64 }, c.start);
        // Without this, reports from the previous row would make the emptiness check below fail.
        reported.clear();
        dragBy (c.dy);
        EXPECT_EQ (box->getValue(), c.expected);
        EXPECT_EQ (reported.empty(), c.expected == c.start);
        EXPECT_FALSE (undo().isActionOpen());

        // A release that changed nothing is a click: it opens the typed entry.
        EXPECT_EQ (box->isEntryOpen(), c.expected == c.start);
    }
}

TEST_F (SliderBoxTest, ADragIsOneClosedUndoStepWhateverItPassesThrough)
{
    make ({ 1, 64 }, 16);
    // Makes the riff follow the box, so that undo has a model change to restore.
    applyToModel = [this] (int v) { manager().getRiff (0).setStepsCount ((uint8_t) v); };
    // Brings the model level with the box before the index is read, so this write cannot count as
    // part of the drag.
    manager().getRiff (0).setStepsCount (16);
    const auto indexBefore = undo().getIndex();

    // Up, further up, back down to where it started: one notification per change.
    MouseGesture gesture (*box);
    gesture.alsoDeliverTo (*box);
    gesture.press ({ 30.0f, 15.0f });
    gesture.drag ({ 30.0f, 5.0f });
    gesture.drag ({ 30.0f, -5.0f });
    gesture.drag ({ 30.0f, 15.0f });
    // The action stays open for as long as the button is held, even though the value is back at
    // 16. This is what joins the three changes into one step.
    EXPECT_TRUE (undo().isActionOpen());
    gesture.release ({ 30.0f, 15.0f });

    // Each value is worked out from the press position and the value at the press, not from the
    // previous move: 10 pixels up gives 16 + 6 = 22, 20 pixels up gives 16 + 12 = 28, and no
    // offset gives 16 again.
    EXPECT_EQ (reported, (std::vector<int> { 22, 28, 16 }));
    EXPECT_FALSE (undo().isActionOpen());
    // The undo index runs round a ring of numSlots, so a step taken in the last slot continues at
    // 0. The modulo keeps the check right there.
    EXPECT_EQ (undo().getIndex(), (indexBefore + 1) % KTUndoManager::numSlots);

    // The step holds the state from before the drag.
    dragBy (-30.0f);
    // ceil (-30 x 63 / 100) = ceil (-18.9) = -18, so the value rises from 16 to 34.
    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 34);
    undo().undo();
    EXPECT_EQ (manager().getRiff (0).getStepsCount(), 16);

    // A drag that changes nothing makes no step.
    const auto indexAfter = undo().getIndex();
    reported.clear();
    // One pixel up rounds to a change of 0 from any start value, so the result does not depend on
    // what the box shows after the undo.
    dragBy (-1.0f);
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (undo().getIndex(), indexAfter);
    EXPECT_FALSE (undo().isActionOpen());
}

TEST_F (SliderBoxTest, ADragDistanceOfZeroPixelsNeverDividesByZero)
{
    // NaN is listed because comparisons such as pixels <= 0 are false for it, so a guard written
    // that way would let it through.
    for (const auto pixels : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        make ({ 1, 64 }, 32);
        box->setDragPixelsPerRange (pixels);

        // The smallest drag spans the range: the value lands on an end, never outside.
        dragBy (-1.0f);
        EXPECT_EQ (box->getValue(), 64);
        dragBy (1.0f);
        EXPECT_EQ (box->getValue(), 1);
        // No movement over a zero distance would be 0 / 0, a case of its own: the value has to
        // stay where it is.
        dragBy (0.0f);
        EXPECT_EQ (box->getValue(), 1);
        EXPECT_FALSE (undo().isActionOpen());
    }
}

TEST_F (SliderBoxTest, ADragEndedUnderADisabledParentStillClosesItsUndoStep)
{
    make ({ 1, 64 }, 32);
    MouseGesture gesture (*box);
    gesture.alsoDeliverTo (*box);
    gesture.press ({ 30.0f, 15.0f });
    gesture.drag ({ 30.0f, 5.0f });
    ASSERT_TRUE (undo().isActionOpen());

    // The parent is disabled while the button is still down. If the box ignored the release as it
    // ignores new presses in that state, the action opened by the drag would stay open.
    parent.setEnabled (false);
    gesture.release ({ 30.0f, 5.0f });
    EXPECT_FALSE (undo().isActionOpen());
}

TEST_F (SliderBoxTest, NothingHappensOnAHiddenBoxOrUnderADisabledParent)
{
    make ({ 1, 64 }, 32);
    parent.setEnabled (false);
    dragBy (-20.0f);
    EXPECT_EQ (box->getValue(), 32);
    MouseGesture (*box).alsoDeliverTo (*box).click ({ 30.0f, 15.0f });
    EXPECT_FALSE (box->isEntryOpen());

    // Enabled again so that being hidden is the only reason left for the next drag to do nothing.
    parent.setEnabled (true);
    box->setVisible (false);
    dragBy (-20.0f);
    EXPECT_EQ (box->getValue(), 32);
    EXPECT_TRUE (reported.empty());
}

//==============================================================================
TEST_F (SliderBoxTest, AClickOpensTheTypedEntryWithTheWholeNumberSelected)
{
    make ({ 1, 64 }, 12);
    MouseGesture (*box).alsoDeliverTo (*box).click ({ 30.0f, 15.0f });

    ASSERT_TRUE (box->isEntryOpen());
    EXPECT_EQ (box->getEntry()->getText(), "12");
    EXPECT_EQ (box->getEntry()->getHighlightedText(), "12");
    EXPECT_TRUE (reported.empty());
    EXPECT_FALSE (undo().isActionOpen());
}

TEST_F (SliderBoxTest, ReturnCommitsTheTypedNumberClampedIntoTheRange)
{
    struct Case { const char* typed; int expected; bool commits; };
    const Case cases[] = {
        { "7",  7,  true },
        { "99", 64, true },
        { "",   1,  true },       // an empty text reads as 0, clamped to the start
        { "12", 12, false },      // the current value: nothing sent, the entry stays open
    };

    // Each row starts from a new box at 12. A commit closes the entry and adds one undo step; the
    // row that types 12 again does neither.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        make ({ 1, 64 }, 12);
        reported.clear();
        const auto indexBefore = undo().getIndex();
        MouseGesture (*box).alsoDeliverTo (*box).click ({ 30.0f, 15.0f });

        // Typing replaces the selected number.
        zotune::test::pressKey (*box->getEntry(), juce::KeyPress (juce::KeyPress::backspaceKey));
        type (c.typed);
        pressKeyAndDeliver (juce::KeyPress::returnKey);

        EXPECT_EQ (box->getValue(), c.expected);
        EXPECT_EQ (reported, c.commits ? std::vector<int> { c.expected } : std::vector<int> {});
        EXPECT_EQ (box->isEntryOpen(), ! c.commits);
        EXPECT_EQ (undo().getIndex(), c.commits ? (indexBefore + 1) % KTUndoManager::numSlots : indexBefore);
        EXPECT_FALSE (undo().isActionOpen());
    }
}

TEST_F (SliderBoxTest, EntryTakesTwoDigitsOrThreeInAnEntryOnlyBox)
{
    make ({ 1, 64 }, 5);
    box->openEntry (5);
    box->getEntry()->clear();
    // The letters are dropped, and the 3 is refused because the field already holds two digits.
    type ("1a2b3");
    EXPECT_EQ (box->getEntry()->getText(), "12");

    BoxFlags entryOnly;
    entryOnly.entryOnly = true;
    // Values up to 127 need a third digit, so here the same keys give 123.
    make ({ 0, 127 }, 5, entryOnly);
    box->openEntry (5);
    box->getEntry()->clear();
    type ("1a2b3");
    EXPECT_EQ (box->getEntry()->getText(), "123");
}

TEST_F (SliderBoxTest, EscapeClosesTheEntryWithoutCommitting)
{
    make ({ 1, 64 }, 12);
    box->openEntry (12);
    type ("40");
    pressKeyAndDeliver (juce::KeyPress::escapeKey);

    EXPECT_FALSE (box->isEntryOpen());
    // Only the entry goes away here; an entry-only box hides completely when its entry closes.
    EXPECT_TRUE (box->isVisible());
    EXPECT_EQ (box->getValue(), 12);
    EXPECT_TRUE (reported.empty());
}

TEST_F (SliderBoxTest, AnEntryOnlyBoxShowsItsEntryFromTheStartAndHidesWholeWhenItCloses)
{
    BoxFlags entryOnly;
    entryOnly.entryOnly = true;
    make ({ 0, 127 }, 60, entryOnly);
    EXPECT_TRUE (box->getEntry()->isVisible());

    // Its owner keeps it hidden until it opens the entry.
    box->setVisible (false);
    box->openEntry (64);
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isEntryOpen());
    // The text is not cleared first: 100 replaces the 64 because opening the entry leaves the
    // whole number selected.
    type ("100");
    pressKeyAndDeliver (juce::KeyPress::returnKey);
    EXPECT_EQ (reported, (std::vector<int> { 100 }));
    EXPECT_FALSE (box->isVisible());
}

TEST_F (SliderBoxTest, OpeningTheEntryTakesTheModelsValueNotAStaleOne)
{
    // The box last showed 5; the model has moved on to 40 since. Typing 5 is a change.
    BoxFlags entryOnly;
    entryOnly.entryOnly = true;
    make ({ 0, 127 }, 5, entryOnly);
    box->openEntry (40);
    EXPECT_EQ (box->getEntry()->getText(), "40");
    EXPECT_EQ (box->getValue(), 40);

    box->getEntry()->clear();
    type ("5");
    pressKeyAndDeliver (juce::KeyPress::returnKey);
    // The single report also shows that opening the entry moved the box from 5 to 40 silently.
    EXPECT_EQ (reported, (std::vector<int> { 5 }));
}

//==============================================================================
TEST_F (SliderBoxTest, PressesElsewhereCommitAnOpenEntryAndNothingElse)
{
    make ({ 1, 64 }, 12);
    // The gesture acts on the other component, and the box receives the same events. It must tell
    // from the event which component was pressed, since the coordinates alone would fit its own
    // area.
    MouseGesture outside (elsewhere);
    outside.alsoDeliverTo (*box);

    // Closed entry: presses, drags and releases on another component at the box's own
    // coordinates neither drag the box nor open its entry.
    outside.dragFromTo ({ 30.0f, 15.0f }, { 30.0f, -40.0f });
    EXPECT_EQ (box->getValue(), 12);
    EXPECT_FALSE (box->isEntryOpen());
    EXPECT_TRUE (reported.empty());
    EXPECT_FALSE (undo().isActionOpen());

    // Open entry with a changed number: a press elsewhere commits it, like Return.
    box->openEntry (12);
    box->getEntry()->clear();
    type ("30");
    outside.click ({ 10.0f, 10.0f });
    EXPECT_EQ (reported, (std::vector<int> { 30 }));
    EXPECT_FALSE (box->isEntryOpen());
    EXPECT_FALSE (undo().isActionOpen());

    // A press inside the open field commits as well.
    box->openEntry (30);
    box->getEntry()->clear();
    type ("31");
    MouseGesture (*box).alsoDeliverTo (*box).click ({ 30.0f, 15.0f });
    EXPECT_EQ (reported, (std::vector<int> { 30, 31 }));
}

TEST_F (SliderBoxTest, ANewRangeKeepsTheValueUntilTheNextChangeClampsIt)
{
    make ({ 1, 64 }, 40);
    box->setRange ({ 1, 16 });
    EXPECT_EQ (box->getValue(), 40);

    // One pixel down over a length of 15 is ceil (0.15) = 1, so 40 becomes 39, which is then
    // clamped to 16.
    dragBy (1.0f);
    EXPECT_EQ (box->getValue(), 16);
}

//==============================================================================
TEST_F (SliderBoxTest, PlusAndMinusStopAtTheBoxsOwnRange)
{
    struct Case { int lo, hi, start; bool increment; int expected; };
    // The step is taken first and clamped afterwards: 120 - 1 = 119 becomes 96, whereas clamping
    // first would give 95. A press at a limit, such as 96 + 1, lands on the old value and reports
    // nothing.
    const Case cases[] = {
        { 0, 127, 127, true,  127 },
        { 0, 127,   0, false,   0 },
        { 0, 127,  60, true,   61 },
        { 0, 127,  60, false,  59 },
        { 36, 96,  96, true,   96 },
        { 36, 96,  36, false,  36 },
        { 36, 96, 120, false,  96 },    // left outside by the owner: back inside
    };

    BoxFlags buttons;
    buttons.noteNames = true;
    buttons.typedEntry = false;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.lo) + ".." + std::to_string (c.hi) + " from " + std::to_string (c.start));
        make ({ c.lo, c.hi }, c.start, buttons);
        reported.clear();
        auto* button = c.increment ? box->getIncrementButton() : box->getDecrementButton();
        ASSERT_NE (button, nullptr);
        MouseGesture (*box).click (button->getBounds().getCentre().toFloat());

        EXPECT_EQ (box->getValue(), c.expected);
        EXPECT_EQ (reported.empty(), c.expected == c.start);
        EXPECT_FALSE (undo().isActionOpen());
    }
}

TEST_F (SliderBoxTest, EachPlusOrMinusPressIsAnUndoStepOfItsOwn)
{
    BoxFlags buttons;
    buttons.noteNames = true;
    buttons.typedEntry = false;
    make ({ 0, 127 }, 60, buttons);
    auto& riff = manager().getRiff (0);
    applyToModel = [&riff] (int v) { riff.setPitchForAllSteps ((uint8_t) v, true); };
    riff.setPitchForAllSteps (60, false);

    const auto plus = box->getIncrementButton()->getBounds().getCentre().toFloat();
    // Two presses in a row must not merge into one step, which the two separate undos below check.
    MouseGesture (*box).click (plus);
    MouseGesture (*box).click (plus);
    EXPECT_EQ (riff.getStep (0).pitch, 62);

    undo().undo();
    EXPECT_EQ (riff.getStep (0).pitch, 61);
    undo().undo();
    EXPECT_EQ (riff.getStep (0).pitch, 60);
}

TEST_F (SliderBoxTest, APlusMinusBoxDragsBetweenItsButtonsAndAClickThereDoesNothing)
{
    BoxFlags buttons;
    buttons.noteNames = true;
    buttons.typedEntry = false;
    make ({ 0, 127 }, 60, buttons);
    MouseGesture (*box).click ({ 30.0f, 15.0f });
    EXPECT_EQ (box->getValue(), 60);
    EXPECT_EQ (box->getEntry(), nullptr);
    EXPECT_TRUE (reported.empty());

    // 20 pixels up of the default 100 for the whole range: ceil (-20 x 127 / 100) = -25.
    const auto index = undo().getIndex();
    dragBy (-20.0f);
    EXPECT_EQ (box->getValue(), 85);
    ASSERT_FALSE (reported.empty());
    // Only the last report is checked, because a drag may pass through other values on its way to
    // 85.
    EXPECT_EQ (reported.back(), 85);
    EXPECT_EQ (undo().getIndex(), (index + 1) % KTUndoManager::numSlots);
    EXPECT_FALSE (undo().isActionOpen());
}

TEST (NoteNames, SharpsWithMiddleCInOctaveThree)
{
    // The octave is note / 12 - 2 and the remainder picks the name: 70 is 5 x 12 + 10, giving A#
    // in octave 3. Numbers outside 0 to 127 give an empty text.
    const std::pair<int, const char*> cases[] = {
        { 0, "C-2" }, { 11, "B-2" }, { 13, "C#-1" }, { 24, "C0" }, { 60, "C3" },
        { 70, "A#3" }, { 127, "G8" }, { 128, "" }, { -1, "" },
    };

    for (const auto& [note, name] : cases)
        EXPECT_EQ (KTLook::noteName (note), name) << note;
}

#endif
