/*
 * Paints a text button as a rounded band with a label whose font follows the button's height.
 */
#include "KTBottomButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

void KTBottomButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // The band leaves a tenth of the height free above and below: a 40 pixel button gets y 4,
    // height 32 and corner radius 10. Only a press changes the fill; a toggled-on button shows it
    // by its text.
    KTDrawing::fillRounded (g, KTDrawing::area (0.0f, KTDrawing::percent (h, 10.0f), w, KTDrawing::percent (h, 80.0f)),
                            KTDrawing::percent (h, 25.0f), isDown ? KTColours::controlDown : KTColours::controlBackground);
}

juce::Font KTBottomButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 43.0f));
}

void KTBottomButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds().reduced (2), getTextButtonFont (button, button.getHeight()),
                           KTDrawing::isOnOrPressed (button, isDown) ? KTColours::whiteText : KTColours::controlInactive, 0.8f);
}
