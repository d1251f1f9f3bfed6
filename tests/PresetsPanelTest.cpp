/*
 * Drives a real KTPresetsPanel with simulated clicks and keys, and checks what reaches the
 * manager, the list rows and the files on disk. The fixture joins the panel to a manager on
 * emptied preset storage and to fake file dialogs, which record each request and wait until the
 * test answers with choose or cancel. Many effects arrive by message, so a test pumps messages
 * between acting and checking, or holds them back on purpose to work with an outdated list. Files
 * chosen in dialogs live in a scratch folder that is emptied around each test.
 */
#include "KTPresetsPanel.h"
#include "KTColours.h"
#include "FakeFileDialogs.h"
#include "StateTestSupport.h"
#include "UiTestHelpers.h"
#include "KTFileWriter.h"
#include "ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    // Lies beside the storage folder, so clearing one leaves the other alone. The folder is made
    // on every call, so it exists again right after a deleteRecursively.
    juce::File scratchFolder()
    {
        auto folder = storageFolder().getSiblingFile ("presets-panel-files");
        folder.createDirectory();
        return folder;
    }

    // Holds one panel with its manager and dialogs per test. The panel closes by way of its close
    // button, so the click count in closed tells whether it asked to be closed.
    class PresetsPanel : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The old files must go before the harness is built, or its manager would start with
            // the presets of an earlier test.
            removePresetFiles();
            scratchFolder().deleteRecursively();
            h = std::make_unique<Harness>();
            panel = std::make_unique<KTPresetsPanel> (h->manager, &dialogs);
            // LaysOutTheControlsInProportion expects the bounds that follow from this size.
            panel->setBounds (0, 0, 402, 685);
            panel->setVisible (true);
            closed = std::make_unique<ClickCounter> (panel->closeButton);
            drainMessages();
        }

        void TearDown() override
        {
            // Taken down in the reverse order of SetUp: the counter watches a button of the panel,
            // and the panel uses the manager inside the harness.
            closed.reset();
            panel.reset();
            h.reset();
            // Messages still queued are run before the files are deleted, so that none of them is
            // left for the next test.
            drainMessages();
            removePresetFiles();
            scratchFolder().deleteRecursively();
        }

        KTManager& manager()    { return h->manager; }

        /** Saves presets directly through the manager, then shows them in the list. */
        void givenPresets (std::initializer_list<const char*> names)
        {
            // A saved preset becomes the loaded one, so the last name given is the loaded preset
            // afterwards.
            for (auto* n : names)
                manager().savePreset (n);

            drainMessages();
            // Brings the row components up to date at once, so that row() can be used straight
            // after this call.
            panel->list.updateContent();
        }

        // Finds the component now standing for row r. A list box has components only for rows in
        // view, so r must be a visible row; a missing one is reported with its number.
        KTPresetsPanel::PresetsListItem& row (int r)
        {
            auto* item = dynamic_cast<KTPresetsPanel::PresetsListItem*> (panel->list.getComponentForRowNumber (r));
            EXPECT_NE (item, nullptr) << "row " << r;
            return *item;
        }

        /** The centre of a row's child in the panel's coordinates. */
        juce::Point<float> centreOf (juce::Component& child)
        {
            // A child's bounds are relative to its row, while MouseGesture is given the panel and
            // needs points in the panel's own coordinates.
            return panel->getLocalArea (child.getParentComponent(), child.getBounds()).getCentre().toFloat();
        }

        /** The names the list shows, which may lag behind the manager's presets. */
        juce::StringArray rowNames()
        {
            juce::StringArray names;

            // Ends at the first row without an item component. With 34 pixels per row in a list
            // 440 high about 13 rows fit, so tests that compare names keep to a few presets.
            for (int r = 0; auto* item = dynamic_cast<KTPresetsPanel::PresetsListItem*> (panel->list.getComponentForRowNumber (r)); ++r)
                names.add (item->nameLabel.getText());

            return names;
        }

        // Replaces what the field holds, as clicking a row may have put a name there. The
        // characters then arrive as key presses, the way a user's typing does.
        void typeName (const juce::String& text)
        {
            panel->nameField.setText ({}, false);

            for (auto c : text)
                pressKey (panel->nameField, juce::KeyPress (0, {}, c));
        }

        // Declared ahead of the panel, which keeps a pointer to it, so the dialogs are destroyed
        // after the panel.
        FakeFileDialogs dialogs;
        std::unique_ptr<Harness> h;
        std::unique_ptr<KTPresetsPanel> panel;
        std::unique_ptr<ClickCounter> closed;
    };
}

// The blanks at both ends and the double blank inside are part of the name and must survive
// saving.
TEST_F (PresetsPanel, ReturnInTheNameFieldSavesThePresetAsTypedAndClosesThePanel)
{
    typeName (" Bass  line ");
    pressKey (panel->nameField, juce::KeyPress (juce::KeyPress::returnKey));

    // Closing follows by a later message, so the click is waited for and not expected at once.
    ASSERT_TRUE (pumpUntil ([&] { return closed->clicks == 1; }));
    ASSERT_EQ (manager().getNumPresets(), 1);
    EXPECT_EQ (manager().getPresetName (0), " Bass  line ");
    EXPECT_EQ (manager().getLoadedPreset(), " Bass  line ");
}

