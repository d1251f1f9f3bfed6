/*
 * Drives the real editor with simulated mouse gestures and checks where its sliding panels end up,
 * which extra panel state the editor reports and whether the mask is up. One fixture builds a
 * processor on fake MIDI devices and puts an editor on it; a second one does the same inside a
 * standalone program with its own play head, for the tempo popup. State and mask change at the
 * click, while positions are final after the slide, so the tests check state first, let the slides
 * run out, and then compare bounds with those computed by KTEditorLayout.
 */
#if ZOTUNE_HAS_UI

#include "KTEditor.h"
#include "KTEditorLayout.h"
#include "KTProcessor.h"
#include "KTStandalonePlayhead.h"

#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

using zotune::test::MouseGesture;
using zotune::test::drainMessages;
using zotune::test::pumpUntil;

// The extra panels as a user opens and closes them: through the header's buttons, the
// panels' own close buttons, the mask and the scale menu, with every slide run to its end.

namespace
{
    using Rect = juce::Rectangle<int>;

    class EditorPanelsTest : public ::testing::Test
    {
    public:
        // Declared before the processor, which is given a pointer to it, so the devices are
        // destroyed after the processor.
        zotune::test::FakeMidiDevices devices;
        std::unique_ptr<KTProcessor> processor;
        std::unique_ptr<KTEditor> editor;

        void SetUp() override       { open(); }

        void open()
        {
            processor = std::make_unique<KTProcessor> (KTProcessor::EditorFactory(), &devices);
            editor = std::make_unique<KTEditor> (*processor);
            editor->setVisible (true);
        }

        void TearDown() override
        {
            // The editor goes first because it was built on a reference to the processor. Messages
            // still queued are then delivered while the processor exists, and the processor goes
            // last.
            editor.reset();
            drainMessages();
            processor.reset();
        }

        KTManager& manager()    { return processor->getManager(); }
        // Built anew from the current size at each call, so expectations taken after a resize
        // follow the new size.
        KTEditorLayout layout() { return { editor->getWidth(), editor->getHeight() }; }

        /** A click where the user sees the component. */
        void click (juce::Component& c)
        {
            // The centre is converted to the editor's coordinates and the gesture is made on the
            // editor, not on the component itself. What lies in front at that point therefore
            // matters, as it does for a user.
            MouseGesture mouse (*editor);
            mouse.click (editor->getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat());
        }

        void settle()
        {
            // A slide that hasn't ended within the limit fails the test here instead of hanging
            // it. The drain afterwards delivers what was posted during the slide, so the checks
            // that follow see the final state.
            EXPECT_TRUE (pumpUntil ([this] { return ! editor->isSliding(); }, 5000));
            drainMessages();
        }

        /** The user picks "Save new scale.." in the scale menu. */
        void pickSaveNewScale()
        {
            // The synchronous notification runs the combo box's listeners before this call
            // returns, so a caller can check the panel state on its next line.
            editor->getControlPanel().scaleCombo->setSelectedId (KTControlPanel::saveNewScaleId, juce::sendNotificationSync);
        }

        // One row of the table that drives the open and close test. The functions take the editor
        // or the fixture as an argument instead of capturing it, so the table can be built without
        // a fixture at hand.
        struct Panel
        {
            const char* name;
            int state;
            std::function<juce::Component& (KTEditor&)> panel;
            std::function<void (EditorPanelsTest&)> open;
            std::function<juce::Button& (KTEditor&)> closeButton;
            std::function<Rect (const KTEditorLayout&)> shown, closedPlace;
        };

