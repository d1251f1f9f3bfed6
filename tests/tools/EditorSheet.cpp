// Paints the whole editor at 1024 x 768 in each of its extra-panel states, in learn
// mode and in all-riffs mode, one PNG each (contact-editor-*.png), to be checked by eye.
#include "ContactSheet.h"
#include "KTEditor.h"
#include "KTProcessor.h"
#include "FakeMidiDevices.h"
#include "SheetManager.h"
#include "UiTestHelpers.h"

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

    /** Makes an editor, lets the user's action run with its slides to the end, and
        takes a picture. */
    juce::Image paintEditorAfter (std::function<void (KTEditor&, KTManager&)> action, bool standalone = false)
    {
        std::unique_ptr<zotune::test::ScopedStandaloneProgram> standaloneProgram;

        if (standalone)
            standaloneProgram = std::make_unique<zotune::test::ScopedStandaloneProgram>();

        // The sheet's manager sets the throw-away folder this processor's files go to.
        zotune::test::sheetManager();
        zotune::test::FakeMidiDevices devices;
        KTProcessor processor { KTProcessor::EditorFactory(), &devices };

        juce::Image image;
        {
            KTEditor editor (processor);
            editor.setVisible (true);
            pumpUntilSettled();

            action (editor, processor.getManager());
            pumpUntilSettled();

            image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        }

        pumpUntilSettled();
        return image;
    }

    void clickOn (juce::Button& b)      { b.triggerClick(); }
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

static const ContactSheetSection tempo { "editor-3-tempo-standalone", []
{
    return paintEditorAfter ([] (KTEditor& e, KTManager&) { clickOn (*e.getHeader().tempoLabel); }, true);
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
