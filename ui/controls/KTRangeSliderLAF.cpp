/*
 * Paints a vertical slider as a rounded track with a bar in it, from the slider's own size and
 * values rather than the positions passed in. The thumb radius is the bar's least height, so a bar
 * shows even at the lowest value.
 */
#include "KTRangeSliderLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

int KTRangeSliderLAF::getSliderThumbRadius (juce::Slider& slider)
{
    return KTDrawing::pixels (slider.getWidth(), 35.0f);
}

void KTRangeSliderLAF::drawLinearSlider (juce::Graphics& g, int, int, int width, int, float, float, float,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();
    const auto t = 0.35f * (float) width;
    const auto r = (float) getSliderThumbRadius (slider);
    const auto track = KTDrawing::area (t, 0.0f, w - 2.0f * t, h);
    const auto corner = track.getWidth() * 0.5f;

    juce::Graphics::ScopedSaveState clip (g);
    juce::Path clipArea;
    clipArea.addRectangle (track);
    g.reduceClipRegion (clipArea);
    KTDrawing::fillRounded (g, track, corner, KTColours::editorBackground);

    const auto hasSpan = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal
                         || style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;
    const auto proportion = [&slider] (double value) { return (float) slider.valueToProportionOfLength (value); };
    const auto top = hasSpan ? proportion (slider.getMaxValue()) : proportion (slider.getValue());
    const auto bottom = hasSpan ? proportion (slider.getMinValue()) : 0.0f;
    const auto length = h - r;
    // The bar is r high plus its share of the rest. With h 214, r 14 and values at 0.25 and 0.75
    // of the scale, y is 50 and the height 114; equal ends still leave 14.
    const auto y = h - (r + top * length);

    KTDrawing::fillRounded (g, KTDrawing::area (t, y, w - 2.0f * t, h - bottom * length - y), corner, KTColours::blueButtonsAndSliders);
}