TEST_F (PresetsPanel, SaveWithAnEmptyNameDoesNothing)
{
    // The name field is empty in a new panel. Neither a preset nor a close may result, so the user
    // can still type a name.
    MouseGesture (*panel).click (panel->saveButton.getBounds().getCentre().toFloat());
    drainMessages();

    EXPECT_EQ (manager().getNumPresets(), 0);
    EXPECT_EQ (closed->clicks, 0);
}

TEST_F (PresetsPanel, RowsShowEveryPresetWithTheLoadedOneInBlue)
{
    givenPresets ({ "Lead", "Arp", "Pad" });      // "Pad" was saved last, so it is loaded

    // The rows are sorted by name, not by the order of saving: "Pad" is row 2 and "Arp" row 0.
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Arp", "Lead", "Pad" }));
    EXPECT_EQ (row (2).nameLabel.findColour (juce::Label::textColourId), KTColours::blueText);
    EXPECT_EQ (row (0).nameLabel.findColour (juce::Label::textColourId), KTColours::whiteText);

    manager().loadPreset ("Arp");
    // The rows take their new colours when the manager's change message arrives.
    drainMessages();

    EXPECT_EQ (row (0).nameLabel.findColour (juce::Label::textColourId), KTColours::blueText);
    EXPECT_EQ (row (2).nameLabel.findColour (juce::Label::textColourId), KTColours::whiteText);
}

TEST_F (PresetsPanel, ClickingARowPutsItsNameIntoTheFieldAndDoubleClickingLoadsAndCloses)
{
    givenPresets ({ "Arp", "Lead" });

    // One click only selects the row and copies its name, ready for saving over that preset;
    // loading takes the double click below.
    MouseGesture (*panel).click (centreOf (row (1).nameLabel));
    EXPECT_EQ (panel->nameField.getText(), "Lead");
    EXPECT_TRUE (row (1).selected);
    EXPECT_EQ (manager().getLoadedPreset(), "Lead");   // selecting loads nothing

    MouseGesture (*panel).doubleClick (centreOf (row (0).nameLabel));
    drainMessages();

    EXPECT_EQ (manager().getLoadedPreset(), "Arp");
    EXPECT_TRUE (pumpUntil ([&] { return closed->clicks == 1; }));
}

TEST_F (PresetsPanel, TheRemoveButtonRemovesItsRowsPreset)
{
    givenPresets ({ "Arp", "Bass", "Lead" });
    // Puts "Lead", at index 2, into fast slot 4, to show that removing a preset also frees its
    // slot.
    manager().setAssignedFastPresetForPreset (2, 4);
    drainMessages();

    MouseGesture (*panel).click (centreOf (row (2).removeButton));
    // The row goes by way of a message after the click, so the count is waited for before the list
    // is looked at.
    ASSERT_TRUE (pumpUntil ([&] { return manager().getNumPresets() == 2; }));
    drainMessages();

    EXPECT_EQ (rowNames(), juce::StringArray ({ "Arp", "Bass" }));
    EXPECT_EQ (panel->list.getComponentForRowNumber (2), nullptr);
    EXPECT_TRUE (manager().getFastPresetName (4).isEmpty());
}

// Item 0 of the box is "-", and item n stands for slot n, which the manager counts from 0: item 3
// reads "3" and is slot index 2. A slot holds one preset, so giving it to another row must also
// set the former owner's box back to "-".
TEST_F (PresetsPanel, TheSlotBoxAssignsFreesAndMovesFastSlots)
{
    givenPresets ({ "Arp", "Bass" });
    auto& arpBox = row (0).fastSlotBox;
    auto& bassBox = row (1).fastSlotBox;
    EXPECT_EQ (arpBox.getText(), "-");

    arpBox.setSelectedItemIndex (3, juce::sendNotificationSync);      // "3"
    drainMessages();
    EXPECT_EQ (manager().getFastPresetName (2), "Arp");

    bassBox.setSelectedItemIndex (3, juce::sendNotificationSync);     // takes slot 3 from "Arp"
    drainMessages();
    EXPECT_EQ (manager().getFastPresetName (2), "Bass");
    EXPECT_EQ (arpBox.getText(), "-");
    EXPECT_EQ (bassBox.getText(), "3");

    bassBox.setSelectedItemIndex (0, juce::sendNotificationSync);     // "-"
    drainMessages();
    EXPECT_TRUE (manager().getFastPresetName (2).isEmpty());
}

TEST_F (PresetsPanel, ASlotBoxWithNothingChosenChangesNoSlot)
{
    givenPresets ({ "Arp" });
    manager().setAssignedFastPresetForPreset (0, 5);
    drainMessages();

    // Id 0 means no choice in a combo box, which gives item index -1. That is neither "-" nor a
    // slot, so "Arp" must keep slot 5.
    row (0).fastSlotBox.setSelectedId (0, juce::sendNotificationSync);     // index -1
    drainMessages();

    EXPECT_EQ (manager().getFastPresetName (5), "Arp");
}

