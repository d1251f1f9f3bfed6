/*
 * Shows the MIDI settings and passes the user's choices on: the input channel, the outputs of the
 * riffs and the controller that runs each command. Choices in the combo boxes arrive in
 * comboBoxChanged, which hands them to the MIDI manager or to the controller map. Changes come
 * back through the listener callbacks, which make the lists ask their models to refresh the row
 * components. These refreshes select items without notification, so showing a value does not store
 * it again. The standalone program has tabs with an input and an output list; otherwise one output
 * choice and the output list stand directly on the panel.
 */
#include "KTSettingsPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"

namespace
{
    // A row's combo box carries one of these and a number as its component ID: "OD2" is the device
    // box of riff index 2, shown as "R 3". trailingNumber skips exactly two characters, so a new
    // prefix must have two as well.
    const juce::String deviceIdPrefix { "OD" }, channelIdPrefix { "OC" }, mappingIdPrefix { "MM" };

    const juce::Colour inputDotColour { 0xff0068ff };
    const juce::Colour inputNameColour { 0xffeeeeee };

    constexpr int noItemChosen = -1;

    int px (int size, float p)      { return KTDrawing::pixels (size, p); }

    /** The number after a component ID's two-letter prefix. */
    int trailingNumber (const juce::String& componentId)
    {
        // Text without digits gives 0, which is also a valid riff index, so comboBoxChanged checks
        // the prefix before it uses the number.
        return componentId.substring (2).getIntValue();
    }

    void styleLabel (juce::Label& label, juce::Justification justification)
    {
        label.setColour (juce::Label::textColourId, KTColours::whiteText);
        label.setJustificationType (justification);
    }

    void styleList (juce::ListBox& list, juce::Colour thumb)
    {
        list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, thumb);
    }

    /** Deletes a row component that no row needs, after it stops reporting to the panel. */
    template <typename Item>
    void deleteRow (juce::Component* existing, juce::ComboBox::Listener* panel, std::initializer_list<juce::ComboBox Item::*> combos)
    {
        // existing may be null or of another type: the cast then gives null, no listener is
        // removed, and deleting null does nothing.
        if (auto* item = dynamic_cast<Item*> (existing))
            for (auto combo : combos)
                (item->*combo).removeListener (panel);

        delete existing;
    }
}

//==============================================================================
KTSettingsPanel::MidiInputsListModel::MidiInputsListModel (KTSettingsPanel& p, KTMidiManager& m)
    : panel (&p), midiManager (&m)
{
}

int KTSettingsPanel::MidiInputsListModel::getNumRows()
{
    return midiManager->getInputs().size();
}

void KTSettingsPanel::MidiInputsListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto inputs = midiManager->getInputs();

    // The devices are read afresh here, so a row the list still knows may already be past the end.
    if (! juce::isPositiveAndBelow (row, inputs.size()))
        return;

    const auto& device = inputs.getReference (row);
    const auto h = (float) height;

    // Sizes follow the row height: in a row 20 pixels high, the dot of an enabled input is 6
    // pixels wide at x 13, y 7, and the name starts at x 30.
    if (panel->inputSwitch != nullptr && panel->inputSwitch->isEnabled (device.identifier))
    {
        g.setColour (inputDotColour);
        g.fillEllipse (0.65f * h, 0.35f * h, 0.3f * h, 0.3f * h);
    }

    const auto x = (int) (1.5f * h);
    KTDrawing::drawPlain (g, device.name, { x, 0, juce::jmax (0, width - x), height },
                          KTFonts::extrabold (0.5f * h, 0.1f), inputNameColour, juce::Justification::centredLeft);
}

void KTSettingsPanel::MidiInputsListModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // This is a copy of the device list, so the identifier referred to below stays valid even if
    // switching the input changes the manager's devices.
    const auto inputs = midiManager->getInputs();

    if (panel->inputSwitch == nullptr || ! juce::isPositiveAndBelow (row, inputs.size()))
        return;

    const auto& identifier = inputs.getReference (row).identifier;
    panel->inputSwitch->setEnabled (identifier, ! panel->inputSwitch->isEnabled (identifier));

    if (panel->inputsList != nullptr)
        panel->inputsList->repaintRow (row);
}

