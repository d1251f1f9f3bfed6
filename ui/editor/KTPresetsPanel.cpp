#include "KTPresetsPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"
#include "KTImages.h"
#include "KTMidiFileExporter.h"
#include "KTFileWriter.h"

#include <cmath>

namespace
{
    constexpr const char* presetFilePattern = "*.kzp";
    constexpr const char* presetFileEnding = ".kzp";
    constexpr const char* plainPresetFileName = "Preset";
    constexpr const char* midiFilePattern = "*.mid";
    constexpr const char* midiFileEnding = ".mid";
    constexpr int slotBoxFreeId = 1;    // "-", then "1" to "16" with ids 2 to 17

    void styleTextButton (juce::TextButton& button, juce::LookAndFeel& lookAndFeel)
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setWantsKeyboardFocus (false);
    }
}

//==============================================================================
KTPresetsPanel::PresetsListItem::PresetsListItem (KTPresetsPanel& owner)
{
    setInterceptsMouseClicks (false, true);

    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    fastSlotBox.addItem ("-", slotBoxFreeId);

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        fastSlotBox.addItem (juce::String (slot + 1), slotBoxFreeId + 1 + slot);

    fastSlotBox.setLookAndFeel (&owner.slotBoxLookAndFeel);
    fastSlotBox.addListener (&owner);
    fastSlotBox.setWantsKeyboardFocus (false);
    addAndMakeVisible (fastSlotBox);

    auto& images = KTImages::images();
    exportButton.setImages (images.presetExport.get(), nullptr, images.presetExportDown.get());
    exportButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (exportButton);

    removeButton.setImages (images.remove.get(), nullptr, images.removeDown.get());
    removeButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (removeButton);
}

KTPresetsPanel::PresetsListItem::~PresetsListItem()
{
    fastSlotBox.setLookAndFeel (nullptr);
}

void KTPresetsPanel::PresetsListItem::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    if (selected)
    {
        g.setColour (KTColours::panelBackground);
        g.fillRect (KTDrawing::area (0, KTDrawing::pixels (h, 5.0f), w, KTDrawing::pixels (h, 95.0f) - KTDrawing::pixels (h, 5.0f)));
    }

    const auto arrowBox = juce::Rectangle<float> (KTDrawing::percent (w, 19.0f), KTDrawing::percent (h, 35.0f),
                                                  KTDrawing::percent (h, 50.0f), KTDrawing::percent (h, 30.0f));
    KTImages::images().listArrow->drawWithin (g, arrowBox,
                                              juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                                              1.0f);
}

void KTPresetsPanel::PresetsListItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto top = KTDrawing::pixels (h, 25.0f);
    const auto side = KTDrawing::pixels (h, 50.0f);
    const auto margin = KTDrawing::pixels (w, 3.0f);

    fastSlotBox.setBounds (margin, top, KTDrawing::pixels (w, 14.0f), side);

    const auto removeX = w - margin - side;
    removeButton.setBounds (removeX, top, side, side);

    const auto exportX = removeX - KTDrawing::pixels (w, 2.0f) - side;
    exportButton.setBounds (exportX, top, side, side);

    const auto labelX = KTDrawing::pixels (w, 26.0f);
    nameLabel.setBounds (KTDrawing::area (labelX, top, exportX - margin - labelX, side));
    nameLabel.setFont (KTFonts::extrabold (KTDrawing::percent (nameLabel.getHeight(), 85.0f), 0.1f));
}

