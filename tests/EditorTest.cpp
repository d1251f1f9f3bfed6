/*
 * Checks the editor's geometry, first as pure arithmetic in KTEditorLayout and then on a real
 * editor: its strips, the limits and storage of its size, the riff panel on show, the mouse wheel
 * over the grid, learn mode and the look shared between editors. A harness owns the processor and
 * opens the editor on request, so a test can prepare the manager's state before an editor reads
 * it. The size passes both ways: resizing the editor stores it in the manager, and a size set in
 * the manager reaches an open editor through messages.
 */
#if ZOTUNE_HAS_UI

#include "KTEditor.h"
#include "KTEditorLayout.h"
#include "KTDefaultLAF.h"
#include "KTColours.h"
#include "KTProcessor.h"

#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::MouseGesture;
using zotune::test::drainMessages;
using zotune::test::pumpUntil;

namespace
{
    using Rect = juce::Rectangle<int>;

    /** A processor of our own with the real editor on it. */
    struct EditorHarness
    {
        // The processor is given a pointer to these devices, so they come before it and are
        // destroyed after it.
        zotune::test::FakeMidiDevices devices;
        std::unique_ptr<KTProcessor> processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
        std::unique_ptr<KTEditor> editor;

        KTManager& manager()     { return processor->getManager(); }

        // Kept apart from construction so that a test can first set the selected riff or the
        // stored size through manager(), and then see what an editor opened on that state shows.
        KTEditor& open()
        {
            editor = std::make_unique<KTEditor> (*processor);
            editor->setVisible (true);
            return *editor;
        }

        ~EditorHarness()
        {
            // The editor uses the processor, so it goes first. Queued messages are delivered while
            // the processor is still there.
            editor.reset();
            drainMessages();
            processor.reset();
        }
    };

    class EditorTest : public ::testing::Test
    {
    public:
        EditorHarness h;
        // Points into the harness, which owns the editor; valid from SetUp() until the harness is
        // destroyed.
        KTEditor* editor = nullptr;

        void SetUp() override      { editor = &h.open(); }

        /** Clicks a button of the header where a user would, through the editor. */
        void click (juce::Component& c)
        {
            MouseGesture mouse (*editor);
            mouse.click (editor->getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat());
        }

        void finishSlides()
        {
            // Asks the animator that JUCE shares across the desktop, so it waits for whatever that
            // animator is moving and not just for one panel.
            EXPECT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 5000));
        }

        // getBounds() is relative to the component's parent, so the conversion starts from the
        // parent and not from the component.
        Rect boundsInEditor (juce::Component& c)   { return editor->getLocalArea (c.getParentComponent(), c.getBounds()); }
    };
}

