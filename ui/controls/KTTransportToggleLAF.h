#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone "Play" toggle: the text, then a round button with a play triangle or,
    while playing, a stop square. */
class KTTransportToggleLAF : public juce::LookAndFeel_V4
{
public:
    KTTransportToggleLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTTransportToggleLAF)
};
