/*
 * Drives a KTSettingsPanel through its combos, lists and buttons, and checks that the choices
 * reach the MIDI manager and its controller mapping and that changes made there come back to the
 * rows. Every test gets a new harness with fake MIDI devices, and calls showPanel once it has set
 * up the state the panel is to start from. Changes travel back to the panel through the message
 * queue, so a test drains it before it checks what a row shows after a change.
 */
#include "KTSettingsPanel.h"
#include "StateTestSupport.h"
#include "UiTestHelpers.h"
#include "FakeMidiDevices.h"

#include <gtest/gtest.h>

#include <set>

using namespace zotune::test;
using namespace zotune::test::state;

namespace
{
    class SettingsPanel : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            h = std::make_unique<Harness>();
            drainMessages();
        }

        void TearDown() override
        {
            // The panel was built on the harness's manager, so it goes first. The drain comes
            // last, so that messages still pending from either one do not run into the next test.
            panel.reset();
            h.reset();
            drainMessages();
        }

        void showPanel()
        {
            // The manager is read here for the first display, so mappings made before this call
            // show without any notification. The bounds below are the size on which the pixel
            // values of the layout tests rest.
            panel = std::make_unique<KTSettingsPanel> (h->manager);
            panel->setBounds (0, 0, 402, 685);
            panel->setVisible (true);
        }

        KTMidiManager& midi()      { return h->manager.getMidiManager(); }
        KTMidiMapping& map()       { return midi().getMapping(); }

        // A ListBox hands out components only for rows in view. Four rows of 30 pixels take 120 of
        // this list's 123, so no scrolling is needed here, unlike in mappingRow.
        KTSettingsPanel::MidiOutputsListItem& outputRow (int riff)
        {
            auto* item = dynamic_cast<KTSettingsPanel::MidiOutputsListItem*> (panel->outputsList.getComponentForRowNumber (riff));
            EXPECT_NE (item, nullptr) << "riff " << riff;
            return *item;
        }

        // Only about eight rows of 34 pixels fit into the list's 274, so the row is scrolled into
        // view before its component is asked for. The list reuses components while it scrolls, so
        // a returned reference stands for this row only until a call scrolls elsewhere.
        KTSettingsPanel::MidiMappingsListItem& mappingRow (int row)
        {
            panel->mappingsList.scrollToEnsureRowIsOnscreen (row);
            auto* item = dynamic_cast<KTSettingsPanel::MidiMappingsListItem*> (panel->mappingsList.getComponentForRowNumber (row));
            EXPECT_NE (item, nullptr) << "row " << row;
            return *item;
        }

        // A row number is a position in the command table, while the mapping works with the
        // command's id, so tests translate between them here.
        static uint8_t commandOfRow (int row)     { return (uint8_t) KTGlobal::midiCommands[(size_t) row].id; }

        /** Chooses an item as the combo's menu would. */
        static void choose (juce::ComboBox& box, int index)
        {
            // The synchronous notification runs the combo's handler before this call returns; the
            // drain then lets the refreshes it caused reach the rows. A combo does not notify when
            // the item is already selected, so a test must choose a different one to see an
            // effect.
            box.setSelectedItemIndex (index, juce::sendNotificationSync);
            drainMessages();
        }

        static juce::StringArray itemTexts (juce::ComboBox& box)
        {
            juce::StringArray texts;

            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));

            return texts;
        }

        // Declared before the panel, since members are destroyed in reverse order and the panel
        // must not outlive the manager in here.
        std::unique_ptr<Harness> h;
        std::unique_ptr<KTSettingsPanel> panel;
    };
}

TEST_F (SettingsPanel, LaysOutItsControlsInProportion)
{
    showPanel();

    EXPECT_EQ (panel->title.getBounds(), juce::Rectangle<int> (0, 0, 402, 68));
    EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (362, 20, 28, 28));
    EXPECT_EQ (panel->channelLabel.getBounds(), juce::Rectangle<int> (40, 62, 322, 30));
    EXPECT_EQ (panel->channelCombo.getBounds(), juce::Rectangle<int> (40, 92, 322, 30));
    EXPECT_EQ (panel->outputLabel.getBounds(), juce::Rectangle<int> (40, 135, 322, 30));
    EXPECT_EQ (panel->outputCombo.getBounds(), juce::Rectangle<int> (40, 165, 322, 30));
    EXPECT_EQ (panel->outputsHeading.getBounds(), juce::Rectangle<int> (40, 201, 322, 34));
    // The list ends at 235 + 123 = 358, and the mappings heading follows 6 pixels lower, at 364.
    // The standalone layout keeps the same gap below its tabs.
    EXPECT_EQ (panel->outputsList.getBounds(), juce::Rectangle<int> (40, 235, 322, 123));
    EXPECT_EQ (panel->outputsList.getRowHeight(), 30);
    EXPECT_EQ (panel->mappingsHeading.getBounds(), juce::Rectangle<int> (40, 364, 322, 34));
    EXPECT_EQ (panel->clearButton.getBounds(), juce::Rectangle<int> (298, 364, 64, 28));
    EXPECT_EQ (panel->mappingsList.getBounds(), juce::Rectangle<int> (40, 398, 322, 274));
    EXPECT_EQ (panel->mappingsList.getRowHeight(), 34);
    EXPECT_EQ (panel->tabs, nullptr);
}

