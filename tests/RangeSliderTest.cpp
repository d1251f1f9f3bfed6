/*
 * Checks that a range slider and the dice of riff 0 agree in both directions: a change of the dice
 * shows on the controls, and a move or click on the controls changes the dice and can be undone.
 * The fixture owns a manager and the slider, and reaches the riff, its dice and the undo manager
 * through that manager. After changing the mode or a range, the tests drain the message queue
 * before they read a control or press on it.
 */
#if ZOTUNE_HAS_UI

#include "KTRangeSlider.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::MouseGesture;

namespace
{
    /** The dice range slider of riff 0 at the size it has in a 1024 x 768 editor. */
    class RangeSliderTest : public ::testing::Test
    {
    public:
        RangeSliderTest()
        {
            slider.setBounds (0, 0, 30, 365);
            slider.setVisible (true);
            zotune::test::drainMessages();
        }

        // Drains while the slider and the manager still exist, since members are destroyed after
        // this body.
        ~RangeSliderTest() override     { zotune::test::drainMessages(); }

        void setMode (KTMode mode)
        {
            riff().setMode (mode);
            zotune::test::drainMessages();
        }

        KTSequencer& riff()             { return harness.manager.getRiff (0); }
        KTDice& dice()                  { return riff().getDice(); }
        KTUndoManager& undo()           { return harness.manager.getUndoManager(); }

        /** A gesture on the slider with the slider itself listening to its children's
            mouse events, as the framework delivers them in a window. */
        MouseGesture gesture()          { MouseGesture g (slider); g.alsoDeliverTo (slider); return g; }

        zotune::test::ManagerHarness harness;
        KTRangeSlider slider { harness.manager, 0 };
    };
}

TEST_F (RangeSliderTest, PitchSpanKeepsTheStartOrStopsAtTheTop)
{
    struct Case { juce::Range<int> before; int span; juce::Range<int> after; };

    // The start stays and the end follows the span: 60 + 5 = 65, and a span of 0 leaves 60..60.
    // From 120 a span of 12 would end at 132, so the end stops at 127 and the start drops to 115.
    const Case cases[] =
    {
        { { 60, 72 }, 5, { 60, 65 } },
        { { 60, 72 }, 0, { 60, 60 } },
        { { 120, 125 }, 12, { 115, 127 } },
        { { 0, 10 }, 127, { 0, 127 } },
    };

    for (const auto& c : cases)
    {
        dice().setPitch (c.before);
        zotune::test::drainMessages();
        EXPECT_EQ ((int) slider.pitchSpanSlider.getValue(), c.before.getLength());

        // Sent synchronously, so the dice has changed by the next line. Each span in the table
        // differs from the length shown before it, because a slider sends nothing when its value
        // stays the same.
        slider.pitchSpanSlider.setValue (c.span, juce::sendNotificationSync);
        EXPECT_EQ (dice().getPitch(), c.after) << c.before.getStart() << ".." << c.before.getEnd() << " span " << c.span;
    }
}

TEST_F (RangeSliderTest, PlusAndMinusChangeTheSpanByOneInOneUndoStepEach)
{
    setMode (modePitch);
    // The clicks below aim at the buttons' positions, so the test stops here if pitch mode does
    // not show them.
    ASSERT_TRUE (slider.incButton.isVisible());
    dice().setPitch ({ 60, 72 });
    zotune::test::drainMessages();
    const auto index = undo().getIndex();

    auto mouse = gesture();
    mouse.click (slider.incButton.getBounds().getCentre().toFloat());
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (60, 73));
    mouse.click (slider.decButton.getBounds().getCentre().toFloat());
    mouse.click (slider.decButton.getBounds().getCentre().toFloat());
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (60, 71));
    // Three clicks move the index by three, wrapped at numSlots. The undo below takes back the
    // last click only, from 71 to 72.
    EXPECT_EQ (undo().getIndex(), (index + 3) % KTUndoManager::numSlots);
    EXPECT_FALSE (undo().isActionOpen());

    undo().undo();
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (60, 72));

    // At the widest span plus changes nothing.
    dice().setPitch ({ 0, 127 });
    zotune::test::drainMessages();
    mouse.click (slider.incButton.getBounds().getCentre().toFloat());
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (0, 127));
}

