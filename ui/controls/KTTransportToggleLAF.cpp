/*
 * Draws a text button in two parts: a round symbol in a square at the right end and the text in
 * what remains to its left. The toggle state picks the symbol, a square when on and a triangle
 * when off, while the pressed state only changes the circle's colour.
 */
#include "KTTransportToggleLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

void KTTransportToggleLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto s = juce::jmin (w, h);
    const auto e = KTDrawing::percent (h, 7.0f);
    // Right-aligned: at 100 by 30, e is 2.1 and the circle starts at 72.1, 25.8 wide.
    const auto circle = KTDrawing::area (w - s + e, e, s - 2.0f * e, h - 2.0f * e);

    g.setColour (button.getState() == juce::Button::buttonDown ? KTColours::controlDown : KTColours::controlBackground);
    g.fillEllipse (circle);

    const auto inset = KTDrawing::percent (h, 30.0f);
    const auto symbol = KTDrawing::area (circle.getX() + inset, circle.getY() + inset,
                                         circle.getWidth() - 2.0f * inset, circle.getHeight() - 2.0f * inset);
    const auto corner = KTDrawing::percent (h, 2.0f);

    if (button.getToggleState())
    {
        KTDrawing::fillRounded (g, symbol, corner, KTColours::transportStop);
        return;
    }

    juce::Path triangle;
    triangle.addTriangle (symbol.getBottomLeft(), symbol.getTopLeft(), { symbol.getRight(), symbol.getCentreY() });
    g.setColour (KTColours::transportPlay);
    g.fillPath (triangle.createPathWithRoundedCorners (corner));
}

juce::Font KTTransportToggleLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 48.0f));
}

void KTTransportToggleLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The width left of the circle's square, less 2 pixels on each side: 66 at 100 by 30.
    KTDrawing::drawPlain (g, button.getButtonText(), KTDrawing::area (2, 2, w - h - 4, h - 4), getTextButtonFont (button, h),
                          KTColours::whiteText, juce::Justification::centred);
}
