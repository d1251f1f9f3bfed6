#pragma once

#include "KTManager.h"
#include "KTFileDialogs.h"
#include "KTPanelCloseButton.h"
#include "KTHeaderButtonLAF.h"
#include "KTPanelButtonLAF.h"
#include "KTFastPresetComboLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The presets side panel: every preset in a list (with its fast slot, an export and
    a remove button per row), a name field with "Save", "Import presets.." and
    "Save as MIDI file..".

    It changes presets only through the manager's operations and follows the manager
    as its listener. The file dialogs run asynchronously; a dialog still open when the
    panel goes away is abandoned and never calls back. */
class KTPresetsPanel : public juce::Component,
                       public juce::ListBoxModel,
                       public KTManager::Listener,
                       public juce::ComboBox::Listener
{
public:
    using CloseButton = KTPanelCloseButton;

    /** One row of the list. Clicks fall through to the list's row (which selects it)
        except on the slot box and the two buttons. */
    class PresetsListItem : public juce::Component
    {
    public:
        explicit PresetsListItem (KTPresetsPanel& owner);
        ~PresetsListItem() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Label nameLabel;
        juce::ComboBox fastSlotBox;
        juce::DrawableButton exportButton { "export", juce::DrawableButton::ImageFitted };
        juce::DrawableButton removeButton { "remove", juce::DrawableButton::ImageFitted };
        bool selected = false;

    private:
        JUCE_DECLARE_NON_COPYABLE (PresetsListItem)
    };

    /** dialogs: where the file dialogs come from (the system's when null). */
    explicit KTPresetsPanel (KTManager& manager, KTFileDialogs* dialogs = nullptr);
    ~KTPresetsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void assignedFastPresetChanged (int presetIndex, int fastSlot) override;
    void loadedPresetChanged (juce::String name) override;

    /** Another instance or copy changed the presets: the list shows them afresh. */
    void presetsUpdated() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    //==============================================================================
    /** Asks for a file and writes the preset the row shows to it as an exported preset
        (nothing when that preset is gone; a name typed without ".kzp" gets it). */
    void exportPreset (int row);

    /** Shows the presets as the manager holds them now, with no row selected: after the
        presets changed (a reload of the file), a row may name another preset. When
        "presets.xml" was found unreadable and the user was not told yet, the panel says
        so (fileNotice), with where the unreadable file is kept, until it next opens. */
    void refreshList();

    /** Asks for exported preset files and adds their presets. */
    void importPresets();

    /** Asks for a file and writes the exported riffs to it as a Standard MIDI File (a
        name typed without ".mid" gets it). With no riff to export (the selected riff
        switched off, or every riff in all-riffs mode) nothing is written and the user is
        told so, through onNotice. */
    void saveMidiFile();

    /** What the panel says when there is nothing to save in all-riffs mode. */
    static constexpr const char* noRiffToSaveText = "No riff to save: all four riffs are switched off.";

    /** What the panel says when there is nothing to save: which riff is switched off,
        or noRiffToSaveText in all-riffs mode. */
    juce::String getNoRiffToSaveText() const;

    /** Shows a short message at a control of the panel (the editor's notice tip): that
        there is nothing to save, or that a save failed, with the file and the reason. */
    std::function<void (juce::Component& near, const juce::String& text)> onNotice;

    /** Called when an action of the user here went through: a save, load, assignment,
        removal, import or export (the editor then takes away a notice about an earlier
        one). */
    std::function<void()> onActionSucceeded;

    /** The folder the next dialog starts in (empty after a cancelled export). */
    juce::File getRememberedFolder() const      { return rememberedFolder; }

    /** The file name an exported preset is offered under: the preset's name made a
        legal file name, "Preset" when nothing of it is left, with the ".kzp" ending. */
    static juce::String exportFileName (const juce::String& presetName);

    //==============================================================================
    KTManager& manager;

private:
    KTFileDialogs& dialogs;
    KTHeaderButtonLAF headerButtonLookAndFeel;
    KTPanelButtonLAF panelButtonLookAndFeel;
    KTFastPresetComboLAF slotBoxLookAndFeel;
    juce::StringArray shownNames;   // the presets as the list shows them (before the list: it reads them as it is built)

public:
    CloseButton closeButton;
    juce::ListBox list { "presets", this };
    juce::TextEditor nameField;
    juce::TextButton saveButton { "Save" };
    juce::TextButton importButton { "Import presets.." };
    juce::TextButton midiFileButton { "Save as MIDI file.." };
    juce::Label title { {}, "Presets" };

    /** What the panel says about an unreadable "presets.xml", over the foot of the list. */
    juce::Label fileNotice;

private:
    std::unique_ptr<KTFileDialogs::Dialog> fileChooser;
    juce::File rememberedFolder;

    void updateList();
    void savePresetFromField();
    void exportPresetNamed (const juce::String& name);
    void removePresetNamed (const juce::String& name);
    void finishExport (const juce::String& presetName, const juce::File& file);
    void finishImport (const juce::Array<juce::URL>& results);
    void finishMidiFile (const juce::File& file);
    void tellNoRiffToSave();

    /** Tells the user at near when result is a failure; a success takes away what was
        told before. */
    void tellOutcome (juce::Component& near, const juce::Result& result);
    void tellSucceeded();

    /** Opens a save dialog for files with this ending; onChosen gets the file (File()
        when cancelled). A name typed without the ending gets it; a file of that name
        that exists already was not asked about by the dialog, so the dialog opens again
        with it, and its own overwrite question comes. */
    void launchSaveDialog (const KTFileDialogs::Request& request, const juce::String& ending,
                           std::function<void (const juce::File&)> onChosen);
    juce::File startFolder() const;
    PresetsListItem* findItem (int row) const;

    /** The name the row shows: the rows, not the presets' current indices, say what a
        user's action on a row is about. Empty for a row the list does not have. */
    juce::String presetNameShownAt (int row) const;
    bool presetExists (const juce::String& name) const;
    int fastSlotOf (const juce::String& presetName) const;

    JUCE_DECLARE_NON_COPYABLE (KTPresetsPanel)
};