//==============================================================================
juce::Component* KTSettingsPanel::MidiOutputsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list may ask for rows beyond the last riff. Ownership of existing comes with the call:
    // it must be returned or deleted, and a null result leaves the row without a component.
    if (! juce::isPositiveAndBelow (row, KTGlobal::numRiffs))
    {
        deleteRow<MidiOutputsListItem> (existing, panel, { &MidiOutputsListItem::deviceCombo, &MidiOutputsListItem::channelCombo });
        return nullptr;
    }

    auto* item = dynamic_cast<MidiOutputsListItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new MidiOutputsListItem();
        // Clicks on the row's own area go through to the list, while the combo boxes in it still
        // get theirs.
        item->setInterceptsMouseClicks (false, true);

        item->label.setJustificationType (juce::Justification::centred);
        item->label.setColour (juce::Label::textColourId, KTColours::whiteText);
        item->addAndMakeVisible (item->label);

        item->deviceCombo.setLookAndFeel (&panel->rowComboLookAndFeel);
        item->addAndMakeVisible (item->deviceCombo);

        // The item ID is the channel number itself, so refreshOutputsRow can select a stored
        // channel by ID without converting it.
        for (int channel = 1; channel <= 16; ++channel)
            item->channelCombo.addItem ("Ch. " + juce::String (channel), channel);

        item->channelCombo.setLookAndFeel (&panel->rowComboLookAndFeel);
        item->channelCombo.setSelectedId (1, juce::dontSendNotification);
        item->addAndMakeVisible (item->channelCombo);

        item->deviceCombo.addListener (panel);
        item->channelCombo.addListener (panel);
    }

    // Done for reused components too, because the list may hand over one that showed another riff
    // before.
    panel->refreshOutputsRow (*item, row);
    return item;
}

// Makes the item show the given riff. The component IDs are set anew each time, since they alone
// tell comboBoxChanged which riff a choice belongs to. The device menu is refilled from the
// current outputs, and everything is set without notification, so that a refresh is not taken for
// a choice of the user.
void KTSettingsPanel::refreshOutputsRow (MidiOutputsListItem& item, int riff)
{
    item.label.setText ("R " + juce::String (riff + 1), juce::dontSendNotification);
    item.deviceCombo.setComponentID (deviceIdPrefix + juce::String (riff));
    item.channelCombo.setComponentID (channelIdPrefix + juce::String (riff));

    const auto outputs = midiManager.getOutputs();
    const auto connectedName = midiManager.getOutputDeviceName (riff);
    const auto connectedIdentifier = midiManager.getOutputDeviceIdentifier (riff);

    item.deviceCombo.clear (juce::dontSendNotification);
    // The identifiers must stay in step with the menu: item index n belongs to deviceIdentifiers[n
    // - 1], as "-" takes index 0. chooseOutputDevice relies on this.
    item.deviceIdentifiers.clearQuick();
    item.deviceCombo.addItem ("-", 1);

    // Stays at "-" when the connected device is not among the current outputs. JUCE reserves item
    // ID 0 for no selection, so "-" has 1 and the device at position k has k + 2.
    auto chosenId = 1;

    for (int k = 0; k < outputs.size(); ++k)
    {
        const auto& device = outputs.getReference (k);
        item.deviceCombo.addItem (device.name, k + 2);
        item.deviceIdentifiers.add (device.identifier);

        // Among equal entries the last one stays chosen.
        if (device.name == connectedName && device.identifier == connectedIdentifier)
            chosenId = k + 2;
    }

    item.deviceCombo.setSelectedId (chosenId, juce::dontSendNotification);

    // A stored channel outside 1..16 names no item: nothing is shown as chosen.
    item.channelCombo.setSelectedId (midiManager.getOutputChannel (riff), juce::dontSendNotification);
}

