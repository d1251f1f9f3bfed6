/*
 * Exercises a header panel built on a real processor with fake MIDI devices, through mouse
 * gestures on its child controls and through the tempo a host would report. A test first prepares
 * the processor, then calls makeHeader, because the panel takes its starting state from the
 * processor when it is built. Results are read back from the panel's controls and from the
 * processor, manager or play head behind them. Tests of the standalone program put that mode in
 * force before building the panel. Those that lend the processor a local play head destroy the
 * panel and detach the play head before the test body ends.
 */
#include "KTHeaderPanel.h"
#include "KTProcessor.h"
#include "KTStandalonePlayhead.h"

#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using zotune::test::MouseGesture;
using zotune::test::drainMessages;
using zotune::test::pumpUntil;

namespace
{
    // Keeps the announced sizes in order, repeats included, so a test can tell two identical
    // requests from one, which the manager's width and height cannot show.
    struct SizeWatcher : KTManager::Listener
    {
        void editorSizeChanged (int width, int height) override   { sizes.push_back ({ width, height }); }
        std::vector<std::pair<int, int>> sizes;
    };

    class HeaderPanelTest : public ::testing::Test
    {
    public:
        // Declared before the processor, which is given its address, so it is destroyed after it.
        zotune::test::FakeMidiDevices devices;
        std::unique_ptr<KTProcessor> processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
        std::unique_ptr<KTHeaderPanel> header;

        KTManager& manager()    { return processor->getManager(); }

        void makeHeader()
        {
            // The panel is handed a reference to the current processor, so a test that swaps the
            // processor must do so before this call.
            header = std::make_unique<KTHeaderPanel> (*processor);
            header->setBounds (0, 0, 1024, 68);   // 8.8 % of a 768 pixel editor
            header->setVisible (true);
        }

        void TearDown() override
        {
            // The panel goes first because it refers to the processor. Messages still queued are
            // then delivered while the processor exists.
            header.reset();
            drainMessages();
            processor.reset();
        }

        /** What the host's tempo looks like after the next tick of the 5 ms follower. */
        juce::String shownAfterHostTempo (double bpm)
        {
            // Stores the tempo where the follower reads it, then runs the timer callback by hand,
            // so the label is up to date on return without waiting for a tick.
            processor->getPlayheadData().bpm.store (bpm);
            header->timerCallback();
            return header->tempoLabel->getButtonText();
        }

        // Bounds are relative to the parent, so the point suits a gesture on the header only for
        // the header's direct children.
        static juce::Point<float> centreOf (const juce::Component& c)   { return c.getBounds().getCentre().toFloat(); }
    };
}

TEST_F (HeaderPanelTest, TempoNumberFollowsTheHost)
{
    makeHeader();
    EXPECT_EQ (header->tempoLabel->getButtonText(), "120");

    // Two decimals are shown unless they round to a whole number: 119.996 becomes 120.00 and reads
    // "120", while 99.5 reads "99.50". The text stops at 999.
    const std::pair<double, const char*> cases[] {
        { 120.004, "120" }, { 99.5, "99.50" }, { 119.996, "120" }, { 87.25, "87.25" }, { 140.0, "140" },
        { 1200.0, "999" }, { 0.004, "0" },
    };

    for (const auto& [bpm, text] : cases)
        EXPECT_EQ (shownAfterHostTempo (bpm), juce::String (text)) << bpm;

    // The last case leaves 0.004 behind: the label rounds it to "0", but the slider holds the
    // exact value.
    EXPECT_EQ (header->tempoSlider->getValue(), 0.004);
}

TEST_F (HeaderPanelTest, FollowerRunsByItself)
{
    makeHeader();
    // The timer callback is not called here, so the label can change only if the panel's own timer
    // is running.
    processor->getPlayheadData().bpm.store (93.5);
    EXPECT_TRUE (pumpUntil ([this] { return header->tempoLabel->getButtonText() == "93.50"; }));
}

