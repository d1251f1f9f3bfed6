/*
 * Reduces a text button to its words, which only change colour while it is pressed.
 */
#include "KTReverseButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

// The empty body replaces the base class's drawing, so no box appears behind the text.
void KTReverseButtonLAF::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font KTReverseButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 50.0f));
}

void KTReverseButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds(), getTextButtonFont (button, button.getHeight()),
                           isDown ? KTColours::whiteText : KTColours::greyText);
}