void KTSettingsPanel::MidiOutputsListItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = px (w, 3.0f);
    const auto inner = juce::jmax (0, w - 2 * c);
    // The extra 6 percent sets the controls below the middle: in a row 50 pixels high they reach
    // from 13 to 43.
    const auto y = px (h, 20.0f) + px (h, 6.0f);
    const auto height = juce::jmax (0, h - 2 * px (h, 20.0f));

    // The channel box gets its width first, then the label, and the device box what is left. At a
    // width of 100 the label covers 3 to 13, the device box 16 to 77 and the channel box 80 to 97.
    const auto channelWidth = juce::jmin (px (w, 17.0f), inner);
    channelCombo.setBounds (c + inner - channelWidth, y, channelWidth, height);

    const auto labelWidth = juce::jmax (0, juce::jmin (px (w, 10.0f), inner - channelWidth));
    label.setBounds (c, y, labelWidth, height);
    label.setFont (KTFonts::extrabold (KTDrawing::percent (label.getHeight(), 85.0f), 0.1f));

    deviceCombo.setBounds (c + labelWidth + px (w, 3.0f), y,
                           juce::jmax (0, inner - channelWidth - labelWidth - 2 * px (w, 3.0f)), height);
}

//==============================================================================
juce::Component* KTSettingsPanel::MidiMappingsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (row, KTGlobal::numMidiCommands))
    {
        deleteRow<MidiMappingsListItem> (existing, panel, { &MidiMappingsListItem::controllerCombo });
        return nullptr;
    }

    auto* item = dynamic_cast<MidiMappingsListItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new MidiMappingsListItem();
        item->setInterceptsMouseClicks (false, true);

        // Without this the label would take the clicks on the command's name, as the row lets its
        // children receive them.
        item->label.setInterceptsMouseClicks (false, false);
        item->label.setColour (juce::Label::textColourId, KTColours::whiteText);
        item->addAndMakeVisible (item->label);

        item->controllerCombo.addItem ("-", 1);

        // Controller n has ID n + 2 and so item index n + 1: CC7 stands at index 8.
        // refreshMappingsRow and chooseController both count on this shift.
        for (int controller = 0; controller < KTMidiMapping::numControllers; ++controller)
            item->controllerCombo.addItem ("CC" + juce::String (controller), controller + 2);

        item->controllerCombo.setLookAndFeel (&panel->rowComboLookAndFeel);
        item->controllerCombo.setSelectedId (1, juce::dontSendNotification);
        item->controllerCombo.addListener (panel);
        item->addAndMakeVisible (item->controllerCombo);
    }

    panel->refreshMappingsRow (*item, row);
    return item;
}

// Shows the command at this place in KTGlobal::midiCommands and its controller. The row must be in
// range, which refreshComponentForRow checks first. The component ID holds the command's ID, not
// the row, because the map is keyed by command ID.
void KTSettingsPanel::refreshMappingsRow (MidiMappingsListItem& item, int row)
{
    const auto& command = KTGlobal::midiCommands[(size_t) row];
    const auto controller = map.getCCForCommandId ((uint8_t) command.id);

    item.controllerCombo.setComponentID (mappingIdPrefix + juce::String (command.id));
    item.label.setText (command.name, juce::dontSendNotification);
    // A value of numControllers or more means no controller and selects "-" at index 0.
    item.controllerCombo.setSelectedItemIndex (controller < KTMidiMapping::numControllers ? controller + 1 : 0,
                                               juce::dontSendNotification);
}

void KTSettingsPanel::MidiMappingsListItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto c = px (w, 3.0f);
    const auto inner = juce::jmax (0, w - 2 * c);
    const auto e = px (h, 25.0f);
    const auto height = juce::jmax (0, h - 2 * e);

    const auto comboWidth = juce::jmin (px (w, 17.0f), inner);
    controllerCombo.setBounds (c + inner - comboWidth, e, comboWidth, height);

    // The label starts one gap further in than the margin and gives up another 10 percent of the
    // width: at 100 pixels it covers 6 to 67, and the combo box starts at 80.
    const auto labelWidth = juce::jmax (0, juce::jmax (0, inner - comboWidth - 2 * px (w, 3.0f)) - px (w, 10.0f));
    label.setBounds (c + px (w, 3.0f), e, labelWidth, height);
    label.setFont (KTFonts::extrabold (KTDrawing::percent (label.getHeight(), 85.0f), 0.1f));
}

