#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Round icon buttons of the control panel: a dark plate with a thin light edge at the
    top and left; the button draws its icon on top. */
class KTBevelButtonLAF : public juce::LookAndFeel_V4
{
public:
    KTBevelButtonLAF() = default;

    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTBevelButtonLAF)
};
