/*
 * Paints a pill behind the button and an icon on top of it, with a second icon while the button is
 * pressed.
 */
#include "KTResetNotesButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImages.h"

void KTResetNotesButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    KTDrawing::fillPill (g, bounds, KTColours::controlBackground);

    const auto& images = KTImages::images();
    // The margin comes from the height on all four sides, so a wider button widens only the icon's
    // area.
    const auto inset = KTDrawing::percent (button.getHeight(), 33.0f);
    KTDrawing::drawIcon (g, isDown ? images.resetLockDown.get() : images.resetLock.get(),
                         KTDrawing::area (inset, inset, bounds.getWidth() - 2.0f * inset, bounds.getHeight() - 2.0f * inset));
}
