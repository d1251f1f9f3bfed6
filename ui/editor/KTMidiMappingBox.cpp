/*
 * Draws a translucent box for one MIDI command, labelled with its assigned controller, and removes
 * that assignment on a long press, a double click or the small remove button. All three go through
 * removeAssignment(), which changes the shared mapping. What is drawn comes from controller, a
 * copy that refreshController() takes from the mapping, so a change there shows only after that
 * call. Sizes follow the parent layer's height.
 */
#include "KTMidiMappingBox.h"

#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"
#include "KTManager.h"
#include "KTMidiMapping.h"

KTMidiMappingBox::KTMidiMappingBox (uint8_t id, std::shared_ptr<juce::Component> control, KTMidiMapping& m)
    : juce::Button (juce::String()), commandId (id), target (std::move (control)), mapping (m)
{
    // Clicks fire on the press, before mouseDown() starts the long-press timer.
    setTriggeredOnMouseDown (true);

    if (const auto* command = KTGlobal::findMidiCommand (commandId))
        setTooltip (command->name);

    auto& images = KTImages::images();
    removeButton.setImages (images.removeMapping.get(), nullptr, images.closeDown.get());
    removeButton.onClick = [this] { removeAssignment(); };
    addChildComponent (removeButton);

    refreshController();
}

KTMidiMappingBox::~KTMidiMappingBox()
{
    stopTimer();
}

void KTMidiMappingBox::refreshController()
{
    controller = mapping.getCCForCommandId (commandId);
    removeButton.setVisible (controller != KTGlobal::noCommand);
    repaint();
}

void KTMidiMappingBox::removeAssignment()
{
    // A timer repeats until stopped; without this a held press would come back here after every
    // longPressMs.
    stopTimer();

    if (controller == KTGlobal::noCommand)
        return;

    {
        // The audio thread reads and learns the map under the callback lock.
        const juce::ScopedLock sl (mapping.getManager().getCallbackLock());
        mapping.removeMappingForCommandId (commandId);
    }

    // Only the box being learned ends learning; another box's target stays.
    if (mapping.getLearnCommandId() == commandId)
    {
        mapping.setLearnCommandId (KTGlobal::noCommand);
        setToggleState (false, juce::dontSendNotification);
    }
}

void KTMidiMappingBox::timerCallback()
{
    removeAssignment();
}

//==============================================================================
void KTMidiMappingBox::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    startTimer (longPressMs);
}

void KTMidiMappingBox::mouseUp (const juce::MouseEvent& e)
{
    // Releasing before longPressMs cancels the removal.
    stopTimer();
    juce::Button::mouseUp (e);
}

void KTMidiMappingBox::mouseDoubleClick (const juce::MouseEvent&)
{
    removeAssignment();
}

float KTMidiMappingBox::layerHeight() const noexcept
{
    // The box's own height stands in while it has no parent.
    const auto* layer = getParentComponent();
    return (float) (layer != nullptr ? layer->getHeight() : getHeight());
}

void KTMidiMappingBox::resized()
{
    // With a layer 600 high, unit is 12 and c is 1; in a box 50 by 20 the remove button lands at x
    // 39, y 1, and is 10 by 10, one pixel in from the top right corner. The clamps prevent a
    // negative size in a tiny box.
    unit = layerHeight() * 0.02f;
    const auto c = (int) (0.1f * unit);
    const auto s = juce::jmin ((int) unit, getWidth());
    removeButton.setBounds (getWidth() + c - s, c, juce::jmax (0, s - 2 * c),
                            juce::jmax (0, juce::jmin ((int) unit, getHeight()) - 2 * c));
}

void KTMidiMappingBox::parentSizeChanged()
{
    // The label and the remove button are sized by the layer, also when the layer's new
    // layout leaves this box's own size as it was.
    resized();
    repaint();
}

void KTMidiMappingBox::paintButton (juce::Graphics& g, bool, bool)
{
    const auto W = getWidth();
    const auto H = getHeight();

    g.setColour (KTColours::greenActive.withAlpha ((juce::uint8) 0x33));
    g.fillAll();

    if (controller != KTGlobal::noCommand)
    {
        // For a unit of 12 the label is 24 by 13, centred on the bottom edge.
        const auto labelWidth = (int) (2.0f * unit);
        const auto labelHeight = juce::jmin ((int) (1.1f * unit), H);
        g.setColour (KTColours::panelBackground.withAlpha ((juce::uint8) 0xB2));
        g.fillRect ((W - labelWidth) / 2, H - labelHeight, labelWidth, labelHeight);

        g.setColour (KTColours::transportStop);
        g.setFont (KTFonts::extrabold (unit, 0.1f));
        g.drawText (juce::String (controller), juce::Rectangle<float> (0.0f, 0.0f, (float) W, (float) H - 0.05f * unit),
                    juce::Justification::centredBottom, false);
    }

    const auto thickness = (float) (int) (layerHeight() * 0.002f);
    g.setColour (getToggleState() ? KTColours::transportStop : KTColours::controlInactive.withAlpha ((juce::uint8) 0xB2));
    g.drawRect (getLocalBounds().toFloat(), thickness);
}