// Rows must find their preset by the name they show and not by their row number. Each outside
// change inserts or removes a preset that sorts first, which shifts the manager's indices against
// the rows still on show.
TEST_F (PresetsPanel, RowsActOnThePresetTheyShowWhenThePresetsChangedUnderThem)
{
    givenPresets ({ "Alpha", "Beta" });
    manager().setAssignedFastPresetForPreset (0, 0);
    drainMessages();

    // Another instance of the same user changes the presets; until the panel hears of it,
    // the list still shows what it showed.
    const auto changeFromOutside = [this] (auto change)
    {
        {
            // A second harness works on the same storage. It is gone before this manager reads the
            // files, so its changes are complete by then.
            Harness other;
            change (other.manager);
        }

        // Updates the manager directly. The list hears of it by message, and none is pumped here,
        // so the rows stay outdated.
        manager().loadPresetsFromStorage();
    };

    changeFromOutside ([] (KTManager& other) { other.savePreset ("Aardvark"); });
    // Guards the setup: the manager now holds Aardvark, Alpha, Beta, so row 1 shows "Beta" while
    // index 1 is "Alpha".
    ASSERT_EQ (rowNames(), juce::StringArray ({ "Alpha", "Beta" }));

    // Goes to slot index 1. Acting by row number would have moved "Alpha" out of slot 0 instead.
    row (1).fastSlotBox.setSelectedItemIndex (2, juce::sendNotificationSync);      // "2"
    EXPECT_EQ (manager().getFastPresetName (1), "Beta");
    EXPECT_EQ (manager().getFastPresetName (0), "Alpha");

    // The suggested file name and the preset inside the file must both be those of the row's name.
    MouseGesture (*panel).click (centreOf (row (1).exportButton));
    ASSERT_EQ (dialogs.numLaunched(), 1);
    EXPECT_EQ (dialogs.latest()->request.initialFileOrDirectory.getFileName(), "Beta.kzp");
    const auto target = scratchFolder().getChildFile ("exported.kzp");
    ASSERT_TRUE (dialogs.choose (target));
    const auto written = KTXml::parseOutsideFile (target);
    ASSERT_TRUE (written != nullptr && written->getChildByName ("Preset") != nullptr);
    EXPECT_EQ (written->getChildByName ("Preset")->getStringAttribute ("name"), "Beta");

    MouseGesture (*panel).click (centreOf (row (1).removeButton));
    ASSERT_TRUE (pumpUntil ([&] { return manager().getNumPresets() == 2; }));
    drainMessages();
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Aardvark", "Alpha" }));
    EXPECT_EQ (manager().getFastPresetName (0), "Alpha");

    // The manager now holds Aa, Aardvark, Alpha, while row 1 still shows "Alpha".
    changeFromOutside ([] (KTManager& other) { other.savePreset ("Aa"); });
    MouseGesture (*panel).doubleClick (centreOf (row (1).nameLabel));
    drainMessages();
    EXPECT_EQ (manager().getLoadedPreset(), "Alpha");
    ASSERT_TRUE (pumpUntil ([&] { return closed->clicks == 1; }));
    ASSERT_EQ (rowNames(), juce::StringArray ({ "Aa", "Aardvark", "Alpha" }));

    // A row whose preset is gone meanwhile does nothing at all.
    changeFromOutside ([] (KTManager& other) { other.removePreset ("Aa"); });
    // Taken after the outside removal, so comparing with it at the end shows that none of the
    // actions below wrote the file again.
    const auto presetsFile = manager().getPresetsFile().loadFileAsString();

    // Row 0 still shows "Aa", which is gone, while index 0 is now "Aardvark". Export, slot, load,
    // remove and the delete key are tried in turn, and none may fall on "Aardvark".
    MouseGesture (*panel).click (centreOf (row (0).exportButton));
    row (0).fastSlotBox.setSelectedItemIndex (5, juce::sendNotificationSync);
    MouseGesture (*panel).doubleClick (centreOf (row (0).nameLabel));
    MouseGesture (*panel).click (centreOf (row (0).removeButton));
    panel->deleteKeyPressed (0);
    // Two rounds, so that a message posted while the first one runs gets its turn before the
    // checks.
    drainMessages();
    drainMessages();

    // The one dialog and the one close click are those from earlier in this test.
    EXPECT_EQ (dialogs.numLaunched(), 1);
    EXPECT_EQ (manager().getNumPresets(), 2);
    EXPECT_EQ (manager().getPresetName (0), "Aardvark");
    EXPECT_EQ (manager().getLoadedPreset(), "Alpha");
    // Item 5 of the slot box would have filled slot index 4.
    EXPECT_TRUE (manager().getFastPresetName (4).isEmpty());
    EXPECT_EQ (closed->clicks, 1);
    EXPECT_EQ (manager().getPresetsFile().loadFileAsString(), presetsFile);
}