TEST_F (SettingsPanel, ChannelAndPluginOutputChoicesReachTheMidiManager)
{
    showPanel();
    EXPECT_EQ (panel->channelCombo.getText(), "OMNI");
    EXPECT_EQ (panel->outputCombo.getText(), "All");
    EXPECT_EQ (itemTexts (panel->outputCombo), juce::StringArray ({ "Riff 1", "Riff 2", "Riff 3", "Riff 4", "All" }));

    // "OMNI" takes index 0, so the index equals the stored channel: 10 is channel 10, and 0 is
    // every channel.
    choose (panel->channelCombo, 10);
    EXPECT_EQ (midi().getMidiInputChannel(), 10);
    choose (panel->channelCombo, 0);
    EXPECT_EQ (midi().getMidiInputChannel(), 0);

    // Riffs count from 0 in the manager, so index 1, shown as "Riff 2", routes riff 1 and leaves
    // riff 0 out.
    choose (panel->outputCombo, 1);
    EXPECT_EQ (midi().getPluginOutputRiff(), 1);
    EXPECT_TRUE (midi().isRiffRoutedToPlugin (1));
    EXPECT_FALSE (midi().isRiffRoutedToPlugin (0));
    choose (panel->outputCombo, 4);
    EXPECT_EQ (midi().getPluginOutputRiff(), KTMidiManager::allRiffs);
}

TEST_F (SettingsPanel, EachRiffRowChoosesItsDeviceAndChannel)
{
    showPanel();

    for (int riff = 0; riff < KTGlobal::numRiffs; ++riff)
    {
        EXPECT_EQ (outputRow (riff).label.getText(), "R " + juce::String (riff + 1));
        EXPECT_EQ (itemTexts (outputRow (riff).deviceCombo), juce::StringArray ({ "-", "Synth A", "Synth B" }));
        EXPECT_EQ (outputRow (riff).deviceCombo.getText(), "-");
        EXPECT_EQ (outputRow (riff).channelCombo.getText(), "Ch. " + juce::String (riff + 1));
    }

    choose (outputRow (2).deviceCombo, 2);
    EXPECT_EQ (midi().getOutputDeviceIdentifier (2), "id-b");
    EXPECT_TRUE (h->devices.recordFor ("id-b")->isOpen());
    EXPECT_EQ (outputRow (2).deviceCombo.getText(), "Synth B");

    // This menu has no "-" entry and starts at "Ch. 1", so index 9 stores channel 10.
    choose (outputRow (2).channelCombo, 9);
    EXPECT_EQ (midi().getOutputChannel (2), 10);

    choose (outputRow (2).deviceCombo, 0);
    EXPECT_TRUE (midi().getOutputDeviceIdentifier (2).isEmpty());
    EXPECT_FALSE (h->devices.recordFor ("id-b")->isOpen());
}

TEST_F (SettingsPanel, ADeviceIsChosenByWhatTheMenuShowedEvenWhenThePollChangedTheListMeanwhile)
{
    showPanel();
    auto& row = outputRow (0);     // its menu shows "-", "Synth A", "Synth B"

    // The poll finds a new device in front and Synth B gone, before the row is refreshed.
    h->devices.outputs.clear();
    h->devices.addOutput ("Synth C", "id-c");
    h->devices.addOutput ("Synth A", "id-a");
    midi().refreshDeviceLists();

    // Set directly rather than through choose, whose drain would refresh the rows and remove the
    // outdated menu that the test needs. Index 1 was "Synth A" when shown but is "Synth C" in the
    // new list, so a lookup by position would pick id-c.
    row.deviceCombo.setSelectedItemIndex (1, juce::sendNotificationSync);     // "Synth A"
    EXPECT_EQ (midi().getOutputDeviceIdentifier (0), "id-a");

    auto& row1 = outputRow (1);
    row1.deviceCombo.setSelectedItemIndex (2, juce::sendNotificationSync);    // "Synth B", now gone
    EXPECT_TRUE (midi().getOutputDeviceIdentifier (1).isEmpty());
    EXPECT_FALSE (h->devices.recordFor ("id-c")->isOpen());

    drainMessages();
    EXPECT_EQ (itemTexts (outputRow (1).deviceCombo), juce::StringArray ({ "-", "Synth C", "Synth A" }));
    EXPECT_EQ (outputRow (1).deviceCombo.getText(), "-");
    EXPECT_EQ (outputRow (0).deviceCombo.getText(), "Synth A");
}