//==============================================================================
KTSettingsPanel::KTSettingsPanel (KTManager& m)
    : standalone (KTGlobal::runsAsStandaloneProgram()),
      manager (m),
      midiManager (m.getMidiManager()),
      map (m.getMidiManager().getMapping())
{
    comboLookAndFeel.setColour (juce::ComboBox::backgroundColourId, KTColours::panelControl);

    styleLabel (title, juce::Justification::centred);
    addAndMakeVisible (title);

    styleLabel (channelLabel, juce::Justification::centredLeft);
    addAndMakeVisible (channelLabel);

    channelCombo.setLookAndFeel (&comboLookAndFeel);
    channelCombo.addListener (this);
    // With "OMNI" first, the item index equals the stored value: 0 is OMNI and 10 is channel 10.
    // It can be selected and stored without conversion, so no item may be put before it.
    channelCombo.addItem ("OMNI", 1);

    for (int channel = 1; channel <= 16; ++channel)
        channelCombo.addItem (juce::String (channel), channel + 1);

    channelCombo.setSelectedItemIndex (midiManager.getMidiInputChannel(), juce::dontSendNotification);
    addAndMakeVisible (channelCombo);

    styleList (outputsList, KTColours::panelBackground);

    if (standalone)
    {
        buildStandaloneTabs();
    }
    else
    {
        styleLabel (outputLabel, juce::Justification::centredLeft);
        addAndMakeVisible (outputLabel);

        for (int riff = 0; riff < KTGlobal::numRiffs; ++riff)
            outputCombo.addItem ("Riff " + juce::String (riff + 1), riff + 1);

        // The selection goes by ID, but comboBoxChanged stores the item index. For "All", which
        // comes after numRiffs items, the two agree only while allRiffs equals numRiffs.
        outputCombo.addItem ("All", KTMidiManager::allRiffs + 1);
        outputCombo.setSelectedId (midiManager.getPluginOutputRiff() + 1, juce::dontSendNotification);
        outputCombo.setLookAndFeel (&comboLookAndFeel);
        outputCombo.addListener (this);
        addAndMakeVisible (outputCombo);

        styleLabel (outputsHeading, juce::Justification::centredLeft);
        addAndMakeVisible (outputsHeading);
        addAndMakeVisible (outputsList);
    }

    styleLabel (mappingsHeading, juce::Justification::centredLeft);
    addAndMakeVisible (mappingsHeading);

    styleList (mappingsList, KTColours::controlBackground);
    addAndMakeVisible (mappingsList);

    clearButton.setLookAndFeel (&clearLookAndFeel);
    clearButton.setWantsKeyboardFocus (false);
    clearButton.onClick = [this]
    {
        // The map is cleared under the same lock that chooseController takes, so code holding that
        // lock cannot see it half cleared. The rows are refreshed by the mapping callbacks, not
        // here.
        const juce::ScopedLock sl (manager.getCallbackLock());
        map.clear();
    };
    addAndMakeVisible (clearButton);

    closeButton.setLookAndFeel (&closeLookAndFeel);
    addAndMakeVisible (closeButton);

    // Registered last, when the boxes are filled and the lists set up, because the callbacks
    // select items and update rows.
    midiManager.addListener (this);
    map.addListener (this);
}