//==============================================================================
TEST_F (PresetsPanel, ExportWritesThePresetToTheChosenFileAndRemembersItsFolder)
{
    givenPresets ({ "Arp", "Bass" });

    MouseGesture (*panel).click (centreOf (row (1).exportButton));
    ASSERT_EQ (dialogs.numLaunched(), 1);
    const auto& request = dialogs.latest()->request;
    EXPECT_EQ (request.title, "Export preset file..");
    EXPECT_EQ (request.filePatterns, "*.kzp");
    EXPECT_EQ (request.initialFileOrDirectory.getFileName(), "Bass.kzp");
    EXPECT_NE (request.flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    const auto target = scratchFolder().getChildFile ("exported.kzp");
    // The older text must be gone as a whole; leftovers behind the new content would make the
    // parsing below fail.
    target.replaceWithText ("an older, longer file that the export replaces as a whole .......");
    // The fake dialog calls the panel back from within choose, so the file can be read directly
    // afterwards.
    ASSERT_TRUE (dialogs.choose (target));

    const auto written = KTXml::parseOutsideFile (target);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getTagName(), "KobaltoneZotune_Preset");
    EXPECT_EQ (written->getStringAttribute ("v"), "3.1.1");
    ASSERT_NE (written->getChildByName ("Preset"), nullptr);
    EXPECT_EQ (written->getChildByName ("Preset")->getStringAttribute ("name"), "Bass");
    EXPECT_EQ (scratchFolder().getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary file left
    EXPECT_EQ (panel->getRememberedFolder(), scratchFolder());

    // The next dialog starts where the last export went.
    MouseGesture (*panel).click (centreOf (row (0).exportButton));
    EXPECT_EQ (dialogs.latest()->request.initialFileOrDirectory, scratchFolder().getChildFile ("Arp.kzp"));
}

/** As for MIDI files: a name typed without ".kzp" gets it (or the import dialog, which
    shows "*.kzp", would not list the file), and an existing file of that name is asked
    about first. */
TEST_F (PresetsPanel, AnExportedPresetNameTypedWithoutTheEndingGetsIt)
{
    givenPresets ({ "Bass" });

    MouseGesture (*panel).click (centreOf (row (0).exportButton));
    // The typed name has no ending, so the panel writes "bass line.kzp" and nothing under the name
    // as typed.
    ASSERT_TRUE (dialogs.choose (scratchFolder().getChildFile ("bass line")));
    EXPECT_TRUE (scratchFolder().getChildFile ("bass line.kzp").existsAsFile());
    EXPECT_FALSE (scratchFolder().getChildFile ("bass line").exists());
    EXPECT_EQ (panel->getRememberedFolder(), scratchFolder());

    const auto taken = scratchFolder().getChildFile ("taken.kzp");
    ASSERT_TRUE (taken.replaceWithText ("someone's file"));
    MouseGesture (*panel).click (centreOf (row (0).exportButton));
    // "taken" becomes "taken.kzp", a file the dialog did not ask about because another name was
    // typed. It must stay untouched until the user agrees.
    ASSERT_TRUE (dialogs.choose (scratchFolder().getChildFile ("taken")));
    EXPECT_EQ (taken.loadFileAsString(), "someone's file");

    drainMessages();
    // Two dialogs were opened by clicks; the third is the panel's own, opened by message to ask
    // about "taken.kzp".
    ASSERT_EQ (dialogs.numLaunched(), 3);
    EXPECT_EQ (dialogs.latest()->request.initialFileOrDirectory, taken);
    ASSERT_TRUE (dialogs.cancel());
    EXPECT_EQ (taken.loadFileAsString(), "someone's file");
    // A cancelled export drops the remembered folder, although the first export in this test had
    // set it. A cancelled MIDI dialog keeps it.
    EXPECT_EQ (panel->getRememberedFolder(), juce::File());
}

// Characters a file name may not hold are dropped, then leading dots: "../../etc/passwd" loses its
// slashes, then its four dots, and becomes "etcpasswd". If nothing is left the name is "Preset",
// and an ending already there is not added twice.
TEST_F (PresetsPanel, ExportFileNamesAreLegalFileNames)
{
    struct Case { const char* preset; const char* file; };

    const Case cases[] = {
        { "Bass",              "Bass.kzp" },
        { "Bass/Lead: \"A\"?", "BassLead A.kzp" },
        { "..",                "Preset.kzp" },
        { "../../etc/passwd",  "etcpasswd.kzp" },
        { ".hidden",           "hidden.kzp" },
        { "<>|*?",             "Preset.kzp" },
        { "",                  "Preset.kzp" },
        { "Mix.kzp",           "Mix.kzp" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KTPresetsPanel::exportFileName (c.preset), c.file) << c.preset;
}

TEST_F (PresetsPanel, ACancelledOrFailedExportWritesNothing)
{
    givenPresets ({ "Arp" });

    MouseGesture (*panel).click (centreOf (row (0).exportButton));
    ASSERT_TRUE (dialogs.cancel());
    EXPECT_EQ (panel->getRememberedFolder(), juce::File());
    EXPECT_EQ (scratchFolder().getNumberOfChildFiles (juce::File::findFiles), 0);

    // Without a remembered folder the next dialog starts where the first one did.
    MouseGesture (*panel).click (centreOf (row (0).exportButton));
    EXPECT_EQ (dialogs.latest()->request.initialFileOrDirectory.getParentDirectory(), KTFileDialogs::getStartFolder());

    // A target whose folder cannot exist (a file stands in its place).
    const auto blocker = scratchFolder().getChildFile ("not-a-folder");
    // A plain file where a folder is needed makes writing fail on any system, whatever rights the
    // test runs with.
    blocker.replaceWithText ("x");
    ASSERT_TRUE (dialogs.choose (blocker.getChildFile ("Arp.kzp")));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
    // The blocker is the one file there, so the failed export left no temporary file either.
    EXPECT_EQ (scratchFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

/** A fresh Linux account has a home folder and no documents folder, and a home may be
    gone or never made (HOME pointing nowhere): every dialog opens in the first of the
    documents folder, the home folder and the current folder that exists. */
TEST_F (PresetsPanel, DialogsOpenInTheFirstOfTheDocumentsHomeAndCurrentFolderThatExists)
{
    // Only the path is chosen here. The cases below create the folders one after the other and do
    // not remove them, so they must run in this order.
    const auto home = scratchFolder().getChildFile ("home");
    const auto documents = home.getChildFile ("Documents");
    const auto current = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (current.isDirectory());
    ASSERT_FALSE (home.exists());

    // Puts HOME back at the end of the test, so the tests that follow see the real one.
    const zotune::test::ScopedEnvironmentVariable scopedHome ("HOME", home.getFullPathName());

    givenPresets ({ "Arp" });
    // The loop replaces the panel, and the counter is attached to a button of the present one.
    closed.reset();

    struct Case { const char* name; bool makeHome, makeDocuments; juce::File expected; };

    for (const auto& c : { Case { "without a home", false, false, current },
                           Case { "without a documents folder", true, false, home },
                           Case { "with a documents folder", true, true, documents } })
    {
        SCOPED_TRACE (c.name);

        if (c.makeHome)
            ASSERT_TRUE (home.createDirectory());

        if (c.makeDocuments)
            ASSERT_TRUE (documents.createDirectory());

        // A new panel for each case starts without a remembered folder, which would otherwise take
        // the place of the start folder.
        panel = std::make_unique<KTPresetsPanel> (manager(), &dialogs);
        panel->setBounds (0, 0, 402, 685);
        panel->setVisible (true);
        // The new list needs its rows now, as the export button of row 0 is clicked below.
        panel->list.updateContent();

        // The folder the dialog opened by a click shows (a file's dialog shows the
        // folder of the file it suggests); then the dialog is cancelled.
        const auto folderShownAfterClickOn = [&] (juce::Point<float> where, bool suggestsAFile)
        {
            // Compared with the count after the click, so that an older dialog is not mistaken for
            // the one this click should open. If none opened, the empty result makes the caller's
            // check fail as well.
            const auto launched = dialogs.numLaunched();
            MouseGesture (*panel).click (where);
            EXPECT_EQ (dialogs.numLaunched(), launched + 1);

            if (dialogs.numLaunched() == launched)
                return juce::String();

            const auto start = dialogs.latest()->request.initialFileOrDirectory;
            EXPECT_TRUE (dialogs.cancel());
            return (suggestsAFile ? start.getParentDirectory() : start).getFullPathName();
        };

        const auto expected = c.expected.getFullPathName();
        // The import dialog is given a folder, while the MIDI and export dialogs are given a
        // suggested file inside it, hence the flag.
        EXPECT_EQ (folderShownAfterClickOn (panel->importButton.getBounds().getCentre().toFloat(), false), expected);
        EXPECT_EQ (folderShownAfterClickOn (panel->midiFileButton.getBounds().getCentre().toFloat(), true), expected);

        // Also once a cancelled export has left no folder to remember.
        EXPECT_EQ (folderShownAfterClickOn (centreOf (row (0).exportButton), true), expected);
        EXPECT_EQ (folderShownAfterClickOn (centreOf (row (0).exportButton), true), expected);
    }
}

TEST_F (PresetsPanel, ADialogStillOpenWhenThePanelGoesAwayNeverCallsBack)
{
    givenPresets ({ "Arp" });
    MouseGesture (*panel).click (centreOf (row (0).exportButton));

    // The counter goes first, as in TearDown, because it watches a button of the panel.
    closed.reset();
    panel.reset();

    // False means there was nobody left to call. The file check shows that the export did not run
    // either.
    EXPECT_FALSE (dialogs.choose (scratchFolder().getChildFile ("late.kzp")));
    EXPECT_FALSE (scratchFolder().getChildFile ("late.kzp").exists());
}

TEST_F (PresetsPanel, ANewDialogReplacesTheOpenOne)
{
    givenPresets ({ "Arp" });
    MouseGesture (*panel).click (centreOf (row (0).exportButton));
    // Clicked while the export dialog is unanswered. The import dialog takes its place, and
    // answering it must reach the panel.
    MouseGesture (*panel).click (panel->importButton.getBounds().getCentre().toFloat());

    ASSERT_EQ (dialogs.numLaunched(), 2);
    EXPECT_EQ (dialogs.latest()->request.title, "Import preset files..");
    EXPECT_TRUE (dialogs.cancel());     // the panel keeps working after a cancelled dialog
    EXPECT_EQ (manager().getNumPresets(), 1);
}

//==============================================================================
namespace
{
    // Writes a preset of the manager as a file fit for import. The preset must exist at this
    // moment; tests remove it afterwards, so that an import has something to add.
    juce::File writeExportedPreset (KTManager& manager, const juce::String& name, const juce::String& fileName)
    {
        auto exported = manager.createExportedPreset (name);
        auto file = scratchFolder().getChildFile (fileName);
        EXPECT_TRUE (exported != nullptr && KTFileWriter::writeXml (*exported, file).wasOk());
        return file;
    }
}

TEST_F (PresetsPanel, ImportAddsThePresetsOfEveryChosenFile)
{
    givenPresets ({ "Arp", "Bass" });
    const auto arp = writeExportedPreset (manager(), "Arp", "arp.kzp");
    const auto bass = writeExportedPreset (manager(), "Bass", "bass.kzp");
    // With both presets gone, the names found in the rows later can only have come from the files.
    manager().removePreset ("Arp");
    manager().removePreset ("Bass");
    panel->list.updateContent();

    MouseGesture (*panel).click (panel->importButton.getBounds().getCentre().toFloat());
    const auto& request = dialogs.latest()->request;
    // Several files can be picked only if the dialog is asked for it.
    EXPECT_NE (request.flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    EXPECT_NE (request.flags & juce::FileBrowserComponent::openMode, 0);
    ASSERT_TRUE (dialogs.choose ({ arp, bass }));

    EXPECT_EQ (rowNames(), juce::StringArray ({ "Arp", "Bass" }));
    EXPECT_EQ (panel->getRememberedFolder(), scratchFolder());
}

TEST_F (PresetsPanel, AFileTooLargeToBeAPresetIsLeftUnreadAndTheOthersAreImported)
{
    givenPresets ({ "Arp" });
    const auto arp = writeExportedPreset (manager(), "Arp", "arp.kzp");
    const auto huge = writeExportedPreset (manager(), "Arp", "huge.kzp");
    // Makes the file one byte larger than the import limit. Its beginning is still the exported
    // preset, so the size is what sets it apart from the good file.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) KTManager::maxImportBytes + 1);
    manager().removePreset ("Arp");

    MouseGesture (*panel).click (panel->importButton.getBounds().getCentre().toFloat());
    // The large file comes first, so the test fails if refusing it ends the whole import.
    ASSERT_TRUE (dialogs.choose ({ huge, arp }));

    EXPECT_EQ (rowNames(), juce::StringArray ({ "Arp" }));

    MouseGesture (*panel).click (panel->importButton.getBounds().getCentre().toFloat());
    ASSERT_TRUE (dialogs.choose (huge));
    // Still the one "Arp" from the import before: the large file on its own adds nothing.
    EXPECT_EQ (manager().getNumPresets(), 1);
}

// At a width of 402 the field and buttons keep 16 pixels free on both sides (402 - 32 = 370) and
// the list 8 (402 - 16 = 386). The lowest button ends at 679, 6 above the bottom edge, with the
// same gap between the two lower buttons.
TEST_F (PresetsPanel, LaysOutTheControlsInProportion)
{
    EXPECT_EQ (panel->title.getBounds(), juce::Rectangle<int> (0, 0, 402, 68));
    EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (362, 20, 28, 28));
    EXPECT_EQ (panel->nameField.getBounds(), juce::Rectangle<int> (16, 68, 370, 30));
    EXPECT_EQ (panel->saveButton.getBounds(), juce::Rectangle<int> (16, 111, 370, 30));
    EXPECT_EQ (panel->midiFileButton.getBounds(), juce::Rectangle<int> (16, 649, 370, 30));
    EXPECT_EQ (panel->importButton.getBounds(), juce::Rectangle<int> (16, 613, 370, 30));
    EXPECT_EQ (panel->list.getBounds(), juce::Rectangle<int> (8, 160, 386, 440));
    EXPECT_EQ (panel->list.getRowHeight(), 34);
}

TEST_F (PresetsPanel, SaveAsMidiFileWritesTheRiffsToTheChosenFile)
{
    // The loaded preset gives the suggested MIDI file its name.
    givenPresets ({ "Groove" });

    MouseGesture (*panel).click (panel->midiFileButton.getBounds().getCentre().toFloat());
    ASSERT_EQ (dialogs.numLaunched(), 1);
    const auto& request = dialogs.latest()->request;
    EXPECT_EQ (request.title, "Save as MIDI file..");
    EXPECT_EQ (request.filePatterns, "*.mid");
    EXPECT_TRUE (request.initialFileOrDirectory.getFileName().startsWith ("Groove"));
    EXPECT_TRUE (request.initialFileOrDirectory.hasFileExtension (".mid"));
    EXPECT_NE (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    const auto target = scratchFolder().getChildFile ("riffs.mid");
    ASSERT_TRUE (dialogs.choose (target));

    // Reading the file back as MIDI shows that it is complete, which its mere existence would not.
    juce::FileInputStream in (target);
    juce::MidiFile midi;
    ASSERT_TRUE (in.openedOk() && midi.readFrom (in));
    EXPECT_EQ (midi.getNumTracks(), 2);     // the tempo track and the selected riff
    EXPECT_GT (midi.getTrack (1)->getNumEvents(), 0);
    EXPECT_EQ (panel->getRememberedFolder(), scratchFolder());

    // Cancelling writes nothing and keeps the folder.
    MouseGesture (*panel).click (panel->midiFileButton.getBounds().getCentre().toFloat());
    ASSERT_TRUE (dialogs.cancel());
    EXPECT_EQ (panel->getRememberedFolder(), scratchFolder());
    // The one file is that of the first save.
    EXPECT_EQ (scratchFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

/** With no riff to export (all-riffs mode, every riff switched off) the drag exports
    nothing; so does "Save as MIDI file..": no dialog, no file, and the user is told at
    the button. Riffs switched off while the dialog is open write nothing either. */
TEST_F (PresetsPanel, SaveAsMidiFileWithNoRiffToSaveWritesNothingAndSaysSo)
{
    std::vector<std::pair<juce::Component*, juce::String>> notices;
    // Keeps the control as well as the text, since the notice has to appear at the button that was
    // used.
    panel->onNotice = [&notices] (juce::Component& near, const juce::String& text) { notices.push_back ({ &near, text }); };

    const auto switchRiffs = [this] (bool on)
    {
        for (int r = 0; r < KTGlobal::numRiffs; ++r)
            manager().getRiff (r).setActive (on);
    };

    // In all-riffs mode the file is made of the riffs switched on, so with all of them off there
    // is nothing to write.
    manager().setAllMode (true);
    switchRiffs (false);

    MouseGesture (*panel).click (panel->midiFileButton.getBounds().getCentre().toFloat());
    // The user is told before a dialog opens, and so does not choose a name for nothing.
    EXPECT_EQ (dialogs.numLaunched(), 0);
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].first, &panel->midiFileButton);
    EXPECT_EQ (notices[0].second, "No riff to save: all four riffs are switched off.");

    switchRiffs (true);
    MouseGesture (*panel).click (panel->midiFileButton.getBounds().getCentre().toFloat());
    ASSERT_EQ (dialogs.numLaunched(), 1);
    // The riffs are checked again when the dialog is answered, as they may have changed while it
    // was open.
    switchRiffs (false);
    ASSERT_TRUE (dialogs.choose (scratchFolder().getChildFile ("riffs.mid")));

    EXPECT_EQ (scratchFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (notices.size(), 2u);
}

/** An exported preset, a MIDI file or an import whose save cannot be completed (here a
    file-size limit, as a nearly full disk) is told at the control used, with the file
    and the reason; a file that was there stays as it was. */
TEST_F (PresetsPanel, AnExportOrImportThatCannotBeSavedSaysWhyAtItsControl)
{
    givenPresets ({ "Arp" });
    manager().getRiff (0).setStep (0, KTStep { true, true, 63, 100, 80, 1 });
    const auto source = scratchFolder().getChildFile ("source.kzp");
    // Written before any size limit applies, so that the import case has a good file to read.
    ASSERT_TRUE (KTFileWriter::writeXml (*manager().createExportedPreset ("Arp"), source).wasOk());
    const auto existing = scratchFolder().getChildFile ("existing.mid");
    ASSERT_TRUE (existing.replaceWithText ("mine"));

    std::vector<std::pair<juce::Component*, juce::String>> notices;
    panel->onNotice = [&notices] (juce::Component& near, const juce::String& text) { notices.push_back ({ &near, text }); };

    struct Case
    {
        const char* what;
        // Looks the control up at each call, because a row's button belongs to a list item that
        // may change between the cases.
        std::function<juce::Component&()> control;
        juce::File chosen;
        // The file named in the notice is the one that could not be written. For the import that
        // is "presets.xml", as the chosen file is only read.
        juce::String file;
    };

    const Case cases[] = {
        { "an exported preset", [this]() -> juce::Component& { return row (0).exportButton; },
          scratchFolder().getChildFile ("Arp.kzp"), "Arp.kzp" },
        { "a MIDI file over an existing one", [this]() -> juce::Component& { return panel->midiFileButton; },
          existing, "existing.mid" },
        { "an import", [this]() -> juce::Component& { return panel->importButton; },
          source, "presets.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        notices.clear();
        auto& control = c.control();
        // Takes the centre through the control's own bounds, which works for the panel's buttons
        // as well as for a button inside a row.
        MouseGesture (*panel).click (panel->getLocalArea (&control, control.getLocalBounds()).getCentre().toFloat());
        ASSERT_NE (dialogs.latest(), nullptr);

        {
            // No file may grow beyond 0 bytes while this object lives. The inner scope keeps the
            // limit to the panel's own writing.
            const zotune::test::ScopedFileSizeLimit limit (0);
            ASSERT_TRUE (dialogs.choose (c.chosen));
        }

        drainMessages();
        ASSERT_EQ (notices.size(), 1u);
        EXPECT_EQ (notices[0].first, &c.control());
        EXPECT_EQ (notices[0].second, "Could not save " + c.file + ": the file is larger than the system allows");
    }

    // The failed export leaves no empty or partial file, and the MIDI file that was there keeps
    // its content.
    EXPECT_FALSE (scratchFolder().getChildFile ("Arp.kzp").exists());
    EXPECT_EQ (existing.loadFileAsString(), "mine");
    EXPECT_EQ (manager().getNumPresets(), 1);
}

/** Out of all-riffs mode the file holds the selected riff, and a switched-off one sends
    no notes: no dialog, no file, and the tip says which riff is switched off, also when
    it was switched off while the dialog was open. The riffs around it change nothing. */
TEST_F (PresetsPanel, SaveAsMidiFileWithTheSelectedRiffSwitchedOffWritesNothingAndSaysWhich)
{
    std::vector<std::pair<juce::Component*, juce::String>> notices;
    panel->onNotice = [&notices] (juce::Component& near, const juce::String& text) { notices.push_back ({ &near, text }); };

    manager().setAllMode (false);
    // Riffs count from 0 here and from 1 in the texts, so index 1 is "Riff 2" in the notice.
    manager().setSelectedRiff (1);
    manager().getRiff (1).setActive (false);

    const auto clickSave = [this] { MouseGesture (*panel).click (panel->midiFileButton.getBounds().getCentre().toFloat()); };

    clickSave();
    EXPECT_EQ (dialogs.numLaunched(), 0);
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].first, &panel->midiFileButton);
    EXPECT_EQ (notices[0].second, "No riff to save: Riff 2 is switched off.");

    // Riff 2 is still off, but index 3 is on and selected, so the dialog opens.
    manager().setSelectedRiff (3);
    clickSave();
    ASSERT_EQ (dialogs.numLaunched(), 1);
    EXPECT_TRUE (dialogs.latest()->request.initialFileOrDirectory.getFileName().contains ("Riff 4"));

    manager().getRiff (3).setActive (false);
    ASSERT_TRUE (dialogs.choose (scratchFolder().getChildFile ("riffs.mid")));
    EXPECT_EQ (scratchFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    ASSERT_EQ (notices.size(), 2u);
    // The second notice names the riff switched off during the dialog, not the one from the first
    // notice.
    EXPECT_EQ (notices[1].second, "No riff to save: Riff 4 is switched off.");
}

/** The dialogs on Linux add no ending: a name typed without ".mid" gets it. A file of
    that name that exists already was not asked about, so the dialog opens again with
    it, and asks as it does for any file that exists. */
TEST_F (PresetsPanel, AMidiFileNameTypedWithoutTheEndingGetsIt)
{
    // True means the panel received the answer, not that a file was written; for "taken" below the
    // answer arrives and nothing is saved.
    const auto saveAs = [this] (const juce::File& typed)
    {
        MouseGesture (*panel).click (panel->midiFileButton.getBounds().getCentre().toFloat());
        return dialogs.choose (typed);
    };

    ASSERT_TRUE (saveAs (scratchFolder().getChildFile ("groove")));
    EXPECT_TRUE (scratchFolder().getChildFile ("groove.mid").existsAsFile());
    EXPECT_FALSE (scratchFolder().getChildFile ("groove").exists());

    // An ending in capitals counts as the ending, so no second one is added.
    ASSERT_TRUE (saveAs (scratchFolder().getChildFile ("LOUD.MID")));
    EXPECT_TRUE (scratchFolder().getChildFile ("LOUD.MID").existsAsFile());
    EXPECT_FALSE (scratchFolder().getChildFile ("LOUD.MID.mid").exists());

    const auto taken = scratchFolder().getChildFile ("taken.mid");
    ASSERT_TRUE (taken.replaceWithText ("someone's file"));
    // Counted before the click, so the two dialogs expected later are the clicked one and the one
    // the panel opens again.
    const auto launched = dialogs.numLaunched();
    ASSERT_TRUE (saveAs (scratchFolder().getChildFile ("taken")));
    EXPECT_EQ (taken.loadFileAsString(), "someone's file");
    EXPECT_FALSE (scratchFolder().getChildFile ("taken").exists());

    drainMessages();
    ASSERT_EQ (dialogs.numLaunched(), launched + 2);
    const auto& again = dialogs.latest()->request;
    EXPECT_EQ (again.initialFileOrDirectory, taken);
    // The reopened dialog must still ask before overwriting, because the panel writes without a
    // question of its own once an existing file is chosen there.
    EXPECT_NE (again.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    ASSERT_TRUE (dialogs.choose (taken));    // the user agreed to replace it
    juce::FileInputStream in (taken);
    juce::MidiFile midi;
    EXPECT_TRUE (in.openedOk() && midi.readFrom (in));
    // These are "groove.mid", "LOUD.MID" and "taken.mid"; neither a temporary file nor a name
    // without its ending is left over.
    EXPECT_EQ (scratchFolder().getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (PresetsPanel, ALongPresetNameKeepsTheRiffInTheSuggestedMidiFileName)
{
    // The name is 8 + 20 * 5 + 10 = 118 characters long, well beyond what the suggested file name
    // can hold.
    const auto longName = "Evening " + juce::String::repeatedString ("very ", 20) + "long drive";
    // The pointer refers to the text inside longName, which lives until the end of the test.
    givenPresets ({ longName.toRawUTF8() });
    manager().loadPreset (longName);
    manager().setSelectedRiff (1);

    MouseGesture (*panel).click (panel->midiFileButton.getBounds().getCentre().toFloat());
    ASSERT_EQ (dialogs.numLaunched(), 1);
    const auto suggested = dialogs.latest()->request.initialFileOrDirectory.getFileName();
    EXPECT_TRUE (suggested.startsWith ("Evening very")) << suggested;
    EXPECT_TRUE (suggested.endsWith (" Riff 2.mid")) << suggested;
    // 64 characters and the ending ".mid". The riff part " Riff 2" takes 7 of the 64, which leaves
    // 57 for what stands before it, so the shortening falls on the preset's name and not on the
    // riff.
    EXPECT_EQ (suggested.length(), 64 + 4);
}
