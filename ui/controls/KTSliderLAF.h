#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Horizontal bar sliders whose range is 0 to 100: a pill filled up to the value. */
class KTSliderLAF : public juce::LookAndFeel_V4
{
public:
    KTSliderLAF() = default;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSliderLAF)
};
