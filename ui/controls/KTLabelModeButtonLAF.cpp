/*
 * Draws a button as bare text: the empty background override keeps the default plate away, and the
 * text is white while the button is on or pressed and dimmed otherwise.
 */
#include "KTLabelModeButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

void KTLabelModeButtonLAF::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font KTLabelModeButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    // Sized from the button itself; the height passed in is ignored.
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 30.0f));
}

void KTLabelModeButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    KTDrawing::drawPlain (g, button.getButtonText(), button.getLocalBounds(), getTextButtonFont (button, button.getHeight()),
                          KTDrawing::isOnOrPressed (button, isDown) ? KTColours::whiteText : KTColours::controlInactive,
                          juce::Justification::left);
}