//==============================================================================
KTPresetsPanel::KTPresetsPanel (KTManager& m, KTFileDialogs* d)
    : manager (m),
      dialogs (d != nullptr ? *d : KTFileDialogs::getSystem()),
      rememberedFolder (KTFileDialogs::getStartFolder())
{
    closeButton.setLookAndFeel (&headerButtonLookAndFeel);
    addAndMakeVisible (closeButton);

    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, KTColours::panelBackground);
    list.setMultipleSelectionEnabled (false);
    addAndMakeVisible (list);

    nameField.setColour (juce::TextEditor::backgroundColourId, KTColours::controlBackground);
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::TextEditor::textColourId, KTColours::whiteText);
    nameField.setColour (juce::CaretComponent::caretColourId, KTColours::whiteText);
    nameField.onReturnKey = [this] { saveButton.triggerClick(); };
    addAndMakeVisible (nameField);

    styleTextButton (saveButton, panelButtonLookAndFeel);
    saveButton.onClick = [this] { savePresetFromField(); };
    addAndMakeVisible (saveButton);

    styleTextButton (importButton, panelButtonLookAndFeel);
    importButton.onClick = [this] { importPresets(); };
    addAndMakeVisible (importButton);

    styleTextButton (midiFileButton, panelButtonLookAndFeel);
    midiFileButton.onClick = [this] { saveMidiFile(); };
    addAndMakeVisible (midiFileButton);

    title.setColour (juce::Label::textColourId, KTColours::whiteText);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    fileNotice.setColour (juce::Label::textColourId, KTColours::whiteText);
    fileNotice.setColour (juce::Label::backgroundColourId, KTColours::panelBackground);
    fileNotice.setJustificationType (juce::Justification::centredLeft);
    fileNotice.setMinimumHorizontalScale (1.0f);
    addChildComponent (fileNotice);

    updateList();
    manager.addListener (this);
}

KTPresetsPanel::~KTPresetsPanel()
{
    manager.removeListener (this);
    fileChooser.reset();

    // The rows use the panel's look-and-feels and report to it: they go first.
    list.setModel (nullptr);
    list.updateContent();

    for (auto* b : { &saveButton, &importButton, &midiFileButton })
        b->setLookAndFeel (nullptr);

    closeButton.setLookAndFeel (nullptr);
}

//==============================================================================
void KTPresetsPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    KTDrawing::fillRounded (g, getLocalBounds().toFloat(), KTDrawing::percent (W, 2.0f), KTColours::editorBackground);

    if (list.isVisible())
    {
        const auto corner = KTDrawing::percent (W, 1.0f);
        const auto bounds = list.getBounds().toFloat();
        KTDrawing::fillRounded (g, bounds, corner, KTColours::controlBackground);
        g.drawRoundedRectangle (bounds, corner, 2.0f);
    }
}

void KTPresetsPanel::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto px = [] (int size, float p) { return KTDrawing::pixels (size, p); };

    const auto titleHeight = juce::jmin (px (H, 10.0f), H);
    title.setBounds (0, 0, W, titleHeight);
    title.setFont (KTFonts::extrabold (KTDrawing::percent (titleHeight, 27.0f), 0.1f));

    const auto closeMargin = px (titleHeight, 30.0f);
    const auto sideMargin = px (W, 3.0f);
    const auto side = juce::jmin (juce::jmax (0, titleHeight - 2 * closeMargin), juce::jmax (0, W - 2 * sideMargin));
    closeButton.setBounds (W - sideMargin - side, closeMargin, side, side);

    auto content = KTDrawing::area (px (W, 2.0f), titleHeight + px (H, 1.0f),
                                    W - 2 * px (W, 2.0f), H - titleHeight - 2 * px (H, 1.0f));
    const auto rowHeight = px (H, 4.5f);
    const auto inset = px (W, 2.0f);
    const auto lift = px (H, 1.0f);

    nameField.setBounds (content.removeFromTop (rowHeight).reduced (inset, 0).translated (0, -lift));
    content.removeFromTop (px (H, 2.0f));
    saveButton.setBounds (content.removeFromTop (rowHeight).reduced (inset, 0).translated (0, -lift));

    midiFileButton.setBounds (content.removeFromBottom (rowHeight).reduced (inset, 0));
    content.removeFromBottom (px (H, 1.0f));
    importButton.setBounds (content.removeFromBottom (rowHeight).reduced (inset, 0));

    const auto listMargin = px (H, 2.0f);
    content.removeFromTop (listMargin);
    content.removeFromBottom (listMargin);
    list.setBounds (content);
    list.setRowHeight (juce::jmax (1, px (H, 5.0f)));

    // Four lines at the foot of the list: a path to the kept file is long.
    const auto noticeFont = KTFonts::bold (KTDrawing::percent (H, 2.2f), 0.0f);
    fileNotice.setFont (noticeFont);
    fileNotice.setBorderSize (juce::BorderSize<int> (px (H, 0.5f), inset, px (H, 0.5f), inset));
    fileNotice.setBounds (content.removeFromBottom (juce::jmin (content.getHeight(),
                                                                (int) std::ceil (noticeFont.getHeight() * 4.6f) + 2 * px (H, 0.5f))));

    const auto fieldFont = KTFonts::bold (KTDrawing::percent (nameField.getHeight(), 53.0f), 0.1f);
    nameField.setFont (fieldFont);
    nameField.applyFontToAllText (fieldFont);
    nameField.setIndents (nameField.getHeight() / 2,
                          juce::jmax (0, (int) ((float) nameField.getHeight() - fieldFont.getHeight()) / 2));
}

