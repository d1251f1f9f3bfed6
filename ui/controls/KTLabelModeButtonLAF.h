/*
 * Declares a look that replaces just the background, font and text hooks of text buttons, leaving
 * everything else to LookAndFeel_V4.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Text-only mode-label buttons of the sequencer panel. */
class KTLabelModeButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTLabelModeButtonLAF() = default;

    /* Has to stay overridden although it paints nothing: the inherited version would draw a button
       plate. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTLabelModeButtonLAF)
};
