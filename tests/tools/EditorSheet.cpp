// Paints the whole editor at 1024 x 768 in each of its extra-panel states, in learn
// mode and in all-riffs mode, one PNG each (contact-editor-*.png), to be checked by eye.
#include "ContactSheet.h"
#include "KTEditor.h"
#include "KTProcessor.h"
#include "FakeMidiDevices.h"
#include "SheetManager.h"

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
    juce::Image paintEditorAfter (std::function<void (KTEditor&, KTManager&)> action)
    {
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