//==============================================================================
int KTPresetsPanel::getNumRows()
{
    return shownNames.size();
}

void KTPresetsPanel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* KTPresetsPanel::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    auto* item = dynamic_cast<PresetsListItem*> (existing);

    if (row >= getNumRows() || row < 0)
    {
        if (item != nullptr)
            item->fastSlotBox.removeListener (this);

        delete existing;
        return nullptr;
    }

    if (item == nullptr)
    {
        delete existing;
        item = new PresetsListItem (*this);
    }

    const auto name = presetNameShownAt (row);

    item->selected = isRowSelected;
    item->nameLabel.setText (name, juce::dontSendNotification);
    item->nameLabel.setColour (juce::Label::textColourId,
                               name == manager.getLoadedPreset() ? KTColours::blueText : KTColours::whiteText);
    item->fastSlotBox.setComponentID (juce::String (row));
    item->fastSlotBox.setSelectedItemIndex (fastSlotOf (name) + 1, juce::dontSendNotification);

    // A row's buttons act on the preset the row shows: the presets may change under the
    // list (a reload of the file) before it shows them again.
    item->exportButton.onClick = [this, name] { exportPresetNamed (name); };

    // Removing may delete this very row (and the button being clicked), so it waits
    // until the button has finished its click.
    item->removeButton.onClick = [safe = juce::Component::SafePointer<KTPresetsPanel> (this), name]
    {
        juce::MessageManager::callAsync ([safe, name]
        {
            if (safe != nullptr)
                safe->removePresetNamed (name);
        });
    };

    item->repaint();
    return item;
}

void KTPresetsPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    const auto name = presetNameShownAt (row);

    if (! presetExists (name))
        return;

    manager.loadPreset (name);
    tellSucceeded();
    closeButton.triggerClick();
}

void KTPresetsPanel::deleteKeyPressed (int row)
{
    removePresetNamed (presetNameShownAt (row));
}

void KTPresetsPanel::removePresetNamed (const juce::String& name)
{
    if (! presetExists (name))
        return;

    const auto result = manager.removePreset (name);
    updateList();
    tellOutcome (list, result);
}

void KTPresetsPanel::selectedRowsChanged (int row)
{
    if (row >= 0)
        nameField.setText (presetNameShownAt (row), juce::dontSendNotification);
}

void KTPresetsPanel::refreshList()
{
    updateList();
    list.deselectAllRows();

    // Said once: the panel takes the notice the first time it shows the presets.
    const auto notice = manager.takePresetsFileNotice();
    fileNotice.setText (notice, juce::dontSendNotification);
    fileNotice.setVisible (notice.isNotEmpty());
}

void KTPresetsPanel::presetsUpdated()
{
    updateList();
    list.deselectAllRows();
}

void KTPresetsPanel::updateList()
{
    // The rows keep the names they were given until the next update, whatever happens to
    // the presets meanwhile: a row is redrawn (and its label set again) on every click
    // and scroll, and must not turn into another preset under the pointer.
    shownNames.clearQuick();

    for (int i = 0; i < manager.getNumPresets(); ++i)
        shownNames.add (manager.getPresetName (i));

    list.updateContent();
}

void KTPresetsPanel::assignedFastPresetChanged (int, int)
{
    // Every box reads its preset's slot by the name its row shows: the indices a notice
    // carries are those of the presets when it was raised, which a reload of the file
    // may have moved since.
    for (int row = 0; row < shownNames.size(); ++row)
        if (auto* item = findItem (row))
            item->fastSlotBox.setSelectedItemIndex (fastSlotOf (shownNames[row]) + 1, juce::dontSendNotification);
}

