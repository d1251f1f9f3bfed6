#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Header buttons, the sequencer panel's key buttons and the text buttons of the control,
    settings and presets panels. A button named "floatButton" gets a translucent, barely
    rounded plate; drawable buttons named "synth" or "midiInMode" get a round plate. */
class KTHeaderButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTHeaderButtonLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTHeaderButtonLAF)
};