// Creates the input list, which exists only in the standalone program, and puts it and the output
// list into tabs. The model comes first because the list keeps a pointer to it. The false given to
// addTab leaves both pages owned by the panel, so the tabs must not delete them. The outputs tab
// is in front at the start.
void KTSettingsPanel::buildStandaloneTabs()
{
    inputsModel = std::make_unique<MidiInputsListModel> (*this, midiManager);
    inputsList = std::make_unique<juce::ListBox> ("midiInputs", inputsModel.get());
    styleList (*inputsList, KTColours::panelBackground);

    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setLookAndFeel (&tabLookAndFeel);
    tabs->setColour (juce::TabbedComponent::backgroundColourId, juce::Colours::transparentBlack);
    tabs->setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
    tabs->getTabbedButtonBar().setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colours::transparentBlack);
    tabs->getTabbedButtonBar().setColour (juce::TabbedButtonBar::frontOutlineColourId, juce::Colours::transparentBlack);
    tabs->setOutline (0);
    tabs->addTab ("MIDI CC Inputs", juce::Colours::transparentBlack, inputsList.get(), false);
    tabs->addTab ("MIDI Outputs", juce::Colours::transparentBlack, &outputsList, false);
    tabs->setCurrentTabIndex (1, false);
    addAndMakeVisible (*tabs);
}

KTSettingsPanel::~KTSettingsPanel()
{
    // No change may be reported to the panel while its parts are being taken down.
    midiManager.removeListener (this);
    map.removeListener (this);

    if (tabs != nullptr)
    {
        // Takes the two lists out of the tabs before the tabs are destroyed; the lists themselves
        // live on and are handled below.
        tabs->clearTabs();
        tabs->setLookAndFeel (nullptr);
        tabs.reset();
    }

    // The rows use the panel's look-and-feels and report to it: they go first.
    for (auto* list : { inputsList.get(), &outputsList, &mappingsList })
    {
        // inputsList is null unless the panel was built for the standalone program.
        if (list != nullptr)
        {
            list->setModel (nullptr);
            list->updateContent();
        }
    }

    channelCombo.removeListener (this);
    outputCombo.removeListener (this);

    // JUCE components do not own their look-and-feel, so none may still refer to one of the
    // panel's when that is destroyed.
    for (auto* combo : { &channelCombo, &outputCombo })
        combo->setLookAndFeel (nullptr);

    clearButton.setLookAndFeel (nullptr);
    closeButton.setLookAndFeel (nullptr);
}

// Connects the switches that turn input devices on and off. Until then the input list paints no
// dots and ignores clicks. The panel keeps only a pointer, so the object must outlive its use
// here; the repaint brings up the dots.
void KTSettingsPanel::setStandaloneHolder (KTMidiInputSwitches& deviceInputs)
{
    inputSwitch = &deviceInputs;

    if (inputsList != nullptr)
        inputsList->repaint();
}

//==============================================================================
void KTSettingsPanel::midiInputsUpdated()
{
    // Notifying on purpose: the choice is stored again, unchanged.
    channelCombo.setSelectedItemIndex (midiManager.getMidiInputChannel(), juce::sendNotificationAsync);

    if (inputsList != nullptr)
        inputsList->updateContent();
}

void KTSettingsPanel::midiOutputsUpdated()
{
    // The list asks refreshComponentForRow again for its visible rows, which refills their device
    // menus.
    outputsList.updateContent();
}

void KTSettingsPanel::midiConnectionsUpdated()
{
    outputsList.updateContent();
}

void KTSettingsPanel::midiMappingUpdated (uint8_t)
{
    // Whichever command changed, the visible rows are all refreshed.
    mappingsList.updateContent();
}

void KTSettingsPanel::midiMapUpdated()
{
    mappingsList.updateContent();
}

