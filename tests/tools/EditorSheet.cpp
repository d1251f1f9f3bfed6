// Paints the whole editor at 1024 x 768 in each of its extra-panel states, in learn
// mode and in all-riffs mode, one PNG each (contact-editor-*.png), to be checked by eye.
#include "ContactSheet.h"
#include "KTEditor.h"
#include "KTProcessor.h"
#include "KTScalePopupItem.h"
#include "KTStandalonePlayhead.h"
#include "FakeMidiDevices.h"
#include "SheetManager.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "ScopedFileSizeLimit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
    void pumpUntilSettled()
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 3000.0;

        do
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        while (juce::Desktop::getInstance().getAnimator().isAnimating()
               && juce::Time::getMillisecondCounterHiRes() < deadline);
    }

    /** The editor as the user sees it: with the windows of any menu that is open over it
        (a menu is a window of its own, above the editor's, with a display only). */
    juce::Image pictureWithMenusOver (KTEditor& editor)
    {
        auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        juce::Graphics g (image);
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent (i);

            if (window == nullptr || window == &editor || ! window->isVisible() || window->getName() != "menu")
                continue;

            const auto at = window->getScreenPosition() - editor.getScreenPosition();
            g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), at.x, at.y);
        }

        return image;
    }

    /** Makes an editor, lets the user's action run with its slides to the end, and
        takes a picture. In the standalone program the editor runs on the program's own
        play head. settle: false for a picture of what the action shows at once (a tip
        that the next timer tick would take away, as no pointer is over the editor). */
    juce::Image paintEditorAfter (std::function<void (KTEditor&, KTManager&)> action, bool standalone = false,
                                  bool settle = true)
    {
        std::unique_ptr<zotune::test::ScopedStandaloneProgram> standaloneProgram;

        if (standalone)
            standaloneProgram = std::make_unique<zotune::test::ScopedStandaloneProgram>();

        // The sheet's manager sets the throw-away folder this processor's files go to.
        zotune::test::sheetManager();
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };
        KTStandalonePlayhead playhead (120.0);

        if (standalone)
            processor.setPlayHead (&playhead);

        juce::Image image;
        {
            KTEditor editor (processor);
            editor.setVisible (true);
            pumpUntilSettled();

            action (editor, processor.getManager());

            if (settle)
                pumpUntilSettled();

            image = pictureWithMenusOver (editor);
        }

        pumpUntilSettled();
        processor.setPlayHead (nullptr);
        return image;
    }

    void typeTempo (KTEditor& e, const char* text)
    {
        e.getHeader().tempoLabel->triggerClick();
        pumpUntilSettled();
        e.getTempoPanel().textField.setText (text, true);
        e.getTempoPanel().confirmButton.triggerClick();
        pumpUntilSettled();
    }

    void clickOn (juce::Button& b)      { b.triggerClick(); }

    /** A click of the pointer, which the control takes at once (triggerClick waits for
        the message loop, and the tip's timer would take a tip away first). */
    void pointerClickOn (KTEditor& e, juce::Component& c)
    {
        zotune::test::MouseGesture (e).click (e.getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat());
    }

    /** Opens the presets panel and clicks one of its controls. */
    void clickInPresetsPanel (KTEditor& e, juce::Component& (*control) (KTPresetsPanel&))
    {
        clickOn (*e.getHeader().presetsButton);
        pumpUntilSettled();
        pointerClickOn (e, control (e.getPresetsPanel()));
    }

    juce::Component& midiFileButtonOf (KTPresetsPanel& p)   { return p.midiFileButton; }

    /** "Save" in the presets panel on a full disk (here a file-size limit). */
    juce::Image paintFailedSave (int width, int height)
    {
        return paintEditorAfter ([=] (KTEditor& e, KTManager&)
        {
            e.setSize (width, height);
            clickOn (*e.getHeader().presetsButton);
            pumpUntilSettled();
            e.getPresetsPanel().nameField.setText ("Night Drive", false);

            const zotune::test::ScopedFileSizeLimit limit (0);
            pointerClickOn (e, e.getPresetsPanel().saveButton);
        }, false, false);
    }
}

static const ContactSheetSection closed { "editor-0-closed", []
{
    return paintEditorAfter ([] (KTEditor&, KTManager&) {});
} };

static const ContactSheetSection settings { "editor-1-settings", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&) { clickOn (*e.getHeader().settingsButton); });
} };

static const ContactSheetSection presets { "editor-2-presets", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager& m)
    {
        m.savePreset ("Night Drive");
        m.savePreset ("Acid Morning");
        m.loadPreset ("Night Drive");
        clickOn (*e.getHeader().presetsButton);
    });
} };

// "Save as MIDI file.." with every riff switched off: the tip at the button.
static const ContactSheetSection presetsNoRiffToSave { "editor-2b-presets-no-riff-to-save", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager& m)
    {
        m.setAllMode (true);

        for (int r = 0; r < KTGlobal::numRiffs; ++r)
            m.getRiff (r).setActive (false);

        clickInPresetsPanel (e, midiFileButtonOf);
    }, false, false);
} };

// The same with one riff shown, switched off: the tip names it.
static const ContactSheetSection presetsSelectedRiffOff { "editor-2c-presets-selected-riff-off", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager& m)
    {
        m.setSelectedRiff (2);
        m.getRiff (2).setActive (false);

        clickInPresetsPanel (e, midiFileButtonOf);
    }, false, false);
} };

// "Save" in the presets panel on a full disk (here a file-size limit): the tip at the
// button gives the file and the reason, and the panel stays open.
static const ContactSheetSection presetsSaveFailed { "editor-2d-presets-save-failed", []
{
    return paintFailedSave (1024, 768);
} };

