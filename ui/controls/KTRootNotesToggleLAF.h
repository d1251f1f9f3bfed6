#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The root-notes switch: a check icon and the fixed text "Root Note"; a disabled switch
    looks off whatever its state. */
class KTRootNotesToggleLAF : public juce::LookAndFeel_V4
{
public:
    KTRootNotesToggleLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTRootNotesToggleLAF)
};