TEST_F (SettingsPanel, AnUnpluggedDeviceShowsAsNoneWhileTheConnectionKeepsIt)
{
    showPanel();
    choose (outputRow (0).deviceCombo, 1);
    ASSERT_EQ (midi().getOutputDeviceIdentifier (0), "id-a");

    // Removes Synth A, the device riff 0 has just been connected to. The menu can no longer offer
    // it, yet the connection must keep its identifier and name.
    h->devices.outputs.remove (0);
    midi().refreshDeviceLists();
    drainMessages();

    EXPECT_EQ (outputRow (0).deviceCombo.getText(), "-");
    EXPECT_EQ (midi().getOutputDeviceIdentifier (0), "id-a");
    EXPECT_EQ (midi().getOutputDeviceName (0), "Synth A");
}

TEST_F (SettingsPanel, TheMappingsListHasEveryCommandInTableOrder)
{
    showPanel();
    EXPECT_EQ (panel->mappingsList.getModel()->getNumRows(), KTGlobal::numMidiCommands);

    // Row 37 and the last row lie outside the first view, so they also check rows filled after
    // scrolling.
    for (int row : { 0, 1, 37, KTGlobal::numMidiCommands - 1 })
    {
        auto& item = mappingRow (row);
        EXPECT_EQ (item.label.getText(), KTGlobal::midiCommands[(size_t) row].name) << row;
        EXPECT_EQ (item.controllerCombo.getComponentID(), "MM" + juce::String (commandOfRow (row)));
        EXPECT_EQ (item.controllerCombo.getText(), "-");
        // "-" plus the 128 controllers CC0 to CC127. The item index is therefore the controller
        // number plus one.
        EXPECT_EQ (item.controllerCombo.getNumItems(), 129);
    }
}

TEST_F (SettingsPanel, ChoosingAControllerAssignsItMovesItAndDashRemovesIt)
{
    showPanel();

    choose (mappingRow (0).controllerCombo, 8);     // "CC7"
    EXPECT_EQ (map().getCCForCommandId (commandOfRow (0)), 7);
    EXPECT_EQ (mappingRow (0).controllerCombo.getText(), "CC7");

    choose (mappingRow (1).controllerCombo, 8);     // CC7 moves to the second command
    EXPECT_EQ (map().getCommandIdForCC (7), commandOfRow (1));
    EXPECT_EQ (mappingRow (0).controllerCombo.getText(), "-");
    EXPECT_EQ (mappingRow (1).controllerCombo.getText(), "CC7");

    choose (mappingRow (1).controllerCombo, 0);     // "-"
    // 255 means "none" in both directions: no controller for a command, and no command for a
    // controller.
    EXPECT_EQ (map().getCCForCommandId (commandOfRow (1)), 255);
    EXPECT_EQ (map().getCommandIdForCC (7), 255);
    EXPECT_EQ (mappingRow (1).controllerCombo.getText(), "-");
}

TEST_F (SettingsPanel, ClearRemovesEveryAssignmentAndEndsLearning)
{
    {
        const juce::ScopedLock sl (h->manager.getCallbackLock());
        map().setCCForCommandId (commandOfRow (0), 1);
        map().setCCForCommandId (commandOfRow (5), 64);
    }

    map().setLearnCommandId (commandOfRow (3));
    showPanel();
    EXPECT_EQ (mappingRow (5).controllerCombo.getText(), "CC64");

    // The click position is in the panel's own coordinates. With the button at (298, 364) and 64
    // by 28 in size, it lands on (330, 378).
    MouseGesture (*panel).click (panel->clearButton.getBounds().getCentre().toFloat());
    drainMessages();

    EXPECT_EQ (map().getLearnCommandId(), 255);

    for (int row : { 0, 5 })
    {
        EXPECT_EQ (map().getCCForCommandId (commandOfRow (row)), 255);
        EXPECT_EQ (mappingRow (row).controllerCombo.getText(), "-");
    }
}

