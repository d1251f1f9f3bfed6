/*
 * Declares a look that leaves a button no background and colours its text by the pressed state.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The reverse button: text only, white while pressed. */
class KTReverseButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTReverseButtonLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /* Sizes the font from the button itself and ignores buttonHeight; drawButtonText calls it too,
       so both agree. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTReverseButtonLAF)
};
