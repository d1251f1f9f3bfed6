/*
 * Draws a filled pill with the caption in bold white at 45% of the button's height; only a press
 * changes the fill, so toggle state and hover leave no mark.
 */
#include "KTPanelButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"

void KTPanelButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    KTDrawing::fillPill (g, button.getLocalBounds().toFloat(), isDown ? KTColours::controlDown : KTColours::savePresetButton);
}

void KTPanelButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds(),
                           KTFonts::bold (KTDrawing::percent (button.getHeight(), 45.0f), 0.0f), KTColours::whiteText);
}