TEST_F (SettingsPanel, RowsFollowALoadedState)
{
    showPanel();
    midi().setOutputConnectionChannel (3, 12);
    // Device numbers count as the row's menu does, with "-" as 0, so 2 is Synth B.
    midi().setOutputConnectionDevice (3, 2);
    {
        const juce::ScopedLock sl (h->manager.getCallbackLock());
        map().setCCForCommandId (commandOfRow (2), 21);
    }

    // The routing setters tell nobody; a state load does.
    juce::XmlElement state (KTGlobal::stateTagName);
    h->manager.saveStateToXml (&state, false);
    h->manager.loadStateFromXml (&state, false);
    drainMessages();

    EXPECT_EQ (outputRow (3).channelCombo.getText(), "Ch. 12");
    EXPECT_EQ (outputRow (3).deviceCombo.getText(), "Synth B");
    EXPECT_EQ (mappingRow (2).controllerCombo.getText(), "CC21");
}

TEST_F (SettingsPanel, AComboWithNothingChosenWritesNothing)
{
    showPanel();
    choose (panel->channelCombo, 3);
    choose (panel->outputCombo, 2);
    choose (outputRow (1).deviceCombo, 1);
    choose (outputRow (1).channelCombo, 6);
    choose (mappingRow (0).controllerCombo, 11);

    // Clearing a selection still notifies the handlers. One that used index -1 unchecked would
    // store a wrong value, such as channel 0 for the riff, where index 6 had stored 7.
    for (auto* box : { &panel->channelCombo, &panel->outputCombo, &outputRow (1).deviceCombo,
                       &outputRow (1).channelCombo, &mappingRow (0).controllerCombo })
        box->setSelectedId (0, juce::sendNotificationSync);     // index -1

    drainMessages();
    EXPECT_EQ (midi().getMidiInputChannel(), 3);
    EXPECT_EQ (midi().getPluginOutputRiff(), 2);
    EXPECT_EQ (midi().getOutputDeviceIdentifier (1), "id-a");
    EXPECT_EQ (midi().getOutputChannel (1), 7);
    EXPECT_EQ (map().getCCForCommandId (commandOfRow (0)), 10);
}

TEST_F (SettingsPanel, TheChannelComboFollowsAStateLoadAndStoresTheSameValueAgain)
{
    showPanel();
    midi().setMidiInputChannel (16);
    // Called by hand, because the setter above does not notify the panel. The refresh selects
    // "16", and the manager must still hold 16 afterwards.
    panel->midiInputsUpdated();
    drainMessages();

    EXPECT_EQ (panel->channelCombo.getText(), "16");
    EXPECT_EQ (midi().getMidiInputChannel(), 16);
}

//==============================================================================
TEST_F (SettingsPanel, TheStandaloneProgramListsItsMidiInputsInATabAndSwitchesThemByClick)
{
    ScopedStandaloneProgram standalone;
    h->devices.addInput ("Keys", "in-keys");
    h->devices.addInput ("Pads", "in-pads");
    midi().refreshDeviceLists();
    showPanel();

    FakeMidiInputs inputs;
    // The holder is what makes the panel build its tabs; without one they stay null, as the layout
    // test checks.
    panel->setStandaloneHolder (inputs);

    ASSERT_NE (panel->tabs, nullptr);
    EXPECT_EQ (panel->tabs->getTabNames(), juce::StringArray ({ "MIDI CC Inputs", "MIDI Outputs" }));
    EXPECT_EQ (panel->tabs->getCurrentTabIndex(), 1);
    EXPECT_EQ (panel->outputCombo.getParentComponent(), nullptr);
    EXPECT_FALSE (panel->outputsHeading.isShowing());
    // The tabs start at 135, where the output label stands in the plug-in, and end at 278. The
    // mappings heading follows 6 pixels lower, at 284 instead of 364.
    EXPECT_EQ (panel->tabs->getBounds(), juce::Rectangle<int> (40, 135, 322, 143));
    EXPECT_EQ (panel->mappingsHeading.getBounds().getY(), 284);

    // The outputs tab works as in the plug-in.
    choose (outputRow (0).deviceCombo, 2);
    EXPECT_EQ (midi().getOutputDeviceIdentifier (0), "id-b");

    panel->tabs->setCurrentTabIndex (0);
    auto& list = *panel->inputsList;
    EXPECT_EQ (list.getModel()->getNumRows(), 2);

    // The row's position is relative to the list, which sits inside a tab, so it is converted to
    // the panel's coordinates for the click.
    const auto secondRow = panel->getLocalArea (&list, list.getRowPosition (1, true)).getCentre().toFloat();
    MouseGesture (*panel).click (secondRow);
    EXPECT_EQ (inputs.enabled, std::set<juce::String> ({ "in-pads" }));

    // A second click on the same row switches the input off again, which leaves the set empty.
    MouseGesture (*panel).click (secondRow);
    EXPECT_TRUE (inputs.enabled.empty());
}
