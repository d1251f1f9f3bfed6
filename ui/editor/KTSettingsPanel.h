#pragma once

#include "KTManager.h"
#include "KTMidiInputSwitches.h"
#include "KTPanelCloseButton.h"
#include "KTComboLAF.h"
#include "KTMidiMappingComboLAF.h"
#include "KTHeaderButtonLAF.h"
#include "KTMidiDevicesTabsLAF.h"
#include "KTPanelButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The MIDI settings side panel: the controller input channel, the riffs that feed the
    plug-in's own MIDI output, each riff's external output device and channel, and the
    controller of every MIDI-learnable command with "Clear".

    Every control shows the MIDI manager's or the learn map's current value and follows
    their notifications; refreshing never writes back. A choice goes to the model
    through its setters; a combo box with nothing chosen writes nothing. The standalone
    program shows a tab with its MIDI input devices in place of the plug-in output row. */
class KTSettingsPanel : public juce::Component,
                        public juce::ComboBox::Listener,
                        public KTMidiManager::Listener,
                        public KTMidiMapping::Listener
{
public:
    using CloseButton = KTPanelCloseButton;

    class MidiInputsListModel : public juce::ListBoxModel
    {
    public:
        MidiInputsListModel (KTSettingsPanel& panel, KTMidiManager& midiManager);
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    private:
        KTSettingsPanel* panel;
        KTMidiManager* midiManager;
    };

    class MidiOutputsListModel : public juce::ListBoxModel
    {
    public:
        explicit MidiOutputsListModel (KTSettingsPanel& panel) : panel (&panel) {}
        int getNumRows() override      { return KTGlobal::numRiffs; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    private:
        KTSettingsPanel* panel;
    };

    /** One riff's row: "R n", its device and its channel. */
    class MidiOutputsListItem : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override {}
        void resized() override;

        juce::Label label;
        juce::ComboBox deviceCombo, channelCombo;

        /** The identifier behind each device item, in item order after "-": a choice is
            made by identifier, as the device list may change while the menu is open. */
        juce::StringArray deviceIdentifiers;
    };

    class MidiMappingsListModel : public juce::ListBoxModel
    {
    public:
        explicit MidiMappingsListModel (KTSettingsPanel& panel) : panel (&panel) {}
        int getNumRows() override      { return KTGlobal::numMidiCommands; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    private:
        KTSettingsPanel* panel;
    };

    /** One command's row: its name and its controller. */
    class MidiMappingsListItem : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override {}
        void resized() override;

        juce::Label label;
        juce::ComboBox controllerCombo;
    };

    explicit KTSettingsPanel (KTManager& manager);
    ~KTSettingsPanel() override;

    /** Standalone program: the holder's MIDI input switches, which the inputs tab shows
        and switches (KTStandaloneHolder::getMidiInputSwitches). */
    void setStandaloneHolder (KTMidiInputSwitches& deviceInputs);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void midiInputsUpdated() override;
    void midiOutputsUpdated() override;
    void midiConnectionsUpdated() override;
    void midiMappingUpdated (uint8_t commandId) override;
    void midiMapUpdated() override;
    void comboBoxChanged (juce::ComboBox* box) override;

private:
    KTComboLAF comboLookAndFeel;
    KTMidiMappingComboLAF rowComboLookAndFeel;
    KTHeaderButtonLAF closeLookAndFeel;
    KTMidiDevicesTabsLAF tabLookAndFeel;
    KTPanelButtonLAF clearLookAndFeel;

    const bool standalone;
    std::unique_ptr<MidiInputsListModel> inputsModel;
    MidiOutputsListModel outputsModel { *this };
    MidiMappingsListModel mappingsModel { *this };
    KTManager& manager;
    KTMidiManager& midiManager;
    KTMidiMapping& map;
    KTMidiInputSwitches* inputSwitch = nullptr;

public:
    CloseButton closeButton;
    juce::Label title { {}, "Settings" };
    juce::Label outputLabel { {}, "Plugin MIDI Output" };
    juce::ComboBox outputCombo;
    juce::Label channelLabel { {}, "MIDI CC Channel" };
    juce::ComboBox channelCombo;
    juce::Label outputsHeading { {}, "External MIDI Outputs" };
    std::unique_ptr<juce::TabbedComponent> tabs;
    std::unique_ptr<juce::ListBox> inputsList;
    juce::ListBox outputsList { "midiOutputs", &outputsModel };
    juce::Label mappingsHeading { {}, "MIDI CC Mappings" };
    juce::ListBox mappingsList { "midiMappings", &mappingsModel };
    juce::TextButton clearButton { "Clear" };

private:
    void buildStandaloneTabs();
    void chooseOutputDevice (juce::ComboBox& box, int riff, int index);
    void chooseController (int commandId, int index);
    void refreshOutputsRow (MidiOutputsListItem& item, int riff);
    void refreshMappingsRow (MidiMappingsListItem& item, int row);
    static void setRowHeightToQuarter (juce::ListBox& list);

    JUCE_DECLARE_NON_COPYABLE (KTSettingsPanel)
};