TEST_F (HeaderPanelTest, TempoThatIsNoTempoLeavesTheDisplayAsItWas)
{
    makeHeader();
    // A valid tempo comes first, so that a refused one shows as 133 left standing.
    ASSERT_EQ (shownAfterHostTempo (133.0), "133");

    // Zero is refused although 0.004 is accepted in the test above, so the limit lies directly at
    // zero.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 0.0, -90.0 })
    {
        EXPECT_EQ (shownAfterHostTempo (bad), "133") << bad;
        EXPECT_EQ (header->tempoSlider->getValue(), 133.0);
    }
}

TEST_F (HeaderPanelTest, InAHostTheTempoCannotBeChangedWithTheMouse)
{
    makeHeader();
    ASSERT_EQ (shownAfterHostTempo (121.0), "121");
    const auto slider = header->tempoSlider->getBounds().toFloat();

    MouseGesture mouse (*header);
    // The drag ends half a width past the slider's right edge, and the click after it lands 3
    // pixels inside the left edge. A slider that took the mouse would leave 121 either way.
    mouse.dragFromTo (slider.getCentre(), slider.getCentre().translated (slider.getWidth(), 0.0f));
    mouse.click (slider.getTopLeft().translated (3.0f, slider.getHeight() / 2));
    mouse.click (centreOf (*header->tempoLabel));
    drainMessages();

    EXPECT_EQ (header->tempoSlider->getValue(), 121.0);
    EXPECT_EQ (processor->getPlayheadData().bpm.load(), 121.0);
    EXPECT_EQ (header->tempoLabel->getButtonText(), "121");
    // These two buttons exist only in the standalone program, so code that uses them must allow
    // for null in a host.
    EXPECT_EQ (header->floatButton, nullptr);
    EXPECT_EQ (header->synthButton, nullptr);
}

TEST_F (HeaderPanelTest, UndoPanicAndKeyboardModeButtons)
{
    makeHeader();
    MouseGesture mouse (*header);
    auto& riff = manager().getRiff (0);

    auto& undo = manager().getUndoManager();
    // The change must lie between start and end to be recorded as one step. Undoing it brings back
    // 16, the count the riff started with.
    undo.startUndoableAction();
    riff.setStepsCount (9);
    undo.endUndoableAction();
    ASSERT_EQ (riff.getStepsCount(), 9);

    mouse.click (centreOf (*header->undoButton));
    EXPECT_EQ (riff.getStepsCount(), 16);
    EXPECT_TRUE (header->undoButton->isRegisteredForShortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));

    // Checked before the click, so that the request seen afterwards can only come from the button.
    EXPECT_FALSE (manager().getMidiManager().isAllNotesOffRequested());
    mouse.click (centreOf (*header->panicButton));
    EXPECT_TRUE (manager().getMidiManager().isAllNotesOffRequested());

    mouse.click (centreOf (*header->midiKeyboardModeButton));
    EXPECT_TRUE (manager().getMidiManager().getMidiKeyboardMode());
    EXPECT_TRUE (header->midiKeyboardModeButton->getToggleState());

    // A state or preset load switches the mode from elsewhere: the button follows.
    manager().getMidiManager().setMidiKeyboardMode (false);
    // The button may follow by way of a queued message, so the queue is emptied before its state
    // is read.
    drainMessages();
    EXPECT_FALSE (header->midiKeyboardModeButton->getToggleState());

    // Learn is the editor's: a click only flips the toggle.
    mouse.click (centreOf (*header->learnButton));
    EXPECT_TRUE (header->learnButton->getToggleState());
}

TEST_F (HeaderPanelTest, KeyboardModeButtonStartsFromTheMidiManager)
{
    // Set before the panel exists, so the button has to read the mode when it is built and cannot
    // rely on hearing of a change.
    manager().getMidiManager().setMidiKeyboardMode (true);
    makeHeader();
    EXPECT_TRUE (header->midiKeyboardModeButton->getToggleState());
}