//==============================================================================
TEST (EditorLayout, ProportionsOfTwoSizes)
{
    struct Case
    {
        int w, h;
        Rect topMask, header, control, sequencers, bottom, side, popup, info, toggle, fast;
    };

    // The five strips fill the height without gaps or overlap: 7 + 67 + 119 + 496 + 79 = 768, and
    // 6 + 52 + 93 + 387 + 62 = 600. The numbers are written out so that a change in how the layout
    // rounds shows up as a failure.
    const Case cases[] {
        { 1024, 768, { 0, 0, 1024, 7 }, { 0, 7, 1024, 67 }, { 0, 74, 1024, 119 }, { 0, 193, 1024, 496 },
          { 0, 689, 1024, 79 }, { 615, 76, 402, 685 }, { 384, 76, 256, 115 }, { 273, 172, 478, 452 },
          { 25, 719, 76, 19 }, { 134, 693, 756, 75 } },
        { 800, 600, { 0, 0, 800, 6 }, { 0, 6, 800, 52 }, { 0, 58, 800, 93 }, { 0, 151, 800, 387 },
          { 0, 538, 800, 62 }, { 480, 60, 314, 534 }, { 300, 60, 200, 90 }, { 213, 135, 374, 353 },
          { 20, 562, 59, 14 }, { 104, 541, 592, 59 } },
    };

    for (const auto& c : cases)
    {
        const KTEditorLayout l (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (l.topMask, c.topMask);
        EXPECT_EQ (l.header, c.header);
        EXPECT_EQ (l.controlPanel, c.control);
        EXPECT_EQ (l.sequencers, c.sequencers);
        EXPECT_EQ (l.bottomPanel, c.bottom);
        EXPECT_EQ (l.sidePanelShown, c.side);
        EXPECT_EQ (l.popupShown, c.popup);
        EXPECT_EQ (l.infoShown, c.info);
        EXPECT_EQ (l.presetsToggle, c.toggle);
        EXPECT_EQ (l.fastPresetsShown, c.fast);

        // The parked places are the shown ones moved along one axis, with the size unchanged. For
        // 800 x 600 the popup behind the header sits at y = 58 - 90 = -32, and above the top at y
        // = -90.
        EXPECT_EQ (l.sidePanelParked(), c.side.withX (c.w));
        EXPECT_EQ (l.popupBehindHeader(), c.popup.withY (c.header.getBottom() - c.popup.getHeight()));
        EXPECT_EQ (l.popupAboveTop(), c.popup.withY (-c.popup.getHeight()));
        EXPECT_EQ (l.infoParked(), c.info.withY (-c.info.getHeight()));
        EXPECT_EQ (l.fastPresetsParked(), c.fast.withY (c.h));
    }
}

TEST (EditorLayout, TinySizesGiveNoNegativeLengths)
{
    // At these sizes rounded margins can be larger than the room they are taken from, where a
    // plain subtraction would go below zero.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 3, 2 }, { 10, 7 } })
    {
        const KTEditorLayout l (w, h);

        for (const auto& r : { l.topMask, l.header, l.controlPanel, l.sequencers, l.bottomPanel, l.sidePanelShown,
                               l.popupShown, l.infoShown, l.presetsToggle, l.fastPresetsShown })
        {
            EXPECT_GE (r.getWidth(), 0) << w << " x " << h;
            EXPECT_GE (r.getHeight(), 0) << w << " x " << h;
        }

        // The strips above the sequencers must not push them past the bottom edge, even at a
        // height of 0.
        EXPECT_LE (l.sequencers.getBottom(), juce::jmax (0, h));
    }
}

//==============================================================================
TEST_F (EditorTest, OpensAtTheStoredSizeAndPlacesItsStrips)
{
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1024, 768));
    EXPECT_EQ (editor->getHeader().getBounds(), Rect (0, 7, 1024, 67));
    EXPECT_EQ (editor->getControlPanel().getBounds(), Rect (0, 74, 1024, 119));
    EXPECT_EQ (editor->getBottomPanel().getBounds(), Rect (0, 689, 1024, 79));
    EXPECT_EQ (editor->getTopMask().getBounds(), Rect (0, 0, 1024, 7));
    EXPECT_EQ (editor->getPresetsToggle().getBounds(), Rect (25, 719, 76, 19));
    // The mask and the mapping overlay cover the whole editor, hidden or not, so showing them
    // needs no new layout.
    EXPECT_EQ (editor->getMask().getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getMidiMappingPanel().getBounds(), editor->getLocalBounds());

    for (int riff = 0; riff < KTGlobal::numRiffs; ++riff)
    {
        // The riff panels lie on top of each other in the same place; visibility alone decides
        // which one is seen.
        EXPECT_EQ (editor->getSequencerPanel (riff).getBounds(), Rect (0, 193, 1024, 496));
        EXPECT_EQ (editor->getSequencerPanel (riff).isVisible(), riff == h.manager().getSelectedRiff());
    }

    auto& grid = *editor->getSequencerPanel (0).view;
    // Keeps the next check honest, since two empty rectangles would also be equal.
    EXPECT_FALSE (grid.getBounds().isEmpty());
    // The overlay starts at the editor's origin, so its coordinates and the editor's are the same
    // and can be compared directly.
    EXPECT_EQ (editor->getMidiMappingPanel().getStepViewArea(), boundsInEditor (grid));

    EXPECT_FALSE (editor->getMask().isVisible());
    EXPECT_FALSE (editor->getMidiMappingPanel().isVisible());
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::noExtraPanel);

    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits hold for each axis, and the fixed 4:3 ratio narrows them further. A width of 256
    // needs a height of 192, so 144 is out of reach, and a height of 2304 goes with a width of
    // 3072, so 4096 is too. The sizes allowed run from 256 x 192 to 3072 x 2304.
    EXPECT_EQ (constrainer->getMinimumWidth(), 256);
    EXPECT_EQ (constrainer->getMaximumWidth(), 4096);
    EXPECT_EQ (constrainer->getMinimumHeight(), 144);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2304);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 4.0 / 3.0);
}

