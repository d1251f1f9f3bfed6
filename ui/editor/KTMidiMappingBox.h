#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KTMidiMapping;

/** One box of the MIDI-learn overlay, over one MIDI-learnable control.

    Pressing it makes its command the learn target (the overlay listens to its click,
    sent on the press); it shows the controller assigned to the command; holding it for
    a second, double-clicking it or pressing its small remove button takes the
    assignment away. The box holds its control through a shared pointer, so it never
    outlives the control it covers. */
class KTMidiMappingBox : public juce::Button,
                         private juce::Timer
{
public:
    static constexpr int longPressMs = 1000;

    KTMidiMappingBox (uint8_t commandId, std::shared_ptr<juce::Component> target, KTMidiMapping& mapping);
    ~KTMidiMappingBox() override;

    uint8_t getCommandId() const noexcept                 { return commandId; }
    uint8_t getController() const noexcept                { return controller; }
    juce::Component* getTarget() const noexcept           { return target.get(); }
    juce::Button& getRemoveButton() noexcept              { return removeButton; }

    /** Reads the command's controller from the map again (after a map notification). */
    void refreshController();

    /** What a long press does: removes the command's assignment, and ends learning when
        this box's command was the one being learned. */
    void removeAssignment();

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;
    void parentSizeChanged() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    uint8_t commandId;
    std::shared_ptr<juce::Component> target;
    KTMidiMapping& mapping;
    juce::DrawableButton removeButton { "remove", juce::DrawableButton::ImageFitted };
    uint8_t controller = 255;
    float unit = 0.0f;

    void timerCallback() override;
    float layerHeight() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTMidiMappingBox)
};
