#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's "Presets" toggle: its text, then the fast-presets icon at the right end. */
class KTFastPresetsToggleLAF : public juce::LookAndFeel_V4
{
public:
    KTFastPresetsToggleLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTFastPresetsToggleLAF)
};