TEST_F (EditorTest, EveryResizeIsStoredInTheManager)
{
    for (const auto& [w, ht] : { std::pair { 800, 600 }, { 256, 192 }, { 1600, 1200 }, { 1024, 768 } })
    {
        editor->setSize (w, ht);
        EXPECT_EQ (h.manager().getEditorWidth(), w);
        EXPECT_EQ (h.manager().getEditorHeight(), ht);
        EXPECT_EQ (editor->getHeader().getBounds(), KTEditorLayout (w, ht).header);
        EXPECT_EQ (editor->getBottomPanel().getBounds(), KTEditorLayout (w, ht).bottomPanel);
        EXPECT_EQ (editor->getControlPanel().getBounds(), KTEditorLayout (w, ht).controlPanel);
        // Just one riff's panel is visible, so of panel 3 here and the grid of panel 0 below at
        // least one is hidden. Hidden panels have to be laid out too, or they would show at an old
        // size when their riff is selected.
        EXPECT_EQ (editor->getSequencerPanel (3).getBounds(), KTEditorLayout (w, ht).sequencers);
        EXPECT_EQ (editor->getMidiMappingPanel().getStepViewArea(), boundsInEditor (*editor->getSequencerPanel (0).view));
    }
}

TEST_F (EditorTest, OnlyTheSelectedRiffsPanelShows)
{
    for (const uint8_t selected : { 2, 3, 0, 1 })
    {
        h.manager().setSelectedRiff (selected);
        // The editor hears of the new riff through a message, so the change has to be waited for.
        // The loop below then makes sure that the former panel has gone.
        EXPECT_TRUE (pumpUntil ([&] { return editor->getSequencerPanel (selected).isVisible(); })) << (int) selected;

        for (int riff = 0; riff < KTGlobal::numRiffs; ++riff)
            EXPECT_EQ (editor->getSequencerPanel (riff).isVisible(), riff == selected) << (int) selected;
    }

    // A panel opened with another riff selected shows that riff's panel from the start.
    EditorHarness other;
    other.manager().setSelectedRiff (3);
    // Delivers the notice of the selection before there is an editor. The editor must then read
    // the riff for itself, and the checks after opening pump no messages.
    drainMessages();
    auto& second = other.open();

    for (int riff = 0; riff < KTGlobal::numRiffs; ++riff)
        EXPECT_EQ (second.getSequencerPanel (riff).isVisible(), riff == 3);
}

//==============================================================================
/** The wheel over the step grid scrolls the selected riff's pitch window (wheel up:
    higher), one note for every two units of wheel; never while a panel is open, nor
    over a slider that leaves the wheel alone. */
class EditorWheelTest : public EditorTest
{
public:
    static constexpr uint8_t riffIndex = 2;

    void SetUp() override
    {
        EditorTest::SetUp();
        h.manager().setSelectedRiff (riffIndex);
        // A known window to count from, 20 notes wide.
        dice().setPitch ({ 40, 60 });
        // Lets the editor show the panel of the selected riff before the wheel is turned over its
        // grid.
        drainMessages();
    }

    KTDice& dice()      { return h.manager().getRiff (riffIndex).getDice(); }

    void wheelOver (juce::Component& c, float deltaY)
    {
        // Sent through the editor at the component's centre, so it is handled by whatever lies in
        // front there.
        MouseGesture (*editor).wheel (boundsInEditor (c).getCentre().toFloat(), deltaY);
    }
};

