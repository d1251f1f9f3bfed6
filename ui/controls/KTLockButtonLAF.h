#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The lock-mode buttons "Notes" and "Steps": a dark pill with a key icon and the text
    right-aligned; a button with any other text gets the pill only. */
class KTLockButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTLockButtonLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTLockButtonLAF)
};
