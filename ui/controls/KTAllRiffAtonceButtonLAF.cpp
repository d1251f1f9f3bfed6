/*
 * Paints a text button with no plate of its own: a green glow image and green text while it is on
 * or pressed, grey text alone otherwise.
 */
#include "KTAllRiffAtonceButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImages.h"

void KTAllRiffAtonceButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    if (KTDrawing::isOnOrPressed (button, isDown))
        KTDrawing::drawIcon (g, KTImages::images().greenGlow.get(), button.getLocalBounds().toFloat());
}

juce::Font KTAllRiffAtonceButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 27.0f));
}

void KTAllRiffAtonceButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    // The same test picks the glow above, so text and background change together; the text stays
    // two pixels inside the button.
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds().reduced (2), getTextButtonFont (button, button.getHeight()),
                           KTDrawing::isOnOrPressed (button, isDown) ? KTColours::greenActive : KTColours::greyText, 0.8f);
}
