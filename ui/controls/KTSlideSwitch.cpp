/*
 * Paints a two-state switch from its arguments alone and keeps no state, so the caller repaints
 * when the state changes. All sizes are fractions of the bounds.
 */
#include "KTSlideSwitch.h"

#include "KTFonts.h"
#include "KTImages.h"
#include "KTColours.h"

void KTSlideSwitch::paint (juce::Graphics& g, juce::Rectangle<int> bounds, bool on, const Style& style)
{
    const auto W = (float) bounds.getWidth();
    const auto H = (float) bounds.getHeight();
    const auto a = H * 0.03f;
    const auto row = juce::jmax (0.0f, H - 2.0f * a);
    // Half of the row: words, track and knob use this upper half, the state dot the lower one.
    const auto upper = row - juce::jmin (row, row * 0.5f);

    g.saveState();
    g.setOrigin (bounds.getPosition());

    if (style.stateDot)
    {
        const auto k = juce::jmin (W * 0.3f, W);
        const juce::Rectangle<float> column (on ? 0.0f : W - k, a + upper, k, row - upper);
        KTImages::images().greenGlow->drawWithin (g, column.expanded (H * 0.1f), juce::RectanglePlacement::centred, 1.0f);

        const auto dot = W * 0.04f;
        g.setColour (KTColours::gradientRight);
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (column.getCentre()));
    }

    // The words are rounded to whole pixels and the track takes what is left: a width of 200 gives
    // 66, 68 and 66.
    const auto onWidth = juce::roundToInt (juce::jmin (W, W * 0.33f));
    const auto offWidth = juce::roundToInt (juce::jmin (W - (float) onWidth, W * 0.33f));
    const auto textY = juce::roundToInt (a);
    const auto textHeight = juce::roundToInt (upper);

    g.setFont (KTFonts::extrabold (H * 0.28f, 0.1f));
    g.setColour (on ? style.litText : style.unlitText);
    g.drawText ("ON", 0, textY, onWidth, textHeight, juce::Justification::centred, false);
    g.setColour (on ? style.unlitText : style.litText);
    g.drawText ("OFF", (int) W - offWidth, textY, offWidth, textHeight, juce::Justification::centred, false);

    const juce::Rectangle<float> track ((float) onWidth, a, juce::jmax (0.0f, W - (float) onWidth - (float) offWidth), upper);
    g.setColour (style.track);
    g.fillRoundedRectangle (track, upper * 0.5f);

    const auto inset = H * 0.03f;
    const auto knob = juce::jmax (0.0f, upper - 2.0f * inset);
    // At 200 by 60 the track runs from 66 to 134 and the knob is 24.6 wide, so its left edge is at
    // 67.8 when on and 107.6 when off.
    const auto knobX = on ? track.getX() + inset : track.getRight() - inset - knob;
    g.setColour (style.knob);
    g.fillEllipse (knobX, a + inset, knob, knob);

    g.restoreState();
}
