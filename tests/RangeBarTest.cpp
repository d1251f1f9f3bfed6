/*
 * Drives a range bar with scripted mouse gestures and direct setRange() calls, then compares the
 * reports a listener received, the range the bar holds and the undo steps committed. The fixture
 * ties together a manager, the bar for riff 0, a recording listener and a mouse. show() sets the
 * starting range and resets both the recorded reports and the undo baseline, so it runs after any
 * preparation and before the action under test. Where a test first prepares the riff itself, it
 * drains pending messages before show().
 */
#if ZOTUNE_HAS_UI

#include "KTRangeBar.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::MouseGesture;

namespace
{
    /** Writes down every report of the bar in order, as "min 3", "max 7", "both 0 15". */
    struct RecordingListener : public KTRangeBar::Listener
    {
        void rangeMinAdjusted (uint8_t start) override              { calls.add ("min " + juce::String (start)); }
        void rangeMaxAdjusted (uint8_t end) override                { calls.add ("max " + juce::String (end)); }
        void rangeAdjusted (uint8_t start, uint8_t end) override    { calls.add ("both " + juce::String (start) + " " + juce::String (end)); }

        juce::StringArray calls;
    };

    /** A bar of 160 px over a riff of 16 steps: every cell is 10 px wide. */
    class RangeBarTest : public ::testing::Test
    {
    public:
        RangeBarTest()
        {
            bar.setBounds (0, 0, 160, 12);
            bar.setVisible (true);
            bar.addListener (&listener);
        }

        // The listener is declared after the bar and so destroyed before it; without the removal
        // the bar would be left with a pointer to a dead object. The members are still alive while
        // messages drain.
        ~RangeBarTest() override
        {
            bar.removeListener (&listener);
            zotune::test::drainMessages();
        }

        /** Shows a range as the panel does, without a report. */
        void show (int start, int end)
        {
            bar.setRange ((uint8_t) start, (uint8_t) end, false);
            listener.calls.clear();
            // Taken last, so committedSteps() ignores everything earlier, such as the steps of the
            // previous case in a loop.
            undoIndexBefore = undo().getIndex();
        }

        static juce::Point<float> at (float x)     { return { x, 6.0f }; }
        // cell (5) is x = 55, the middle of the 10 px cell 5. This holds only at 16 steps.
        static juce::Point<float> cell (int c)     { return at ((float) c * 10.0f + 5.0f); }

        KTUndoManager& undo()                      { return harness.manager.getUndoManager(); }

        /** Undo steps committed since show(). */
        int committedSteps()                       { return (undo().getIndex() - undoIndexBefore + KTUndoManager::numSlots) % KTUndoManager::numSlots; }

        zotune::test::ManagerHarness harness;
        KTRangeBar bar { harness.manager, 0 };
        RecordingListener listener;
        MouseGesture mouse { bar };
        int undoIndexBefore = 0;
    };
}

