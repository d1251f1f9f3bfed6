#include "KTFastPresetsPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTMidiMappingPanel.h"

namespace
{
    const juce::String slotIdPrefix { "FP" };
    constexpr int firstSlotCommand = 100;      // commands 100..115 load the 16 slots

    juce::String slotText (const juce::String& presetName, int slot)
    {
        return presetName.isEmpty() ? KTPresetButton::freeSlotText : juce::String (slot + 1);
    }
}

KTFastPresetsPanel::KTFastPresetsPanel (KTManager& m)
    : manager (m), shownSlot (m.getLoadedFastPreset())
{
    for (int slot = 0; slot < KTGlobal::numFastPresets; ++slot)
    {
        auto button = std::make_shared<KTPresetButton> (manager.getPlayhead());
        button->setComponentID (slotIdPrefix + juce::String (slot));
        button->addMouseListener (this, false);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
        slotButtons[(size_t) slot] = button;

        // Learnable, but the overlay shows their boxes only while the strip is shown.
        KTMidiMappingPanel::addMappingBox ((uint8_t) (firstSlotCommand + slot), button, false);
    }

    showSlotTexts();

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
    pendingSlot = (uint8_t) slot;

    // The press is about what the button shows, not about what the slot holds by now.
    pressedPreset = shownNames[(size_t) slot];

    if (pressedPreset.isEmpty())
    {
        // "+" saves at once, into a slot that is still free.
        saveIntoSlot (pendingSlot, {});
        return;
    }

    if (! stillHolds (pendingSlot, pressedPreset))
    {
        pressedPreset.clear();
        showSlotTexts();
        tellNothingLoaded (pendingSlot);
        return;
    }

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
    longPress = true;

    // Saved over only while the slot still names what the button showed at the press.
    // The flash says the slot was saved over.
    if (saveIntoSlot (pendingSlot, pressedPreset))
        button.flash();
}

bool KTFastPresetsPanel::saveIntoSlot (uint8_t slot, const juce::String& shownName)
{
    const auto result = manager.saveFastPreset (slot, shownName);

    // Saved or not, the strip shows what the slots hold now.
    showSlotTexts();

    if (result.failed())
        tellAt (slot, result.getErrorMessage());
    else
        tellSucceeded();

    return result.wasOk();
}

bool KTFastPresetsPanel::stillHolds (uint8_t slot, const juce::String& shownName) const
{
    return manager.getFastPresetName (slot) == shownName;
}

void KTFastPresetsPanel::tellNothingLoaded (uint8_t slot)
{
    tellAt (slot, "Fast preset " + juce::String (slot + 1) + " was just changed by another copy of Zotune: nothing was loaded");
}

void KTFastPresetsPanel::tellAt (uint8_t slot, const juce::String& text)
{
    if (onNotice != nullptr)
        onNotice (*slotButtons[slot], text);
}

void KTFastPresetsPanel::tellSucceeded()
{
    if (onActionSucceeded != nullptr)
        onActionSucceeded();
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

    // A press on a free slot saved at once, and one on a slot that had changed loaded
    // nothing: the button's own click must not leave it on.
    if (preset.isEmpty() || slot != pendingSlot)
    {
        endPressThatDidNothing ((uint8_t) slot);
        return;
    }

    // The release loads only what the button showed at the press.
    if (! stillHolds ((uint8_t) slot, preset))
    {
        endPressThatDidNothing ((uint8_t) slot);
        showSlotTexts();
        tellNothingLoaded ((uint8_t) slot);
        return;
    }

    manager.loadPreset (preset);
    tellSucceeded();
}

void KTFastPresetsPanel::endPressThatDidNothing (uint8_t slot)
{
    slotButtons[slot]->setToggleState (slot == shownSlot, juce::dontSendNotification);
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
        shownNames[(size_t) slot] = manager.getFastPresetName (slot);
        const auto text = slotText (shownNames[(size_t) slot], slot);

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