TEST_F (HeaderPanelTest, SizeResetAlwaysAsksForTheDefaultSize)
{
    makeHeader();
    SizeWatcher watcher;
    manager().addListener (&watcher);
    // The final false keeps this change from the listeners: the watcher is already registered, yet
    // 1600 x 1200 is absent from the sizes expected below.
    manager().setEditorSize (1600, 1200, false);

    MouseGesture mouse (*header);
    mouse.click (centreOf (*header->collapseButton));
    drainMessages();
    mouse.click (centreOf (*header->collapseButton));   // already that size: asks again
    drainMessages();
    // The watcher is local while the manager lives until TearDown, so it must be unregistered
    // here.
    manager().removeListener (&watcher);

    EXPECT_EQ (watcher.sizes, (std::vector<std::pair<int, int>> { { 820, 615 }, { 820, 615 } }));
    EXPECT_EQ (manager().getEditorWidth(), 820);
    EXPECT_EQ (manager().getEditorHeight(), 615);
}

TEST_F (HeaderPanelTest, LayoutAtTheDefaultEditorSize)
{
    makeHeader();
    EXPECT_EQ (header->logoButton->getBounds(), juce::Rectangle<int> (20, 4, 122, 61));
    // The slider ends at 445 + 133 = 578, exactly where the tempo label begins.
    EXPECT_EQ (header->tempoSlider->getBounds(), juce::Rectangle<int> (445, 16, 133, 36));
    EXPECT_EQ (header->tempoLabel->getBounds(), juce::Rectangle<int> (578, 16, 71, 36));

    // Right group from the right end: collapse, settings, presets, learn, panic, undo.
    const auto right = header->collapseButton->getRight();
    // 994 is 30 pixels short of the panel's width of 1024.
    EXPECT_EQ (right, 30 + 964);
    EXPECT_LT (header->settingsButton->getRight(), header->collapseButton->getX());
    EXPECT_LT (header->presetsButton->getRight(), header->settingsButton->getX());
    EXPECT_LE (header->learnButton->getRight(), header->presetsButton->getX());
    EXPECT_EQ (header->panicButton->getRight(), header->learnButton->getX());
    EXPECT_EQ (header->undoButton->getRight(), header->panicButton->getX());
    // The label ends at 578 + 71 = 649, so the undo button starts at 659.
    EXPECT_EQ (header->undoButton->getX(), header->tempoLabel->getRight() + 10);
    EXPECT_LT (header->midiKeyboardModeButton->getRight(), header->tempoSlider->getX());
}