//==============================================================================
void KTSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    // A box with nothing chosen must not be read as a channel, riff or controller.
    const auto index = box->getSelectedItemIndex();

    if (index == noItemChosen)
        return;

    if (box == &channelCombo)
    {
        // The index is the channel itself, with 0 for OMNI.
        midiManager.setMidiInputChannel ((uint8_t) index);
        return;
    }

    if (box == &outputCombo)
    {
        midiManager.setPluginMidiOutputRiff ((uint8_t) index);
        return;
    }

    // Row boxes are told apart by their component ID rather than by address, since the lists
    // create, reuse and delete them.
    const auto id = box->getComponentID();
    const auto number = trailingNumber (id);

    // The number is a command ID for a mapping and a riff index otherwise. The two choose methods
    // check it themselves; for the channel it is checked here. "Ch. 10" in box "OC2" has index 9,
    // so riff index 2 gets channel 10.
    if (id.startsWith (mappingIdPrefix))
        chooseController (number, index);
    else if (id.startsWith (deviceIdPrefix))
        chooseOutputDevice (*box, number, index);
    else if (id.startsWith (channelIdPrefix) && juce::isPositiveAndBelow (number, KTGlobal::numRiffs))
        midiManager.setOutputConnectionChannel ((uint8_t) number, (uint8_t) (index + 1));
}

// Stores the controller picked for a command: index 8 is CC7, index 0 is "-". An ID that names no
// command changes nothing. The map is changed under the manager's callback lock, as by the clear
// button.
void KTSettingsPanel::chooseController (int commandId, int index)
{
    if (KTGlobal::findMidiCommand (commandId) == nullptr)
        return;

    const juce::ScopedLock sl (manager.getCallbackLock());

    // "-" takes the controller away: no controller message runs the command any more.
    if (index == 0)
        map.removeMappingForCommandId ((uint8_t) commandId);
    else
        map.setCCForCommandId ((uint8_t) commandId, (uint8_t) (index - 1));
}

// Connects a riff to the device picked in its row. The outputs may have changed since the menu was
// filled, so the index is not used as a device number but turned into an identifier and looked up
// again. With A and B in the menu and A unplugged since, picking B gives index 2, yet B is now
// first and device number 1 is passed on.
void KTSettingsPanel::chooseOutputDevice (juce::ComboBox& box, int riff, int index)
{
    auto* item = dynamic_cast<MidiOutputsListItem*> (box.getParentComponent());

    if (item == nullptr || ! juce::isPositiveAndBelow (riff, KTGlobal::numRiffs))
        return;

    if (index == 0)
    {
        // Device numbers count from 1 here, so 0 takes the connection away.
        midiManager.setOutputConnectionDevice ((uint8_t) riff, 0);
        return;
    }

    // The device the menu showed, found by its identifier in today's list.
    const auto identifier = item->deviceIdentifiers[index - 1];
    const auto outputs = midiManager.getOutputs();

    for (int k = 0; k < outputs.size(); ++k)
    {
        // An index beyond the stored identifiers yields an empty string, which must not match a
        // device.
        if (identifier.isNotEmpty() && outputs.getReference (k).identifier == identifier)
        {
            midiManager.setOutputConnectionDevice ((uint8_t) riff, (uint8_t) juce::jmin (k + 1, 255));
            return;
        }
    }

    // Gone since the menu was filled: the row shows the connection as it is.
    outputsList.updateContent();
}

//==============================================================================
void KTSettingsPanel::setRowHeightToQuarter (juce::ListBox& list)
{
    // Four rows fill the list: at a height of 80 each gets 20. The list must have its final bounds
    // before this is called.
    list.setRowHeight (juce::jmax (1, px (list.getHeight(), 25.0f)));
    list.updateContent();
}