void KTPresetsPanel::loadedPresetChanged (juce::String)
{
    updateList();
}

void KTPresetsPanel::comboBoxChanged (juce::ComboBox* box)
{
    // A box with nothing chosen (index -1) names no slot and changes nothing.
    const auto index = box != nullptr ? box->getSelectedItemIndex() : -1;

    if (index < 0)
        return;

    // The box's row may show a preset that has moved to another index, or is gone (and
    // has no slot).
    const auto name = presetNameShownAt (box->getComponentID().getIntValue());

    if (! presetExists (name))
    {
        box->setSelectedItemIndex (0, juce::dontSendNotification);
        return;
    }

    const auto result = manager.setAssignedFastPresetForPreset (manager.findPresetIndex (name), index - 1);

    // A slot that could not be saved stays as the file has it.
    if (result.failed())
        box->setSelectedItemIndex (fastSlotOf (name) + 1, juce::dontSendNotification);

    tellOutcome (*box, result);
}

//==============================================================================
void KTPresetsPanel::savePresetFromField()
{
    const auto name = nameField.getText();

    if (name.isEmpty())
        return;

    const auto result = manager.savePreset (name);

    // The panel stays open on what failed, with the reason beside "Save".
    tellOutcome (saveButton, result);

    if (result.wasOk())
        closeButton.triggerClick();
}

juce::String KTPresetsPanel::exportFileName (const juce::String& presetName)
{
    // Leading dots would hide the file (or name the folder above); a name made only of
    // characters no file name may hold leaves nothing.
    auto name = juce::File::createLegalFileName (presetName).trim().trimCharactersAtStart (". ").trim();

    if (name.isEmpty())
        name = plainPresetFileName;

    if (! name.endsWithIgnoreCase (presetFileEnding))
        name << presetFileEnding;

    return name;
}

juce::File KTPresetsPanel::startFolder() const
{
    // After a cancelled export no folder is remembered; the next dialog then starts
    // where the panel started too.
    return rememberedFolder.isDirectory() ? rememberedFolder : KTFileDialogs::getStartFolder();
}

void KTPresetsPanel::exportPreset (int row)
{
    exportPresetNamed (presetNameShownAt (row));
}

void KTPresetsPanel::exportPresetNamed (const juce::String& name)
{
    if (! presetExists (name))
        return;

    KTFileDialogs::Request request;
    request.title = "Export preset file..";
    request.initialFileOrDirectory = startFolder().getChildFile (exportFileName (name));
    request.filePatterns = presetFilePattern;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting
                  | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;

    launchSaveDialog (request, presetFileEnding, [this, name] (const juce::File& file) { finishExport (name, file); });
}

void KTPresetsPanel::finishExport (const juce::String& presetName, const juce::File& file)
{
    const auto chosen = file != juce::File();
    rememberedFolder = chosen ? file.getParentDirectory() : juce::File();

    if (! chosen || presetName.isEmpty())
        return;

    auto exported = manager.createExportedPreset (presetName);

    if (exported == nullptr)
        return;

    // Whole or not at all: a failed write leaves no half file behind, and is told.
    const auto row = shownNames.indexOf (presetName);
    auto* item = row >= 0 ? findItem (row) : nullptr;
    tellOutcome (item != nullptr ? static_cast<juce::Component&> (item->exportButton) : list,
                 KTFileWriter::writeXml (*exported, file));
}

void KTPresetsPanel::importPresets()
{
    KTFileDialogs::Request request;
    request.title = "Import preset files..";
    request.initialFileOrDirectory = startFolder();
    request.filePatterns = presetFilePattern;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::canSelectMultipleItems;

    fileChooser.reset();
    fileChooser = dialogs.launch (request, [this] (const juce::Array<juce::URL>& results) { finishImport (results); });
}

void KTPresetsPanel::finishImport (const juce::Array<juce::URL>& results)
{
    if (results.isEmpty())
        return;

    // A file too large to be a preset is left unread: reading it whole would stall the
    // editor, and the manager would refuse it anyway.
    juce::Array<juce::URL> readable;

    for (const auto& url : results)
        if (! url.isLocalFile() || url.getLocalFile().getSize() <= KTManager::maxImportBytes)
            readable.add (url);

    if (! readable.isEmpty())
    {
        const auto result = manager.importPreset (readable);
        updateList();
        tellOutcome (importButton, result);
    }

    if (results.getReference (0).isLocalFile())
        rememberedFolder = results.getReference (0).getLocalFile().getParentDirectory();
}