TEST_F (EditorWheelTest, OverTheGridScrollsTheSelectedRiffsPitchWindow)
{
    auto& panel = editor->getSequencerPanel (riffIndex);
    // A copy taken before the wheel moves, to show at the end that a riff that isn't selected
    // keeps its pitch window.
    const auto firstRiffsPitch = h.manager().getRiff (0).getDice().getPitch();

    wheelOver (*panel.view, 4.0f);
    // 4 units of wheel are 2 notes, so 40 to 60 becomes 42 to 62. The turn of -6 below takes 3
    // notes off both ends and gives 39 to 59; the width stays at 20.
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (42, 62));

    wheelOver (*panel.view, -6.0f);
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (39, 59));

    EXPECT_EQ (h.manager().getRiff (0).getDice().getPitch(), firstRiffsPitch);
}

TEST_F (EditorWheelTest, DoesNothingWhileAPanelIsOpenOrOverASlider)
{
    auto& panel = editor->getSequencerPanel (riffIndex);

    // A slider that doesn't take the wheel passes it on to the editor.
    panel.shuffleSlider->setScrollWheelEnabled (false);
    // Read after the wheel was switched off for the slider; the same value afterwards shows that
    // the slider did not take the turn itself.
    const auto shuffle = panel.shuffleSlider->getValue();
    wheelOver (*panel.shuffleSlider, 4.0f);
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (40, 60));
    EXPECT_EQ (panel.shuffleSlider->getValue(), shuffle);

    // The casts give the two buttons one common type, which the list needs. One opens a panel
    // under the mask, the other learn mode, which has no mask.
    for (auto* opener : { (juce::Component*) editor->getHeader().settingsButton.get(),
                          (juce::Component*) editor->getHeader().learnButton.get() })
    {
        click (*opener);
        finishSlides();
        // If nothing had opened, an unmoved window would prove nothing about open panels.
        ASSERT_NE (editor->getExtraPanelState(), KTEditor::noExtraPanel);

        // The mask or the overlay covers the grid; the wheel reaches the editor all the same.
        wheelOver (*panel.view, 4.0f);
        EXPECT_EQ (dice().getPitch(), juce::Range<int> (40, 60));

        // Learn mode is ended by its own button because the mask is hidden then; the settings
        // panel is closed by a click on the mask.
        click (editor->getExtraPanelState() == KTEditor::learnMode ? *opener : (juce::Component&) editor->getMask());
        finishSlides();
        ASSERT_EQ (editor->getExtraPanelState(), KTEditor::noExtraPanel);
    }

    // The same turn works again once all is closed, so it was the open panel that held it back.
    wheelOver (*panel.view, 4.0f);
    EXPECT_EQ (dice().getPitch(), juce::Range<int> (42, 62));
}