        // The rows differ in how a panel is opened and where it waits: settings and presets share
        // one place at the side, the user scale popup is opened from the scale menu, and the info
        // panel is closed by a button named transparentButton. The tempo popup is not in the
        // table; the EditorTempo tests open it.
        static std::vector<Panel> panels()
        {
            using L = const KTEditorLayout&;
            return {
                { "settings", KTEditor::settingsOpen, [] (KTEditor& e) -> juce::Component& { return e.getSettingsPanel(); },
                  [] (EditorPanelsTest& t) { t.click (*t.editor->getHeader().settingsButton); },
                  [] (KTEditor& e) -> juce::Button& { return e.getSettingsPanel().closeButton; },
                  [] (L l) { return l.sidePanelShown; }, [] (L l) { return l.sidePanelParked(); } },
                { "presets", KTEditor::presetsOpen, [] (KTEditor& e) -> juce::Component& { return e.getPresetsPanel(); },
                  [] (EditorPanelsTest& t) { t.click (*t.editor->getHeader().presetsButton); },
                  [] (KTEditor& e) -> juce::Button& { return e.getPresetsPanel().closeButton; },
                  [] (L l) { return l.sidePanelShown; }, [] (L l) { return l.sidePanelParked(); } },
                { "user scale", KTEditor::userScaleOpen, [] (KTEditor& e) -> juce::Component& { return e.getUserScalePanel(); },
                  [] (EditorPanelsTest& t) { t.pickSaveNewScale(); },
                  [] (KTEditor& e) -> juce::Button& { return e.getUserScalePanel().closeButton; },
                  [] (L l) { return l.popupShown; }, [] (L l) { return l.popupBehindHeader(); } },
                { "info", KTEditor::infoOpen, [] (KTEditor& e) -> juce::Component& { return e.getInfoPanel(); },
                  [] (EditorPanelsTest& t) { t.click (*t.editor->getHeader().logoButton); },
                  [] (KTEditor& e) -> juce::Button& { return e.getInfoPanel().transparentButton; },
                  [] (L l) { return l.infoShown; }, [] (L l) { return l.infoParked(); } },
            };
        }
    };
}

//==============================================================================
TEST_F (EditorPanelsTest, ClosedPanelsWaitOutOfSight)
{
    // At 1024 x 768 the side panels wait at x = 1024, just past the right edge, the info panel at
    // y = -452, its own height above the top, and the fast presets at y = 768. The popups wait at
    // y = 74 - 115 = -41, so their bottom edge meets the header's.
    const auto l = layout();
    EXPECT_EQ (editor->getSettingsPanel().getBounds(), l.sidePanelParked());
    EXPECT_EQ (editor->getPresetsPanel().getBounds(), l.sidePanelParked());
    EXPECT_EQ (editor->getTempoPanel().getBounds(), l.popupBehindHeader());
    EXPECT_EQ (editor->getUserScalePanel().getBounds(), l.popupBehindHeader());
    EXPECT_EQ (editor->getInfoPanel().getBounds(), l.infoParked());
    EXPECT_EQ (editor->getFastPresetsPanel().getBounds(), l.fastPresetsParked());
    EXPECT_EQ (editor->getControlPanel().getBounds(), l.controlPanel);
}

TEST_F (EditorPanelsTest, EachPanelOpensAndClosesByItsButtonsAndByTheMask)
{
    for (const auto& p : panels())
    {
        // Both ways of closing run on the same editor, so the second round also shows that a panel
        // closed once can be opened again.
        for (const bool byMask : { false, true })
        {
            SCOPED_TRACE (juce::String (p.name) + (byMask ? ", closed by the mask" : ", closed by its own button"));
            auto& panel = p.panel (*editor);

            p.open (*this);
            // Checked before the slide has run: the state and the mask must not wait for the panel
            // to arrive.
            EXPECT_EQ (editor->getExtraPanelState(), p.state);
            EXPECT_TRUE (editor->getMask().isVisible());
            settle();
            EXPECT_EQ (panel.getBounds(), p.shown (layout()));
            EXPECT_TRUE (panel.isVisible());

            // Its own opening button again keeps it open.
            if (p.state != KTEditor::userScaleOpen)
            {
                // Left out for the user scale popup, which is opened by a menu pick and not by a
                // button. For the others the click has to reach the header while the mask is
                // showing, and it must not act as a toggle.
                p.open (*this);
                EXPECT_EQ (editor->getExtraPanelState(), p.state);
                EXPECT_TRUE (editor->getMask().isVisible());
            }

            if (byMask)
                click (editor->getMask());
            else
                p.closeButton (*editor).triggerClick();

            // triggerClick() posts the click as a message instead of running it at once, so the
            // state has to be waited for.
            EXPECT_TRUE (pumpUntil ([this] { return editor->getExtraPanelState() == KTEditor::noExtraPanel; }));
            EXPECT_FALSE (editor->getMask().isVisible());
            settle();
            EXPECT_EQ (panel.getBounds(), p.closedPlace (layout()));
            // A closed panel is out of sight by its position alone. It stays visible in JUCE's
            // sense, so hiding it on closing would fail here.
            EXPECT_TRUE (panel.isVisible());
        }
    }
}

