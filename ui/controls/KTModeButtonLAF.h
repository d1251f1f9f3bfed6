#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The four mode buttons: a plate with the mode's icon, glowing while on; the text names
    the mode ("Pitch", "Duration", "Velocity", "Density") and is not drawn. */
class KTModeButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTModeButtonLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTModeButtonLAF)
};
