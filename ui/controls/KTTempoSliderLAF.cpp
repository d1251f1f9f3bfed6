/*
 * Draws a slider as a thin two-part bar with a round thumb, working from the slider's own size and
 * value, not from the positions JUCE passes in.
 */
#include "KTTempoSliderLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

int KTTempoSliderLAF::getSliderThumbRadius (juce::Slider& slider)
{
    return KTDrawing::pixels (slider.getHeight(), 30.0f);
}

void KTTempoSliderLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int height, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto w = (float) slider.getWidth();
    const auto h = (float) height;
    const auto r = (float) getSliderThumbRadius (slider);
    // The thumb's centre travels from r/2 to w - r/2, so the thumb stays inside at both ends: with
    // w 200 and r 12, from 6 to 194.
    const auto x = r / 2.0f + (float) slider.valueToProportionOfLength (slider.getValue()) * (w - r);

    {
        juce::Graphics::ScopedSaveState clip (g);

        juce::Path track;
        track.addRoundedRectangle (KTDrawing::area (0.0f, 0.45f * h, w, (float) slider.getHeight() - 0.9f * h),
                                   KTDrawing::percent (w, 1.0f));
        g.reduceClipRegion (track);

        g.setColour (KTColours::controlInactive);
        g.fillRect (KTDrawing::area (x, 0.0f, w - x, (float) slider.getHeight()));

        // The gradient spans the full width, so a point keeps its colour as the value moves.
        g.setGradientFill (juce::ColourGradient::horizontal (KTColours::gradientLeft, 0.0f, KTColours::gradientRight, w));
        g.fillRect (KTDrawing::area (0.0f, 0.0f, x, (float) slider.getHeight()));
    }

    g.setColour (KTColours::controlWhite);
    g.fillEllipse (x - r / 2.0f, h / 2.0f - r / 2.0f, r, r);
}