// One click starts two slides, since both panels use the same shown place: settings has to leave
// it while presets comes in. The mask stays up in between.
TEST_F (EditorPanelsTest, OpeningAnotherPanelSlidesTheOpenOneOut)
{
    click (*editor->getHeader().settingsButton);
    settle();
    click (*editor->getHeader().presetsButton);
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::presetsOpen);
    EXPECT_TRUE (editor->getMask().isVisible());
    settle();

    EXPECT_EQ (editor->getSettingsPanel().getBounds(), layout().sidePanelParked());
    EXPECT_EQ (editor->getPresetsPanel().getBounds(), layout().sidePanelShown);
}

TEST_F (EditorPanelsTest, PresetsPanelOpensWithTheLoadedPresetsName)
{
    manager().savePreset ("Night Drive");
    manager().loadPreset ("Night Drive");
    drainMessages();
    // Leaves text in the field that differs from the preset's name, without telling listeners. If
    // opening the panel did not refill the field, this text would still be there below.
    editor->getPresetsPanel().nameField.setText ("typed before", false);

    click (*editor->getHeader().presetsButton);
    EXPECT_EQ (editor->getPresetsPanel().nameField.getText(), "Night Drive");
    // Loading a preset by name must not leave a row of the list selected when the panel opens.
    EXPECT_EQ (editor->getPresetsPanel().list.getNumSelectedRows(), 0);
}

// Learn mode is one of the extra panel states, so it excludes the panels: entering it slides an
// open panel out and replaces the mask with the mapping overlay, and opening a panel ends it.
TEST_F (EditorPanelsTest, LearnModeWithAPanelOpen)
{
    auto& learn = *editor->getHeader().learnButton;
    click (*editor->getHeader().settingsButton);
    settle();

    click (learn);
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::learnMode);
    EXPECT_TRUE (editor->getMidiMappingPanel().isVisible());
    EXPECT_FALSE (editor->getMask().isVisible());
    settle();
    EXPECT_EQ (editor->getSettingsPanel().getBounds(), layout().sidePanelParked());

    // Opening a panel from learn mode leaves learn mode.
    click (*editor->getHeader().logoButton);
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::infoOpen);
    EXPECT_FALSE (editor->getMidiMappingPanel().isVisible());
    EXPECT_FALSE (learn.getToggleState());
    EXPECT_TRUE (editor->getMask().isVisible());

    // The info panel is open here, so the first click goes from infoOpen to learnMode and the
    // second from learnMode to noExtraPanel. The info panel must not come back.
    click (learn);
    click (learn);
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::noExtraPanel);
    EXPECT_FALSE (editor->getMidiMappingPanel().isVisible());
    EXPECT_FALSE (editor->getMask().isVisible());
}

TEST_F (EditorPanelsTest, AClickInTheMiddleOfASlideNeverLeavesAPanelHidden)
{
    // The settings panel comes in as an image; a click on the presets button at once
    // stops it where it is and sends it back out.
    click (*editor->getHeader().settingsButton);
    // Without a slide in progress the second click would not test an interruption, so the test
    // stops here if there is none.
    ASSERT_TRUE (editor->isSliding());
    EXPECT_FALSE (editor->getSettingsPanel().isVisible());

    click (*editor->getHeader().presetsButton);
    EXPECT_TRUE (editor->getMask().isVisible());
    settle();

    // The real panel was hidden while its image moved. Stopping that slide has to bring it back,
    // or it would be parked and still hidden the next time it is needed.
    EXPECT_TRUE (editor->getSettingsPanel().isVisible());
    EXPECT_EQ (editor->getSettingsPanel().getBounds(), layout().sidePanelParked());
    EXPECT_TRUE (editor->getPresetsPanel().isVisible());
    EXPECT_EQ (editor->getPresetsPanel().getBounds(), layout().sidePanelShown);

    // A slide stopped by another editor's click shows the panel too.
    click (*editor->getHeader().logoButton);
    // The click has just started presets going out and info coming in. No messages are pumped
    // after this call, so it must show both panels again before it returns.
    KTPanelSlide::stopAll();
    EXPECT_TRUE (editor->getInfoPanel().isVisible());
    EXPECT_TRUE (editor->getPresetsPanel().isVisible());
    EXPECT_FALSE (editor->isSliding());
}

