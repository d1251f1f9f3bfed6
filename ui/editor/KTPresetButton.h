#pragma once

#include "KTPlayhead.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One fast-preset slot button. While it is on (its slot holds the loaded preset) it
    pulses once per beat of the transport; after a long press saved over its preset it
    flashes white and fades. */
class KTPresetButton : public juce::TextButton,
                       private juce::Timer
{
public:
    explicit KTPresetButton (KTPlayhead& playhead);
    ~KTPresetButton() override;

    /** Starts the white flash that confirms a save. */
    void flash();

    /** The press in progress has done its work (a long press saved): the rest of the
        gesture, dragged or not, is no click of the button. */
    void endPressWithoutClick();

    /** The text of a slot that holds no preset. */
    static const juce::String freeSlotText;

    void clicked() override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void buttonStateChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isFlashing() const noexcept        { return flashLevel > 0.0f; }
    juce::Colour getPulseColour() const     { return pulseColour; }

private:
    void timerCallback() override;

    KTPlayhead& playhead;
    juce::Colour pulseColour;
    juce::ColourGradient pulseGradient;
    float flashLevel = 0.0f;
    juce::ColourGradient flashGradient;
    juce::Colour flashColour { juce::Colours::transparentBlack };
    bool pressEnded = false;

    JUCE_DECLARE_NON_COPYABLE (KTPresetButton)
};