TEST_F (RangeBarTest, GesturesMoveTheEndsAndTheWholeRange)
{
    struct Case
    {
        const char* name;
        int start, end;                                  // shown before the gesture
        std::vector<juce::Point<float>> path;            // press, drags..., release
        juce::StringArray expectedCalls;
        int expectedStart, expectedEnd;
    };

    // The start handle of 4..7 reaches from x = 40 to just below 46, so 41 takes the handle and 46
    // the body. A body drag shifts both ends by the cells moved: from cell 6 to 0 would give
    // -2..1, which becomes 0..3. From cell 5 to 15 in one jump would give 14..17, and the result
    // is 4..15; the same way in single cells ends at 12..15.
    const Case cases[] =
    {
        { "press left of the range jumps the start there, the drag goes on as a start drag",
          4, 7, { cell (1), cell (2), cell (2) }, { "min 1", "min 2" }, 2, 7 },
        { "press right of the range jumps the end there",
          4, 7, { cell (12), cell (10), cell (10) }, { "max 12", "max 10" }, 4, 10 },
        { "start handle dragged right stops at the end, never passes it",
          4, 7, { at (41.0f), cell (7), cell (9), cell (9) }, { "min 7" }, 7, 7 },
        { "end handle dragged left of the start does nothing",
          4, 7, { at (79.0f), cell (2), cell (2) }, {}, 4, 7 },
        { "one-cell range: its left 60% is the start handle",
          5, 5, { at (52.0f), cell (3), cell (3) }, { "min 3" }, 3, 5 },
        { "one-cell range: the rest is the end handle, which cannot go left of the start",
          5, 5, { at (58.0f), cell (3), cell (3) }, {}, 5, 5 },
        { "a press at exactly 60% of the start cell grabs the body",
          4, 7, { at (46.0f), cell (6), cell (6) }, { "both 6 9" }, 6, 9 },
        { "body jumping 6 cells left past step 0 keeps the length",
          4, 7, { cell (6), cell (0), cell (0) }, { "both 0 3" }, 0, 3 },
        { "body passing every cell to the left past step 0 keeps the length",
          4, 7, { cell (6), cell (5), cell (4), cell (3), cell (2), cell (1), cell (0), cell (0) },
          { "both 3 6", "both 2 5", "both 1 4", "both 0 3" }, 0, 3 },
        { "body jumping 10 cells right keeps the start and stops the end at the last step",
          4, 7, { cell (5), cell (15), cell (15) }, { "both 4 15" }, 4, 15 },
        { "body passing every cell to the right stops at the last step with its length",
          4, 7, { cell (5), cell (6), cell (7), cell (8), cell (9), cell (10), cell (11), cell (12), cell (13), cell (14), cell (15), cell (15) },
          { "both 5 8", "both 6 9", "both 7 10", "both 8 11", "both 9 12", "both 10 13", "both 11 14", "both 12 15" }, 12, 15 },
        { "drags outside the bar are ignored",
          4, 7, { cell (5), at (-30.0f), at (400.0f), at (400.0f) }, {}, 4, 7 },
        { "a press outside the bar starts no drag",
          4, 7, { at (-3.0f), cell (2), cell (2) }, {}, 4, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (c.start, c.end);

        mouse.press (c.path.front());
        // The first point is the press and the last the release, so four points give drags to
        // points 1 and 2.
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            mouse.drag (c.path[i]);
        mouse.release (c.path.back());

        EXPECT_EQ (listener.calls.joinIntoString (", "), c.expectedCalls.joinIntoString (", "));
        EXPECT_EQ (bar.getStart(), c.expectedStart);
        EXPECT_EQ (bar.getEnd(), c.expectedEnd);
        EXPECT_EQ (committedSteps(), c.expectedCalls.isEmpty() ? 0 : 1) << "a gesture is one undo step, or none when nothing changed";
        EXPECT_FALSE (undo().isActionOpen());
        // The cases share one bar, so a drag mode left over here would leak into the next press.
        EXPECT_EQ (bar.getDragMode(), KTRangeBar::dragNone);
    }
}

TEST_F (RangeBarTest, GestureThatReturnsToItsStartIsStillOneUndoStepThatRestoresTheRiff)
{
    auto& riff = harness.manager.getRiff (0);
    riff.setRange ({ 4, 7 });
    zotune::test::drainMessages();
    show (4, 7);

    // The fixture's listener only records; this one writes the reports into the riff, so that undo
    // has a riff state to restore.
    struct ApplyToRiff : public KTRangeBar::Listener
    {
        explicit ApplyToRiff (KTSequencer& r) : riff (r) {}
        void rangeMinAdjusted (uint8_t s) override          { riff.setRangeStart (s); }
        void rangeMaxAdjusted (uint8_t e) override          { riff.setRangeEnd (e); }
        void rangeAdjusted (uint8_t s, uint8_t e) override  { riff.setRange ({ s, e }); }
        KTSequencer& riff;
    } apply (riff);
    bar.addListener (&apply);

    mouse.press (cell (5));
    // Three cells right turns 4..7 into 7..10 and three back restores 4..7, so the range ends
    // unchanged although two reports went out.
    mouse.drag (cell (8));
    mouse.drag (cell (5));
    mouse.release (cell (5));

    EXPECT_EQ (listener.calls.joinIntoString (", "), "both 7 10, both 4 7");
    EXPECT_EQ (committedSteps(), 1);

    mouse.press (cell (5));
    riff.setRange ({ 9, 12 });            // whatever happens later...
    mouse.release (cell (5));
    undo().undo();                        // ...undo returns to the range before the last step
    EXPECT_EQ (riff.getRange(), (KTSequencerRange { 4, 7 }));
    // apply dies at the end of this test, before the fixture's bar, so it must not stay
    // registered.
    bar.removeListener (&apply);
}

TEST_F (RangeBarTest, DoubleClickPlaysAllStepsInOneClosedUndoStep)
{
    show (4, 7);
    mouse.doubleClick (at (55.0f));
    EXPECT_EQ (listener.calls.joinIntoString (", "), "both 0 15");
    EXPECT_EQ (committedSteps(), 1);
    EXPECT_FALSE (undo().isActionOpen());

    // Already covering every step: no report and no undo step (the bar only flashes).
    show (0, 15);
    mouse.doubleClick (at (55.0f));
    EXPECT_TRUE (listener.calls.isEmpty());
    EXPECT_EQ (committedSteps(), 0);
}

TEST_F (RangeBarTest, SetRangeClampsAndANotifiedChangeClosesItsOwnUndoStep)
{
    show (4, 7);

    bar.setRange (2, 40, false);
    EXPECT_EQ (bar.getStart(), 2);
    EXPECT_EQ (bar.getEnd(), 15) << "limited to the riff's last step";
    EXPECT_TRUE (listener.calls.isEmpty());
    EXPECT_EQ (committedSteps(), 0);

    bar.setRange (3, 9, true);
    EXPECT_EQ (listener.calls.joinIntoString (", "), "both 3 9");
    EXPECT_FALSE (undo().isActionOpen()) << "nothing else would ever close it";
    EXPECT_EQ (committedSteps(), 1);

    // The list still holds the report of the call before, so a size of 1 means that nothing was
    // added.
    bar.setRange (3, 9, true);
    EXPECT_EQ (listener.calls.size(), 1) << "an unchanged range reports nothing";
}

TEST_F (RangeBarTest, FollowsTheRiffsStepsCount)
{
    auto& riff = harness.manager.getRiff (0);

    riff.setStepsCount (1);
    zotune::test::drainMessages();
    show (0, 0);

    // One step: the whole bar is cell 0, so every press lands on it.
    for (auto x : { 1.0f, 80.0f, 159.0f })
    {
        mouse.press (at (x));
        // Each drag crosses to the far side of the bar: from 1 to 150, and from 80 and 159 to 2.
        // It still stays within cell 0.
        mouse.drag (at (x < 80.0f ? 150.0f : 2.0f));
        mouse.release (at (x));
        EXPECT_EQ (bar.getStart(), 0);
        EXPECT_EQ (bar.getEnd(), 0);
    }

    EXPECT_TRUE (listener.calls.isEmpty());

    riff.setStepsCount (32);
    zotune::test::drainMessages();
    show (0, 31);
    // 160 px over 32 steps makes x = 158 fall in cell 31 and x = 102 in cell 20, because 102 / 5 =
    // 20.4. cell() assumes 10 px and cannot be used here.
    mouse.press (at (158.0f));          // 5 px cells now: the last cell's end handle
    mouse.drag (at (102.0f));
    mouse.release (at (102.0f));
    EXPECT_EQ (listener.calls.joinIntoString (", "), "max 20");
}

#endif
