#pragma once

#include "KTMidiMapping.h"
#include "KTMidiMappingBox.h"
#include "KTPanelButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

/** The MIDI-learn overlay: a translucent layer over the whole editor with one box over
    every MIDI-learnable control.

    The user presses a box to make its command the learn target, then moves a
    controller; the box then shows the controller number. A click on the dimmed
    background ends learning. Panels register their controls through addMappingBox,
    which needs no reference to the editor: the one live layer of the process takes
    the registrations.

    Message thread only; the learn target it shares with the audio thread is written
    atomically, and map changes made here hold the processor's callback lock. */
class KTMidiMappingPanel : public juce::Button,
                           public juce::Button::Listener,
                           public KTMidiMapping::Listener,
                           public juce::ComponentListener
{
public:
    explicit KTMidiMappingPanel (KTMidiMapping& mapping);
    ~KTMidiMappingPanel() override;

    /** Registers a control for MIDI learn under a command id: the live layer gives it a
        box (shown when visible is true). Does nothing while no layer exists, or when the
        id already has a box, so of four panels registering one id only the first
        panel's control gets the box. */
    static void addMappingBox (uint8_t commandId, std::shared_ptr<juce::Component> target, bool visible = true);

    /** The layer that takes registrations, or null. */
    static KTMidiMappingPanel* getLivePanel() noexcept;

    /** The area of riff 0's step view in the layer's coordinates, darkened further. */
    void setStepViewArea (juce::Rectangle<int> area);
    juce::Rectangle<int> getStepViewArea() const noexcept     { return stepViewArea; }

    KTMidiMappingBox* getBox (uint8_t commandId) const;
    int getNumBoxes() const noexcept                  { return (int) boxes.size(); }
    juce::String getInfoText() const                  { return infoLabel.getText(); }
    juce::TextButton& getClearButton() noexcept       { return clearButton; }

    /** Places every box over its control again (the editor's layout calls resized;
        boxes also follow when the layer is shown). */
    void layoutBoxes();

    //==============================================================================
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void buttonClicked (juce::Button* button) override;
    void midiMappingUpdated (uint8_t commandId) override;
    void midiMapUpdated() override;
    void visibilityChanged() override;

private:
    KTPanelButtonLAF buttonLook;
    KTMidiMapping& mapping;
    std::map<uint8_t, std::unique_ptr<KTMidiMappingBox>> boxes;
    juce::Label infoLabel;
    juce::TextButton clearButton { "Clear Mappings" };
    juce::Rectangle<int> stepViewArea;

    void addBox (uint8_t commandId, std::shared_ptr<juce::Component> target, bool visible);
    void updateInfoText();
    void clearMappings();
    juce::Rectangle<int> targetBounds (const KTMidiMappingBox& box) const;
    juce::Rectangle<int> placeBox (uint8_t commandId, juce::Rectangle<int> target) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTMidiMappingPanel)
};
