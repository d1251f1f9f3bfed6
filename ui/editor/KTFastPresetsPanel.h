#pragma once

#include "KTManager.h"
#include "KTPresetButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The strip of 16 fast-preset slots. A click on a used slot loads its preset, a click
    on a free slot ("+") saves the current riffs into a new preset for it, and a press
    held for 1000 ms saves the current riffs over the slot's preset. The slot of the
    loaded preset is on and pulses with the beat.

    The panel listens to the slot buttons' mouse events. A press acts on what its slot
    showed when the user pressed it: another copy of the program may have changed the
    slot since (the editor takes that in as the user comes back to it, which may be the
    press itself), or change it before the release or the long press. A press on a slot
    that changed loads and saves nothing; the strip then shows what the slot holds and
    the user is told at the slot. */
class KTFastPresetsPanel : public juce::Component,
                           public KTManager::Listener,
                           private juce::Timer
{
public:
    explicit KTFastPresetsPanel (KTManager& manager);
    ~KTFastPresetsPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void assignedFastPresetChanged (int presetIndex, int fastSlot) override;
    void loadedFastPresetChanged (int fastSlot) override;

    /** Another instance or copy changed the presets: every slot shows what it holds. */
    void presetsUpdated() override;

    static constexpr int longPressMs = 1000;

    /** Tells the user at a slot that its save failed, with the file and the reason, or
        that the slot changed under the press (the editor's notice tip). */
    std::function<void (juce::Component& near, const juce::String& text)> onNotice;

    /** Called when a press on a slot saved or loaded what it was to (the editor then
        takes away a notice about an earlier one). */
    std::function<void()> onActionSucceeded;

    KTManager& manager;

    /** Shared: the MIDI-learn overlay holds them too. */
    std::array<std::shared_ptr<KTPresetButton>, KTGlobal::numFastPresets> slotButtons;

private:
    void timerCallback() override;

    /** The slot of a slot button ("FP" and its index), or -1 for anything else. */
    static int slotOf (const juce::Component* c);
    void showSlot (int slot);
    void showSlotTexts();
    bool saveIntoSlot (uint8_t slot, const juce::String& shownName);
    bool stillHolds (uint8_t slot, const juce::String& shownName) const;
    void tellNothingLoaded (uint8_t slot);
    void tellAt (uint8_t slot, const juce::String& text);
    void tellSucceeded();
    void endPressThatDidNothing (uint8_t slot);

    uint8_t pendingSlot = 0;
    bool longPress = false;
    int shownSlot = -1;
    juce::String pressedPreset;     // the used slot's preset at the press; empty when none is pending

    /** The preset each slot button shows (empty: "+"), as the panel last set its text. */
    std::array<juce::String, KTGlobal::numFastPresets> shownNames;

    JUCE_DECLARE_NON_COPYABLE (KTFastPresetsPanel)
};
