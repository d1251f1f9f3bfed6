/*
 * Declares a look that takes over just the background and the text of a button. The font is chosen
 * while drawing the text, so the inherited getTextButtonFont() plays no part in it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Text buttons of the settings, presets, tempo, user-scale and MIDI-learn panels. */
class KTPanelButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTPanelButtonLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTPanelButtonLAF)
};
