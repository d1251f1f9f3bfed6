#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's tempo slider: a thin gradient track and a white round thumb. */
class KTTempoSliderLAF : public juce::LookAndFeel_V4
{
public:
    KTTempoSliderLAF() = default;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTTempoSliderLAF)
};