TEST_F (RangeSliderTest, EachModeShowsItsOwnControlsAndNumbers)
{
    // The numbers differ from mode to mode, so a label or thumb that still showed another mode's
    // range would fail the check.
    dice().setDuration ({ 50, 100 });
    dice().setVolume ({ 20, 90 });
    dice().setDensity ({ 2, 5 });

    struct Case { KTMode mode; juce::Slider* shown; const char* min; const char* max; };

    const Case cases[] =
    {
        { modeDuration, &slider.durationSlider, "50", "100" },
        { modeVelocity, &slider.velocitySlider, "20", "90" },
        { modeDensity, &slider.densitySlider, "2", "5" },
        { modePitch, &slider.pitchSpanSlider, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        setMode (c.mode);

        for (auto* s : { &slider.pitchSpanSlider, &slider.durationSlider, &slider.velocitySlider, &slider.densitySlider })
            EXPECT_EQ (s->isVisible(), s == c.shown) << (int) c.mode;

        EXPECT_EQ (slider.incButton.isVisible(), c.mode == modePitch);
        EXPECT_EQ (slider.decButton.isVisible(), c.mode == modePitch);
        EXPECT_EQ (slider.minLabel.isVisible(), c.mode != modePitch);
        EXPECT_EQ (slider.maxLabel.isVisible(), c.mode != modePitch);

        // The pitch row has null texts: its labels are hidden, and its slider holds one span
        // instead of a minimum and a maximum.
        if (c.min != nullptr)
        {
            EXPECT_EQ (slider.minLabel.getText(), c.min);
            EXPECT_EQ (slider.maxLabel.getText(), c.max);
            EXPECT_EQ ((int) c.shown->getMinValue(), juce::String (c.min).getIntValue());
            EXPECT_EQ ((int) c.shown->getMaxValue(), juce::String (c.max).getIntValue());
        }
    }
}

TEST_F (RangeSliderTest, ARangeWhollyAboveOrBelowTheShownOneMovesBothThumbs)
{
    setMode (modeVelocity);

    // The order matters, as each range is shown on top of the one before. From 10..20 to 70..90, a
    // minimum set first and without nudging would be held at the old maximum of 20; the step down
    // to 0..5 tests the opposite direction.
    const juce::Range<int> ranges[] = { { 10, 20 }, { 70, 90 }, { 0, 5 }, { 95, 100 }, { 30, 30 } };

    for (const auto& r : ranges)
    {
        dice().setVolume (r);      // as undo or a preset would
        zotune::test::drainMessages();
        EXPECT_EQ ((int) slider.velocitySlider.getMinValue(), r.getStart());
        EXPECT_EQ ((int) slider.velocitySlider.getMaxValue(), r.getEnd());
        EXPECT_EQ (slider.minLabel.getText(), juce::String (r.getStart()));
        EXPECT_EQ (dice().getVolume(), r) << "showing the range writes nothing back";
    }
}

TEST_F (RangeSliderTest, APressThatMovesAThumbIsInsideItsUndoStep)
{
    // A press low on a track moves the value at once, inside the slider's own mouseDown
    // (before any mouse listener hears of the press); the drag goes on and the release
    // ends the gesture. Undo must return to the range from before the press.
    struct Case
    {
        KTMode mode;
        juce::Slider* slider;
        // A function and not a stored value, because the range is read again after the press,
        // after the release and after the undo.
        std::function<juce::Range<int>()> read;
        juce::Range<int> before;
    };

    const Case cases[] =
    {
        { modePitch, &slider.pitchSpanSlider, [this] { return dice().getPitch(); }, { 60, 72 } },
        { modeDuration, &slider.durationSlider, [this] { return dice().getDuration(); }, { 50, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        setMode (c.mode);
        dice().setPitch ({ 60, 72 });
        dice().setDuration ({ 50, 100 });
        // The thumbs must stand at the starting range before the press, or the press would act on
        // the previous case's positions.
        zotune::test::drainMessages();

        const auto track = c.slider->getBounds().toFloat();
        auto mouse = gesture();
        mouse.press ({ track.getCentreX(), track.getBottom() - 20.0f });
        zotune::test::drainMessages();        // two-value sliders report their moves by message
        // Kept before the drag, so the first check below proves that the press alone changed the
        // range. The second check makes sure that undo has something to take back.
        const auto moved = c.read();
        mouse.drag ({ track.getCentreX(), track.getBottom() - 40.0f });
        zotune::test::drainMessages();
        mouse.release ({ track.getCentreX(), track.getBottom() - 40.0f });
        zotune::test::drainMessages();

        EXPECT_NE (moved, c.before) << "the press itself moved the range";
        EXPECT_NE (c.read(), c.before);
        EXPECT_FALSE (undo().isActionOpen());

        undo().undo();
        EXPECT_EQ (c.read(), c.before) << "undo returns to the range before the press";
    }
}

#endif
