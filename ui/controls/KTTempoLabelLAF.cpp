/*
 * Reduces a text button to its text alone, white normally and grey while pressed.
 */
#include "KTTempoLabelLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

// Left empty so that no button body is drawn behind the text.
void KTTempoLabelLAF::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

juce::Font KTTempoLabelLAF::getTextButtonFont (juce::TextButton& button, int)
{
    // A button 50 pixels high gets a 20 pixel font.
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 40.0f));
}

void KTTempoLabelLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds(), getTextButtonFont (button, button.getHeight()),
                           isDown ? KTColours::greyText : KTColours::whiteText);
}
