/*
 * Draws a button that shows a blue pill with white text while toggled on, and grey text alone
 * while off. Hover and press are ignored in both passes.
 */
#include "KTOctaveButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

void KTOctaveButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    // While off the plate's three fills are fully transparent: nothing is drawn.
    if (! button.getToggleState())
        return;

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto f = KTDrawing::percent (h, 10.0f);
    // The pill leaves 10% of the height free above and below: a height of 40 gives f = 4 and b =
    // 32.
    const auto b = h - 2.0f * f;

    // Restores the old clip region on leaving the method, so the pill clip does not reach later
    // drawing.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (KTDrawing::pill (KTDrawing::area (0.0f, f, w, b)));

    const auto upperLeft = KTDrawing::area (-1.0f, f - 1.0f, w, b);
    KTDrawing::fillRounded (g, upperLeft, 0.1f * b, KTColours::blueButtonsAndSliders);
    KTDrawing::fillRounded (g, upperLeft, 0.1f * b, KTColours::whiteText.withAlpha ((juce::uint8) 0x1a));
    // Sits two pixels right of and below the whitened fill, so that one stays visible as a thin
    // light rim at the top and left.
    KTDrawing::fillRounded (g, KTDrawing::area (1.0f, f + 1.0f, w, b), KTDrawing::percent (h, 40.0f), KTColours::blueButtonsAndSliders);
}

juce::Font KTOctaveButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 40.0f));
}

void KTOctaveButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    KTDrawing::drawPlain (g, button.getButtonText(), button.getLocalBounds().reduced (2), getTextButtonFont (button, button.getHeight()),
                          button.getToggleState() ? KTColours::whiteText : KTColours::greyText, juce::Justification::centred);
}