TEST_F (EditorTest, SizesFromOutsideBecomeTheNearestSizeTheEditorAllows)
{
    struct Case { int w, h, expectedW, expectedH; };

    // The nearest size is the closest point on the 4:3 line, limited afterwards. For 1000 x 500,
    // (4 * 1000 + 3 * 500) / 25 = 220 gives 4 * 220 = 880 by 3 * 220 = 660. The negative width
    // goes in as it is: (-20 + 2700) / 25 = 107.2 gives 428.8 x 321.6, rounded to 429 x 322. 820 x
    // 615 is on the line already and stays.
    for (const auto& c : { Case { 0, 0, 256, 192 }, Case { 100000, 100000, 3072, 2304 }, Case { -5, 900, 429, 322 },
                           Case { 1000, 500, 880, 660 }, Case { 820, 615, 820, 615 } })
    {
        editor->editorSizeChanged (c.w, c.h);
        EXPECT_EQ (editor->getWidth(), c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ (editor->getHeight(), c.expectedH) << c.w << " x " << c.h;
        EXPECT_EQ (h.manager().getEditorWidth(), c.expectedW);
    }

    // Through the manager, as a restored state or the size-reset button does.
    h.manager().setEditorSize (640, 480, true);
    // A size set in the manager reaches the editor by message, unlike the direct calls above, so
    // the test has to wait for it.
    EXPECT_TRUE (pumpUntil ([this] { return editor->getWidth() == 640 && editor->getHeight() == 480; }));
}

/** A window forced below the editor's limits (an X server without a window manager
    does not ask for them) sets the editor smaller than its minimum: it keeps the
    layout of its minimum size, of which the window shows a part. The size kept for the
    next start is the nearest 4:3 one to that layout. */
TEST_F (EditorTest, ForcedBelowItsMinimumItKeepsTheLayoutOfItsMinimumSize)
{
    // A second editor, set directly to the size that the first one should be laid out for. Its
    // children then supply the expected bounds.
    EditorHarness smallest;
    auto& reference = smallest.open();
    reference.setSize (256, 144);

    struct Case { int w, h, laidOutW, laidOutH, keptW, keptH; };

    // Each axis is raised to its minimum on its own: 100 x 600 is laid out as 256 x 600, and 700 x
    // 20 as 700 x 144. The kept size is the 4:3 size nearest to that layout. For 256 x 600, (4 *
    // 256 + 3 * 600) / 25 = 112.96 gives 451.84 x 338.88, kept as 452 x 339.
    for (const auto& [w, ht, laidOutW, laidOutH, keptW, keptH] : { Case { 98, 74, 256, 144, 256, 192 },
                                                                   Case { 100, 600, 256, 600, 452, 339 },
                                                                   Case { 700, 20, 700, 144, 517, 388 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (ht));
        reference.setSize (laidOutW, laidOutH);
        // Set directly, past the constrainer, as a window that ignores the limits would do.
        editor->setBounds (0, 0, w, ht);

        // The children are compared by index, which makes sense only if both editors have the same
        // number of them.
        ASSERT_EQ (editor->getNumChildComponents(), reference.getNumChildComponents());

        for (int i = 0; i < editor->getNumChildComponents(); ++i)
        {
            // The framework's corner resizer stays in the corner the window shows.
            if (dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (i)) != nullptr)
                continue;

            EXPECT_EQ (editor->getChildComponent (i)->getBounds(), reference.getChildComponent (i)->getBounds()) << i;
        }

        EXPECT_EQ (h.manager().getEditorWidth(), keptW);
        EXPECT_EQ (h.manager().getEditorHeight(), keptH);
    }
}

TEST_F (EditorTest, SizeResetHoldsWhenTheEditorIsLaidOutBeforeTheResetArrives)
{
    editor->setSize (1280, 960);

    // The host lays the editor out again between the click and the notice's delivery.
    click (*editor->getHeader().collapseButton);
    // The editor still has its old size here, and laying it out stores its size in the manager.
    // That must not make the editor miss the reset: after delivery both the editor and the manager
    // have to hold the reset size.
    editor->resized();
    drainMessages();

    EXPECT_EQ (editor->getWidth(), KTHeaderPanel::resetWidth);
    EXPECT_EQ (editor->getHeight(), KTHeaderPanel::resetHeight);
    EXPECT_EQ (h.manager().getEditorWidth(), KTHeaderPanel::resetWidth);
    EXPECT_EQ (h.manager().getEditorHeight(), KTHeaderPanel::resetHeight);
}

TEST (EditorSize, AStoredSizeOutsideTheLimitsOpensAtTheNearestSizeTheEditorAllows)
{
    EditorHarness h;
    // Set before an editor exists, so it is opening that has to correct the size. (4 * 30 + 3 *
    // 5000) / 25 = 604.8 gives 2419.2 x 1814.4, which rounds to 2419 x 1814 and lies within the
    // limits.
    h.manager().setEditorSize (30, 5000, false);
    auto& editor = h.open();
    EXPECT_EQ (editor.getWidth(), 2419);
    EXPECT_EQ (editor.getHeight(), 1814);
}

//==============================================================================
TEST_F (EditorTest, LearnButtonShowsAndHidesTheOverlay)
{
    auto& learn = *editor->getHeader().learnButton;

    click (learn);
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::learnMode);
    EXPECT_TRUE (learn.getToggleState());
    // The overlay takes the place of the mask, which would otherwise lie over the editor along
    // with it.
    EXPECT_TRUE (editor->getMidiMappingPanel().isVisible());
    EXPECT_FALSE (editor->getMask().isVisible());

    // The header stays in front of the overlay, so the same button ends learn mode.
    EXPECT_EQ (editor->getComponentAt (editor->getLocalArea (&learn, learn.getLocalBounds()).getCentre()), &learn);

    click (learn);
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::noExtraPanel);
    EXPECT_FALSE (learn.getToggleState());
    EXPECT_FALSE (editor->getMidiMappingPanel().isVisible());
    EXPECT_FALSE (editor->getMask().isVisible());
}