// Lays the panel out from top to bottom in percentages of its size. At 300 by 600 the header is 60
// high, the content is 240 wide from x 30, and y starts at 54, slightly inside the header. The
// order of the take calls is the order on the screen.
void KTSettingsPanel::resized()
{
    const auto W = getWidth(), H = getHeight();

    const auto d = juce::jmin (px (H, 10.0f), H);
    title.setBounds (0, 0, W, d);
    title.setFont (KTFonts::extrabold (KTDrawing::percent (d, 27.0f), 0.1f));

    const auto m = px (d, 30.0f);
    const auto side = juce::jmax (0, d - 2 * m);
    const auto closeWidth = juce::jmin (side, juce::jmax (0, W - 2 * px (W, 3.0f)));
    closeButton.setBounds (W - px (W, 3.0f) - closeWidth, m, closeWidth, side);

    const auto x = px (W, 10.0f);
    const auto width = juce::jmax (0, W - 2 * x);
    auto y = d - px (H, 1.0f);

    // Each child takes its height, but never more than what is still free.
    const auto take = [&] (int height)
    {
        const auto h = juce::jlimit (0, juce::jmax (0, H - y), height);
        const juce::Rectangle<int> r (x, y, width, h);
        y += h;
        return r;
    };

    const auto labelFont = KTFonts::extrabold (KTDrawing::percent (H, 2.0f), 0.1f);

    channelLabel.setBounds (take (px (H, 4.5f)));
    channelCombo.setBounds (take (px (H, 4.5f)));
    // A result that is not used leaves a gap: y still moves on.
    take (px (H, 2.0f));

    if (standalone)
    {
        tabs->setBounds (take (px (H, 21.0f)));
        const auto depth = px (H, 4.5f);

        if (tabs->getTabBarDepth() != depth)
            tabs->setTabBarDepth (depth);

        // The tabs size this list, so their bounds and bar depth have to be set before its height
        // is read.
        setRowHeightToQuarter (*inputsList);
    }
    else
    {
        outputLabel.setBounds (take (px (H, 4.5f)));
        outputCombo.setBounds (take (px (H, 4.5f)));
        take (px (H, 1.0f));
        outputsHeading.setBounds (take (px (H, 5.0f)));
        outputsList.setBounds (take (px (H, 18.0f)));
    }

    // Needed in both modes, after the tabs or the lines above have given the list its height.
    setRowHeightToQuarter (outputsList);

    take (px (H, 1.0f));
    const auto heading = take (px (H, 5.0f));
    mappingsHeading.setBounds (heading);

    const auto bottomMargin = px (H, 2.0f);
    // The mappings get all that is left above the bottom margin. At a height of 600 the standalone
    // list runs from 282 to 588.
    mappingsList.setBounds (take (juce::jmax (0, H - y - bottomMargin)));
    mappingsList.setRowHeight (juce::jmax (1, px (H, 5.0f)));

    const auto clearWidth = juce::jmin (px (W, 16.0f), heading.getWidth());
    // The button lies over the right end of the heading and gets the clicks there because it was
    // added to the panel later.
    clearButton.setBounds (heading.getRight() - clearWidth, heading.getY(), clearWidth,
                           juce::jmax (0, heading.getHeight() - 2 * px (H, 0.5f)));

    for (auto* label : { &channelLabel, &outputLabel, &outputsHeading, &mappingsHeading })
        label->setFont (labelFont);
}

// Paints the panel and the boxes behind the lists, whose own backgrounds are transparent.
void KTSettingsPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto corner = KTDrawing::percent (W, 1.0f);

    KTDrawing::fillRounded (g, getLocalBounds().toFloat(), KTDrawing::percent (W, 2.0f), KTColours::editorBackground);

    g.setColour (KTColours::controlBackground);

    // In the tabs the output list's bounds are relative to the tabs and must be converted;
    // otherwise it is a direct child and they fit as they are.
    if (standalone)
    {
        // The front tab joins the list's top-left corner, which is therefore square.
        const auto area = getLocalArea (tabs.get(), outputsList.getBounds()).toFloat();
        juce::Path background;
        background.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                        corner, corner, false, true, true, true);
        g.fillPath (background);
    }
    else
    {
        g.fillRoundedRectangle (outputsList.getBounds().toFloat(), corner);
    }

    g.fillRoundedRectangle (mappingsList.getBounds().toFloat(), corner);

    // Drawn in the colour of the fill, the 2 pixel line makes the box one pixel larger on each
    // side.
    if (! standalone)
        g.drawRoundedRectangle (outputsList.getBounds().toFloat(), corner, 2.0f);

    g.drawRoundedRectangle (mappingsList.getBounds().toFloat(), corner, 2.0f);
}