TEST_F (EditorPanelsTest, ResizingKeepsAnOpenPanelOpenAtItsNewPlace)
{
    click (*editor->getHeader().settingsButton);
    settle();
    editor->setSize (800, 600);
    // No wait is needed: setSize() lays the editor out before it returns. At 800 x 600 the open
    // panel belongs at x = 480, y = 60 with a size of 314 x 534.
    EXPECT_EQ (editor->getSettingsPanel().getBounds(), KTEditorLayout (800, 600).sidePanelShown);
    EXPECT_EQ (editor->getFastPresetsPanel().getBounds(), KTEditorLayout (800, 600).fastPresetsParked());
    EXPECT_EQ (editor->getExtraPanelState(), KTEditor::settingsOpen);

    // Resized in the middle of a slide: the layout wins.
    click (editor->getMask());
    // The mask click has started the closing slide. The resize must end it and put the panel at
    // its parked place for the new size, x = 1024, instead of letting it run on towards the old
    // one.
    editor->setSize (1024, 768);
    EXPECT_FALSE (editor->isSliding());
    EXPECT_EQ (editor->getSettingsPanel().getBounds(), layout().sidePanelParked());
    EXPECT_TRUE (editor->getSettingsPanel().isVisible());
}

TEST_F (EditorPanelsTest, FastPresetsToggleSlidesThePanelAndSwapsTheLearnBoxes)
{
    auto& toggle = editor->getPresetsToggle();
    auto& overlay = editor->getMidiMappingPanel();
    // The loops below skip ids that have no box. These two checks make sure that each range has at
    // least one, so the loops cannot pass without comparing anything.
    ASSERT_NE (overlay.getBox (100), nullptr);
    ASSERT_NE (overlay.getBox (52), nullptr);

    for (const bool up : { true, false })
    {
        SCOPED_TRACE (up ? "up" : "down");
        click (toggle);
        EXPECT_EQ (toggle.getToggleState(), up);
        settle();
        EXPECT_EQ (editor->getFastPresetsPanel().getBounds(), up ? layout().fastPresetsShown : layout().fastPresetsParked());
        EXPECT_TRUE (editor->getFastPresetsPanel().isVisible());

        // isVisible() reports a box's own flag and not that of its parents, so the boxes can be
        // checked although the overlay itself is not open. These boxes show while the fast presets
        // are down, those from 100 to 115 while they are up.
        for (uint8_t id = 52; id <= 56; ++id)
            if (auto* box = overlay.getBox (id))
                EXPECT_EQ (box->isVisible(), ! up) << (int) id;

        for (uint8_t id = 100; id <= 115; ++id)
            if (auto* box = overlay.getBox (id))
                EXPECT_EQ (box->isVisible(), up) << (int) id;
    }
}

TEST_F (EditorPanelsTest, SavingAScaleFromThePopup)
{
    // Held for the whole test, so it is in place before the popup saves a scale and lasts until
    // the scales file has been read.
    const zotune::test::ScopedUserScales keptUserScales;
    auto& riff = manager().getSelectedSequencer();
    pickSaveNewScale();
    ASSERT_EQ (editor->getExtraPanelState(), KTEditor::userScaleOpen);

    settle();
    auto& popup = editor->getUserScalePanel();
    // The second argument sends the field's change notice, as typing would.
    popup.textField.setText ("Dorian-ish", true);
    click (popup.confirmButton);
    EXPECT_TRUE (pumpUntil ([this] { return editor->getExtraPanelState() == KTEditor::noExtraPanel; }));

    EXPECT_TRUE (manager().getScalesFile().loadFileAsString().contains ("Dorian-ish"));
    // Saving also selects the scale: a type at or above the first user scale id means that the
    // riff now uses a user scale, not a built-in one.
    EXPECT_GE (riff.getScale().getType(), KTGlobal::firstUserScaleId);
}