// An unreadable presets.xml, told in the panel with where it is kept, and an unreadable
// scales.xml, told at the scale menu as it opens (the menu's own window is not painted).
static const ContactSheetSection unreadableFiles { "editor-2e-unreadable-files", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&)
    {
        clickOn (*e.getHeader().presetsButton);
        pumpUntilSettled();

        auto& notice = e.getPresetsPanel().fileNotice;
        notice.setText ("Could not read presets.xml: it is kept as ~/.config/Kobaltone/Zotune/presets.xml.bak",
                        juce::dontSendNotification);
        notice.setVisible (true);

        e.showNotice (*e.getControlPanel().scaleCombo,
                      "Could not read scales.xml: it is kept as ~/.config/Kobaltone/Zotune/scales.xml.bak");
    }, false, false);
} };

// The remove square of a user scale in the open scale menu, on a full disk (here a
// file-size limit): the scale stays listed and the failure is told where it can be
// read, not behind the menu's window.
static const ContactSheetSection scaleRemovalFailed { "editor-2f-scale-removal-failed", []
{
    const zotune::test::ScopedUserScales keptUserScales;

    return paintEditorAfter ([] (KTEditor& e, KTManager& m)
    {
        KTUserScales::getInstance().clear();
        m.saveUserScale ("SA");
        pumpUntilSettled();

        // A menu is a window of its own: without a display there is none to show.
        if (! zotune::test::windowSystemReady())
            return;

        auto& combo = *e.getControlPanel().scaleCombo;
        combo.showPopup();
        auto* entry = zotune::test::findInShownWindows<KTScalePopupItem>();

        if (entry == nullptr)
            return;

        const zotune::test::ScopedFileSizeLimit limit (0);
        auto* window = entry->getTopLevelComponent();
        auto& removeButton = entry->getRemoveButton();
        zotune::test::MouseGesture (*window).click (window->getLocalArea (&removeButton, removeButton.getLocalBounds())
                                                          .getCentre().toFloat());
        pumpUntilSettled();
    }, false, false);
} };

// Notices in a small editor (the smallest a host opens it at) and at the default size:
// the whole text, in lines inside the editor, beside its control, in letters of the
// editor's proportions.
namespace
{
    const char* const slotChangedText = "Fast preset 2 was just changed by another copy of Zotune: nothing was loaded";
    const char* const keptAsText = "Could not read scales.xml: it is kept as "
                                   "/home/someone/.config/Kobaltone/Zotune/scales.xml.bak";

    juce::Image paintNotice (int width, int height, std::function<juce::Component& (KTEditor&)> control,
                             const juce::String& text, bool withFastPresets)
    {
        return paintEditorAfter ([=] (KTEditor& e, KTManager&)
        {
            e.setSize (width, height);

            if (withFastPresets)
                clickOn (e.getPresetsToggle());

            pumpUntilSettled();
            e.showNotice (control (e), text);
        }, false, false);
    }

    juce::Component& secondSlot (KTEditor& e)   { return *e.getFastPresetsPanel().slotButtons[1]; }
    juce::Component& scaleMenu (KTEditor& e)    { return *e.getControlPanel().scaleCombo; }

}

static const ContactSheetSection smallSlotNotice { "editor-2g-notice-fast-slot-512x384", []
{
    return paintNotice (512, 384, secondSlot, slotChangedText, true);
} };

static const ContactSheetSection smallScaleNotice { "editor-2h-notice-scale-menu-512x384", []
{
    return paintNotice (512, 384, scaleMenu, keptAsText, false);
} };

static const ContactSheetSection smallSaveNotice { "editor-2i-notice-presets-save-512x384", []
{
    return paintFailedSave (512, 384);
} };

static const ContactSheetSection slotNotice { "editor-2j-notice-fast-slot-1024x768", []
{
    return paintNotice (1024, 768, secondSlot, slotChangedText, true);
} };

static const ContactSheetSection scaleNotice { "editor-2k-notice-scale-menu-1024x768", []
{
    return paintNotice (1024, 768, scaleMenu, keptAsText, false);
} };

static const ContactSheetSection tempo { "editor-3-tempo-standalone", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&) { clickOn (*e.getHeader().tempoLabel); }, true);
} };

// The fine tempo after typing 90, then 200, and an undo: the header shows 90.00 with the
// thumb in the middle of its 85..95 track.
static const ContactSheetSection tempoFineAfterUndo { "editor-3b-tempo-fine-after-undo", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&)
    {
        e.getHeader().floatButton->triggerClick();
        typeTempo (e, "90");
        typeTempo (e, "200");
        e.getHeader().undoButton->triggerClick();

        // Past the button's flash of its pressed look.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    }, true);
} };

static const ContactSheetSection userScale { "editor-4-user-scale", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&)
    {
        e.getControlPanel().scaleCombo->setSelectedId (KTControlPanel::saveNewScaleId, juce::sendNotificationSync);
    });
} };

static const ContactSheetSection info { "editor-5-info", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&) { clickOn (*e.getHeader().logoButton); });
} };

static const ContactSheetSection learn { "editor-6-learn-mode", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&) { clickOn (*e.getHeader().learnButton); });
} };

static const ContactSheetSection allRiffs { "editor-all-riffs-mode", []
{
    return paintEditorAfter ([] (KTEditor&, KTManager& m) { m.setAllMode (true); });
} };

static const ContactSheetSection fastPresets { "editor-fast-presets-up", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&) { clickOn (e.getPresetsToggle()); });
} };

static const ContactSheetSection smallest { "editor-smallest-size", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&) { e.setSize (256, 192); });
} };