void KTPresetsPanel::saveMidiFile()
{
    // The file holds what the bottom panel's drag export holds: the riffs the user
    // hears, looped until the pattern repeats. With no riff to export the drag hands
    // over nothing; asking for a file to write nothing to would only mislead.
    KTMidiFileExporter exporter (manager);

    if (! exporter.hasRiffsToExport())
    {
        tellNoRiffToSave();
        return;
    }

    KTFileDialogs::Request request;
    request.title = "Save as MIDI file..";
    request.initialFileOrDirectory = startFolder().getChildFile (exporter.getSuggestedName() + midiFileEnding);
    request.filePatterns = midiFilePattern;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting
                  | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;

    launchSaveDialog (request, midiFileEnding, [this] (const juce::File& file) { finishMidiFile (file); });
}

void KTPresetsPanel::finishMidiFile (const juce::File& file)
{
    // A cancelled dialog keeps the remembered folder: nothing was chosen.
    if (file == juce::File())
        return;

    rememberedFolder = file.getParentDirectory();

    // The riffs may have been switched off (a MIDI command) while the dialog was open.
    // Otherwise written to a temporary file first, so a failed write leaves no half file
    // behind.
    const KTMidiFileExporter exporter (manager);

    if (! exporter.hasRiffsToExport())
        tellNoRiffToSave();
    else
        tellOutcome (midiFileButton, exporter.writeTo (file));
}

juce::String KTPresetsPanel::getNoRiffToSaveText() const
{
    if (manager.getAllMode())
        return noRiffToSaveText;

    // Named as the settings panel's outputs and the saved file's tracks name it.
    return "No riff to save: Riff " + juce::String ((int) manager.getSelectedRiff() + 1) + " is switched off.";
}

void KTPresetsPanel::tellNoRiffToSave()
{
    if (onNotice != nullptr)
        onNotice (midiFileButton, getNoRiffToSaveText());
}

void KTPresetsPanel::tellOutcome (juce::Component& near, const juce::Result& result)
{
    if (result.failed())
    {
        if (onNotice != nullptr)
            onNotice (near, result.getErrorMessage());
    }
    else
    {
        tellSucceeded();
    }
}

void KTPresetsPanel::tellSucceeded()
{
    if (onActionSucceeded != nullptr)
        onActionSucceeded();
}

void KTPresetsPanel::launchSaveDialog (const KTFileDialogs::Request& request, const juce::String& ending,
                                       std::function<void (const juce::File&)> onChosen)
{
    fileChooser.reset();
    fileChooser = dialogs.launch (request, [this, request, ending, onChosen] (const juce::Array<juce::URL>& results)
    {
        const auto first = results.isEmpty() ? juce::URL() : results.getReference (0);
        const auto chosen = first.isLocalFile() ? first.getLocalFile() : juce::File();
        const auto file = KTFileDialogs::withEnding (chosen, ending);

        if (file == chosen || ! file.exists())
        {
            onChosen (file);
            return;
        }

        // Asked again once the dialog has finished calling back.
        auto again = request;
        again.initialFileOrDirectory = file;

        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<KTPresetsPanel> (this), again, ending, onChosen]
        {
            if (safe != nullptr)
                safe->launchSaveDialog (again, ending, onChosen);
        });
    });
}

//==============================================================================
KTPresetsPanel::PresetsListItem* KTPresetsPanel::findItem (int row) const
{
    return dynamic_cast<PresetsListItem*> (list.getComponentForRowNumber (row));
}

juce::String KTPresetsPanel::presetNameShownAt (int row) const
{
    return shownNames[row];
}

bool KTPresetsPanel::presetExists (const juce::String& name) const
{
    return name.isNotEmpty() && manager.findPresetIndex (name) >= 0;
}

int KTPresetsPanel::fastSlotOf (const juce::String& presetName) const
{
    if (presetName.isEmpty())
        return -1;

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
        if (manager.getFastPresetName (slot) == presetName)
            return slot;

    return -1;
}