/** The presets panel tells the user at its button that there is no riff to save, in
    the editor's notice tip: no message box, nothing that waits for the user. */
TEST_F (EditorPanelsTest, SaveAsMidiFileWithNoRiffToSaveSaysSoAtTheButton)
{
    // All mode with each riff switched off leaves nothing that could be exported.
    manager().setAllMode (true);

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        manager().getRiff (r).setActive (false);

    click (*editor->getHeader().presetsButton);
    settle();

    auto& button = editor->getPresetsPanel().midiFileButton;
    auto& tip = editor->getNoticeTip();
    // If the tip were already showing, its visibility after the click would prove nothing.
    ASSERT_FALSE (tip.isVisible());

    click (button);
    EXPECT_TRUE (tip.isVisible());
    EXPECT_EQ (tip.getParentComponent(), editor.get());
    EXPECT_TRUE (editor->getLocalBounds().contains (tip.getBounds()));
    // The tip is a child of the editor, so the button's bounds are converted to the editor's
    // coordinates before the two are compared.
    const auto buttonBounds = editor->getLocalArea (&button, button.getLocalBounds());
    EXPECT_FALSE (tip.getBounds().intersects (buttonBounds));
    // Together with the check above this means close but not covering: the tip doesn't touch the
    // button, yet it does once grown by 20 pixels on each side.
    EXPECT_TRUE (tip.getBounds().expanded (20).intersects (buttonBounds));
    // One pixel of tolerance, because the centre of an odd height is rounded to a whole number.
    EXPECT_NEAR (tip.getBounds().getCentreY(), buttonBounds.getCentreY(), 1);
    EXPECT_FALSE (tip.getBounds().intersects (editor->getLocalArea (&editor->getPresetsPanel(),
                                                                     editor->getPresetsPanel().importButton.getBounds())));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

namespace
{
    /** The real editor in the standalone program, on a play head of its own at 120 BPM
        through which no block has run. */
    class EditorTempo : public ::testing::Test
    {
    public:
        // Declared first, so it exists before the processor is constructed and is destroyed after
        // it.
        zotune::test::ScopedStandaloneProgram standalone;
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
        KTStandalonePlayhead playhead { 120.0 };
        std::unique_ptr<KTEditor> editor;

        void SetUp() override
        {
            processor.setPlayHead (&playhead);
            editor = std::make_unique<KTEditor> (processor);
            editor->setVisible (true);
        }

        void TearDown() override
        {
            editor.reset();
            drainMessages();
            // The play head is declared after the processor and so is destroyed before it. Taking
            // it away here keeps the processor from holding a pointer to a destroyed object.
            processor.setPlayHead (nullptr);
        }

        void click (juce::Component& c)
        {
            MouseGesture (*editor).click (editor->getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat());
        }
    };
}

TEST_F (EditorTempo, TypedTempoInTheStandaloneProgram)
{
    auto& popup = editor->getTempoPanel();

    click (*editor->getHeader().tempoLabel);
    ASSERT_EQ (editor->getExtraPanelState(), KTEditor::tempoOpen);
    // The popup shows two decimals even for a whole tempo and although fine mode has not been
    // switched on.
    EXPECT_EQ (popup.textField.getText(), "120.00");

    popup.textField.setText ("5000", true);
    popup.confirmButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return editor->getExtraPanelState() == KTEditor::noExtraPanel; }));
    // 5000 is limited to 999, and play head and slider must agree on the limited value, not on the
    // typed one.
    EXPECT_EQ (playhead.getBPM(), 999.0);
    EXPECT_EQ (editor->getHeader().tempoSlider->getValue(), 999.0);
    EXPECT_TRUE (pumpUntil ([&] { return ! editor->isSliding(); }, 5000));
    // After the tempo was confirmed the popup rests fully above the window, at y = -115, not
    // behind the header at y = -41 where it waits in a freshly opened editor.
    EXPECT_EQ (popup.getBounds(), KTEditorLayout (1024, 768).popupAboveTop());
}

