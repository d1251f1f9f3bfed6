#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The reset-locks button: a dark pill with the reset icon; the base class draws the text. */
class KTResetNotesButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTResetNotesButtonLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTResetNotesButtonLAF)
};