TEST_F (EditorTest, LeavingLearnModeEndsLearning)
{
    auto& mapping = h.manager().getMidiManager().getMapping();
    click (*editor->getHeader().learnButton);

    auto& overlay = editor->getMidiMappingPanel();
    ASSERT_GT (overlay.getNumBoxes(), 0);
    KTMidiMappingBox* box = nullptr;

    // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256. Ids
    // without a box give null, and hidden boxes are passed over since they can't be clicked.
    for (int id = 0; id < 256 && box == nullptr; ++id)
        if (auto* b = overlay.getBox ((uint8_t) id); b != nullptr && b->isVisible())
            box = b;

    ASSERT_NE (box, nullptr);
    MouseGesture (*editor).click (editor->getLocalArea (box, box->getLocalBounds()).getCentre().toFloat());
    // Clicking a box makes its command the one being learned. This has to hold first, or the check
    // after leaving would pass without any learning to end.
    ASSERT_EQ (mapping.getLearnCommandId(), box->getCommandId());

    click (*editor->getHeader().learnButton);
    // Otherwise the mapping would go on waiting for a command to learn after the overlay has gone.
    EXPECT_TRUE (pumpUntil ([&] { return mapping.getLearnCommandId() == KTGlobal::noCommand; }));
}

//==============================================================================
TEST (EditorLook, TheDefaultLookLivesAsLongAsAnyEditor)
{
    auto& before = juce::LookAndFeel::getDefaultLookAndFeel();
    // An editor left open by an earlier test would already have installed the shared look, and the
    // comparison with the former default at the end would mean nothing.
    ASSERT_EQ (dynamic_cast<KTDefaultLAF*> (&before), nullptr);

    // Both orders matter: the look must belong neither to the editor that installed it nor to the
    // one opened last.
    for (const bool closeFirstOpenedFirst : { true, false })
    {
        SCOPED_TRACE (closeFirstOpenedFirst ? "first opened closes first" : "last opened closes first");
        // Held by pointers so that either harness can be destroyed first.
        auto a = std::make_unique<EditorHarness>();
        auto b = std::make_unique<EditorHarness>();
        a->open();
        b->open();

        auto* shared = dynamic_cast<KTDefaultLAF*> (&juce::LookAndFeel::getDefaultLookAndFeel());
        ASSERT_NE (shared, nullptr);
        EXPECT_EQ (shared->findColour (juce::ResizableWindow::backgroundColourId), KTColours::editorBackground);

        auto& survivor = closeFirstOpenedFirst ? *b : *a;
        (closeFirstOpenedFirst ? a : b).reset();

        // The other editor still draws with a live default look, and paints.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
        EXPECT_EQ (&survivor.editor->getLookAndFeel(), shared);
        // Painting goes through the look, so this would fail if the look had gone with the editor
        // that closed.
        survivor.editor->createComponentSnapshot (survivor.editor->getLocalBounds());

        (closeFirstOpenedFirst ? b : a).reset();
        // With the last editor closed, the default look is again the very object that was there
        // before, and no claim is left over for the next round.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &before);
        EXPECT_EQ (KTSharedDefaultLook::getNumClaims(), 0);
    }
}

#endif