/** No block has run (no sound card, or none yet): the fine mode still starts from the
    tempo the user typed, not from the one the last block read. */
TEST_F (EditorTempo, FineModeAfterATypedTempoKeepsIt)
{
    auto& header = editor->getHeader();

    click (*header.tempoLabel);
    editor->getTempoPanel().textField.setText ("137.46", true);
    editor->getTempoPanel().confirmButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->getExtraPanelState() == KTEditor::noExtraPanel; }));
    ASSERT_EQ (playhead.getBPM(), 137.46);

    click (*header.floatButton);
    ASSERT_TRUE (header.floatButton->getToggleState());
    // Fine mode spans 5 BPM to either side of the tempo, here 132.46 to 142.46. The expected
    // limits are written as the sums themselves so that they can be compared exactly as doubles.
    EXPECT_EQ (header.tempoSlider->getValue(), 137.46);
    EXPECT_EQ (header.tempoSlider->getMinimum(), 137.46 - 5.0);
    EXPECT_EQ (header.tempoSlider->getMaximum(), 137.46 + 5.0);
    EXPECT_EQ (header.tempoLabel->getButtonText(), "137.46");
    // Switching to fine mode must not write a rounded or older tempo back to the play head.
    EXPECT_EQ (playhead.getBPM(), 137.46);
}

/** Undo gives the play head back its tempo, and the header shows that tempo whether or
    not the fine mode is on: in the fine mode the slider's range moves to it, so the
    next touch of the slider starts from there, not from the undone tempo. */
TEST_F (EditorTempo, UndoOfATypedTempoShowsThePlayHeadsTempoWithAndWithoutFineMode)
{
    auto& header = editor->getHeader();
    auto& slider = *header.tempoSlider;

    // Waits for the popup's slide as well as for the state, so the next click meets a header at
    // rest. A failing ASSERT leaves just this lambda, not the test; the check of the play head
    // after the calls stops the test in that case.
    const auto typeTempo = [&] (const char* text)
    {
        click (*header.tempoLabel);
        editor->getTempoPanel().textField.setText (text, true);
        editor->getTempoPanel().confirmButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return editor->getExtraPanelState() == KTEditor::noExtraPanel && ! editor->isSliding(); }, 5000));
    };

    for (const auto fine : { false, true })
    {
        SCOPED_TRACE (fine ? "fine mode" : "whole numbers");

        // The button is a toggle, so it is clicked only when its state differs from the wanted
        // one.
        if (header.floatButton->getToggleState() != fine)
            click (*header.floatButton);

        // Two typed tempos give undo a known value to return to: undoing 200 must lead to 90,
        // whatever the tempo was before this round.
        typeTempo ("90");
        typeTempo ("200");
        ASSERT_EQ (playhead.getBPM(), 200.0);

        click (*header.undoButton);
        drainMessages();

        EXPECT_EQ (playhead.getBPM(), 90.0);
        EXPECT_EQ (slider.getValue(), 90.0);
        EXPECT_EQ (header.tempoLabel->getButtonText(), fine ? "90.00" : "90");

        if (fine)
        {
            // 90 - 5 and 90 + 5. A range left around the undone 200 would be 195 to 205.
            EXPECT_EQ (slider.getMinimum(), 85.0);
            EXPECT_EQ (slider.getMaximum(), 95.0);
        }

        // A touch of the slider just right of its thumb sets a tempo just above the
        // shown one.
        const auto touch = editor->getLocalPoint (&slider, juce::Point<float> ((float) slider.getPositionOfValue (slider.getValue()) + 4.0f,
                                                                                 (float) slider.getHeight() / 2.0f));
        MouseGesture (*editor).click (touch);
        EXPECT_GT (playhead.getBPM(), 90.0);
        // Four pixels are a small part of the slider, so the tempo rises a little above 90. The
        // limit is tighter in fine mode, where the whole range is 10 BPM. A slider still set
        // around 200 would give at least 195 and fail in both modes.
        EXPECT_LT (playhead.getBPM(), fine ? 92.0 : 150.0);
    }
}

#endif
