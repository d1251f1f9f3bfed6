#pragma once

#include "TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zotune::test
{
    /** The save dialog the program shows where the system has no dialog of its own (no
        zenity or kdialog, as on these machines): the framework's, built as
        juce::FileChooser builds it for "Save as MIDI file..", and the alert windows it
        raises, reached as a user reaches them. It draws with the default look-and-feel of
        the moment, as the program's does. Needs a window system: every part of it is a
        window of its own.

        Every window it opened is closed when it goes. */
    class FrameworkSaveDialog
    {
    public:
        static constexpr int midiFileFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting
                                           | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;

        explicit FrameworkSaveDialog (const juce::File& initialFile)
            : browser (midiFileFlags, initialFile, &filter, nullptr),
              box ("Save as MIDI file..", {}, browser, true, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
        {
            box.centreWithDefaultSize (nullptr);
            box.enterModalState (true, nullptr, false);
        }

        ~FrameworkSaveDialog()
        {
            closeAlerts();
            box.exitModalState (0);
            box.setVisible (false);
            drainMessages();
        }

        juce::FileChooserDialogBox& getBox() noexcept      { return box; }

        /** The dialog's own button that shows this text. */
        juce::TextButton* findButton (const juce::String& text)
        {
            return findButtonIn (box, text);
        }

        /** The alert window in front, or null. */
        static juce::AlertWindow* frontAlert()
        {
            auto& modals = *juce::ModalComponentManager::getInstance();
            return modals.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modals.getModalComponent (0)) : nullptr;
        }

        /** The overwrite question: "Save" with an existing file chosen. */
        juce::AlertWindow* askToOverwrite (const juce::File& existing)
        {
            browser.setFileName (existing.getFileName());
            return clickForAlert (findButton (browser.getActionVerb()));
        }

        /** The new folder's question: "New Folder". */
        juce::AlertWindow* askForNewFolder()
        {
            return clickForAlert (findButton ("New Folder"));
        }

        /** The notice that the folder could not be made: a name given to the new folder's
            question where nothing can be made (the folder shown replaced by a file). */
        juce::AlertWindow* failToMakeFolder (const juce::File& shownFolder)
        {
            auto* question = askForNewFolder();

            if (question == nullptr || ! shownFolder.deleteRecursively() || ! shownFolder.replaceWithText ("in the way"))
                return nullptr;

            question->getTextEditor ("Folder Name")->setText ("Loops");
            return clickForAlert (findButtonIn (*question, "Create Folder"));
        }

        /** Closes every alert in front of the dialog, as its escape key does. */
        void closeAlerts()
        {
            while (auto* alert = frontAlert())
                alert->exitModalState (0);

            drainMessages();
        }

    private:
        juce::WildcardFileFilter filter { "*.mid", "*", "MIDI files" };
        juce::FileBrowserComponent browser;
        juce::FileChooserDialogBox box;

        static juce::TextButton* findButtonIn (juce::Component& parent, const juce::String& text)
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                    return button;

                if (auto* found = findButtonIn (*child, text))
                    return found;
            }

            return nullptr;
        }

        static juce::AlertWindow* clickForAlert (juce::TextButton* button)
        {
            if (button == nullptr)
                return nullptr;

            // The alert in front may go (and a new one take its address) meanwhile.
            const juce::Component::SafePointer<juce::AlertWindow> before (frontAlert());
            const auto isNew = [before] { return frontAlert() != nullptr && frontAlert() != before.getComponent(); };

            button->triggerClick();
            pumpUntil (isNew);
            return isNew() ? frontAlert() : nullptr;
        }
    };
}