//==============================================================================
TEST_F (HeaderPanelTest, StandaloneProgramSetsTheTempoWithCoarseAndFineSteps)
{
    zotune::test::ScopedStandaloneProgram standalone;
    KTStandalonePlayhead playhead (120.0);
    processor->setPlayHead (&playhead);
    makeHeader();

    ASSERT_NE (header->floatButton, nullptr);
    EXPECT_EQ (header->floatButton->getName(), "floatButton");
    EXPECT_EQ (header->tempoSlider->getMinimum(), 20.0);
    EXPECT_EQ (header->tempoLabel->getButtonText(), "120");

    // Coarse: the tempo is the whole number nearest to the slider.
    header->tempoSlider->setValue (137.4, juce::sendNotificationSync);
    EXPECT_EQ (playhead.getBPM(), 137.0);
    EXPECT_EQ (header->tempoLabel->getButtonText(), "137");

    // Fine: the slider spans 10 BPM around the play head's tempo, two decimals.
    MouseGesture mouse (*header);
    mouse.click (centreOf (*header->floatButton));
    ASSERT_TRUE (header->floatButton->getToggleState());
    // 137 - 5 = 132 and 137 + 5 = 142.
    EXPECT_EQ (header->tempoSlider->getMinimum(), 132.0);
    EXPECT_EQ (header->tempoSlider->getMaximum(), 142.0);
    EXPECT_EQ (header->tempoLabel->getButtonText(), "137.00");

    // The same value that coarse mode rounded to 137 is now kept as it is.
    header->tempoSlider->setValue (137.4, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (playhead.getBPM(), 137.4);
    EXPECT_EQ (header->tempoLabel->getButtonText(), "137.40");

    mouse.click (centreOf (*header->floatButton));
    EXPECT_EQ (header->tempoSlider->getMinimum(), 20.0);
    EXPECT_EQ (header->tempoSlider->getMaximum(), 999.0);
    EXPECT_EQ (header->tempoLabel->getButtonText(), "137");

    // The range edges of the fine mode.
    for (const auto& [bpm, lo, hi] : { std::tuple { 995.0, 990.0, 999.0 }, std::tuple { 22.0, 20.0, 27.0 } })
    {
        // The span of 5 either side is cut at the full range: 995 gives 990 to 999 instead of
        // 1000, and 22 gives 20 to 27 instead of 17.
        playhead.setBPM (bpm, false);
        mouse.click (centreOf (*header->floatButton));
        EXPECT_EQ (header->tempoSlider->getMinimum(), lo);
        EXPECT_EQ (header->tempoSlider->getMaximum(), hi);
        // Back to coarse, so that the next round's click enters fine mode again and works out a
        // new range.
        mouse.click (centreOf (*header->floatButton));
    }

    // The play head outlives the panel here, so the panel must clear its callback on destruction,
    // or a later tempo change would call into a destroyed object.
    header.reset();
    EXPECT_FALSE ((bool) playhead.onBpmChanged);
    processor->setPlayHead (nullptr);
}

TEST_F (HeaderPanelTest, StandaloneTempoDragIsOneUndoStepAndUndoMovesTheSlider)
{
    zotune::test::ScopedStandaloneProgram standalone;
    // The fixture made its processor before standalone mode was in force, so it is replaced by one
    // built under it.
    processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);   // an undo store that keeps the tempo
    KTStandalonePlayhead playhead (120.0);
    processor->setPlayHead (&playhead);
    makeHeader();

    const auto slider = header->tempoSlider->getBounds().toFloat();
    MouseGesture mouse (*header);
    mouse.dragFromTo (slider.getCentre(), slider.getCentre().translated (slider.getWidth() / 4, 0.0f));
    drainMessages();

    const double dragged = playhead.getBPM();
    EXPECT_NE (dragged, 120.0);
    // The panel starts in coarse mode, so the drag yields a whole number.
    EXPECT_EQ (dragged, std::round (dragged));
    EXPECT_EQ (header->tempoLabel->getButtonText(), juce::String ((int) dragged));

    mouse.click (centreOf (*header->undoButton));
    drainMessages();
    // A single undo click goes all the way back to 120, whatever tempi the drag passed through.
    EXPECT_EQ (playhead.getBPM(), 120.0);
    EXPECT_EQ (header->tempoSlider->getValue(), 120.0);
    EXPECT_EQ (header->tempoLabel->getButtonText(), "120");

    header.reset();
    processor->setPlayHead (nullptr);
}

TEST_F (HeaderPanelTest, StandaloneSynthButtonSwitchesThePreview)
{
    zotune::test::ScopedStandaloneProgram standalone;
    // No play head is set in this test, so the panel has to cope without one.
    makeHeader();
    ASSERT_NE (header->synthButton, nullptr);

    MouseGesture mouse (*header);
    mouse.click (centreOf (*header->synthButton));
    EXPECT_TRUE (processor->isSynthOn());
    mouse.click (centreOf (*header->synthButton));
    EXPECT_FALSE (processor->isSynthOn());

    // Without the program's own play head the number still shows the processor's tempo.
    EXPECT_EQ (header->tempoLabel->getButtonText(), "120");

    // The two extra buttons take no room from the text buttons.
    EXPECT_LT (header->floatButton->getRight(), header->tempoSlider->getX());
    EXPECT_LT (header->synthButton->getRight(), header->midiKeyboardModeButton->getX());
    // The same 10 pixel gap as in a host, where the two extra buttons are absent.
    EXPECT_EQ (header->undoButton->getX(), header->tempoLabel->getRight() + 10);
}
