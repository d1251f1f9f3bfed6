#include "KTFastPresetsPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTMidiMappingPanel.h"

namespace
{
    const juce::String slotIdPrefix { "FP" };
    constexpr int firstSlotCommand = 100;      // commands 100..115 load the 16 slots

    juce::String slotText (const KTManager& manager, int slot)
    {
        return manager.getFastPresetName (slot).isEmpty() ? KTPresetButton::freeSlotText : juce::String (slot + 1);
    }
}

KTFastPresetsPanel::KTFastPresetsPanel (KTManager& m)
    : manager (m), shownSlot (m.getLoadedFastPreset())
{
    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        auto button = std::make_shared<KTPresetButton> (manager.getPlayhead());
        button->setComponentID (slotIdPrefix + juce::String (slot));
        button->setButtonText (slotText (manager, slot));
        button->addMouseListener (this, false);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
        slotButtons[(size_t) slot] = button;

        // Learnable, but the overlay shows their boxes only while the strip is shown.
        KTMidiMappingPanel::addMappingBox ((uint8_t) (firstSlotCommand + slot), button, false);
    }

    if (shownSlot >= 0 && shownSlot < KTGlobal::numFastPresets)
        slotButtons[(size_t) shownSlot]->setToggleState (true, juce::dontSendNotification);

    manager.addListener (this);
}

KTFastPresetsPanel::~KTFastPresetsPanel()
{
    manager.removeListener (this);
    stopTimer();

    for (auto& button : slotButtons)
        button->removeMouseListener (this);
}

int KTFastPresetsPanel::slotOf (const juce::Component* c)
{
    if (c == nullptr || ! c->getComponentID().startsWith (slotIdPrefix))
        return -1;

    const auto slot = c->getComponentID().substring (slotIdPrefix.length()).getIntValue();
    return juce::isPositiveAndBelow (slot, KTGlobal::numFastPresets) ? slot : -1;
}

void KTFastPresetsPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto slot = slotOf (e.eventComponent);

    if (slot < 0)
        return;

    stopTimer();
    longPress = false;
    pressedPreset = manager.getFastPresetName (slot);

    if (pressedPreset.isEmpty())
    {
        saveIntoSlot ((uint8_t) slot);
        return;
    }

    pendingSlot = (uint8_t) slot;
    startTimer (longPressMs);
}

void KTFastPresetsPanel::timerCallback()
{
    stopTimer();

    if (pressedPreset.isEmpty())
        return;

    auto& button = *slotButtons[pendingSlot];

    // The press ends here either way: what follows is no click of the button.
    button.endPressWithoutClick();

    if (manager.getFastPresetName (pendingSlot) != pressedPreset)
    {
        pressedPreset.clear();
        return;
    }

    // The flash says the slot was saved over.
    if (saveIntoSlot (pendingSlot))
        button.flash();

    longPress = true;
}

bool KTFastPresetsPanel::saveIntoSlot (uint8_t slot)
{
    const auto result = manager.saveFastPreset (slot);

    if (result.failed() && onNotice != nullptr)
        onNotice (*slotButtons[(size_t) slot], result.getErrorMessage());

    return result.wasOk();
}

void KTFastPresetsPanel::mouseUp (const juce::MouseEvent& e)
{
    stopTimer();

    const auto slot = slotOf (e.eventComponent);

    if (slot < 0)
        return;

    const auto preset = std::exchange (pressedPreset, juce::String());

    if (std::exchange (longPress, false))
        return;

    // A press on a free slot saved at once, and a slot that changed under the press
    // loads nothing: the button's own click must not leave it on.
    if (preset.isEmpty() || slot != pendingSlot || manager.getFastPresetName (slot) != preset)
    {
        slotButtons[(size_t) slot]->setToggleState (slot == shownSlot, juce::dontSendNotification);
        return;
    }

    manager.loadPreset (preset);
}

void KTFastPresetsPanel::assignedFastPresetChanged (int, int)
{
    showSlotTexts();
}

void KTFastPresetsPanel::presetsUpdated()
{
    showSlotTexts();
}

void KTFastPresetsPanel::showSlotTexts()
{
    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        auto& button = *slotButtons[(size_t) slot];
        const auto text = slotText (manager, slot);

        if (button.getButtonText() != text)
            button.setButtonText (text);
    }
}

void KTFastPresetsPanel::loadedFastPresetChanged (int slot)
{
    showSlot (slot);
}

void KTFastPresetsPanel::showSlot (int slot)
{
    if (slot == shownSlot)
        return;

    if (juce::isPositiveAndBelow (shownSlot, KTGlobal::numFastPresets))
        slotButtons[(size_t) shownSlot]->setToggleState (false, juce::dontSendNotification);

    shownSlot = slot;

    if (juce::isPositiveAndBelow (shownSlot, KTGlobal::numFastPresets))
        slotButtons[(size_t) shownSlot]->setToggleState (true, juce::dontSendNotification);
}

void KTFastPresetsPanel::paint (juce::Graphics& g)
{
    g.fillAll (KTColours::editorBackground);
}

void KTFastPresetsPanel::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto margin = KTDrawing::percent (W, 4.0f);
    const auto cellWidth = juce::jmax (0.0f, (float) W - 2.0f * margin) / (float) KTGlobal::numFastPresets;
    const auto bandTop = KTDrawing::percent (H, 27.0f);
    const auto bandHeight = KTDrawing::percent (H, 73.0f) - bandTop;
    const auto side = juce::jmin (cellWidth, bandHeight);

    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        const juce::Rectangle<float> cell (margin + cellWidth * (float) slot, bandTop, cellWidth, bandHeight);
        slotButtons[(size_t) slot]->setBounds (juce::Rectangle<float> (side, side).withCentre (cell.getCentre()).toNearestInt());
    }
}
