/*
 * Draws a switch as an icon at the left and a label beside it. Both methods ask looksOn, so the
 * icon and the text colour change together.
 */
#include "KTRootNotesToggleLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImages.h"

namespace
{
    // A disabled switch looks off whatever its toggle state.
    bool looksOn (const juce::Button& button, bool isDown)
    {
        return button.isEnabled() && KTDrawing::isOnOrPressed (button, isDown);
    }
}

void KTRootNotesToggleLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    const auto h = button.getHeight();
    const auto e = KTDrawing::pixels (h, 27.0f);
    const auto& images = KTImages::images();
    KTDrawing::drawIcon (g, looksOn (button, isDown) ? images.checkActive.get() : images.checkInactive.get(),
                         KTDrawing::area (0, e, juce::jmin (button.getWidth(), h), h - 2 * e).toFloat());
}

void KTRootNotesToggleLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The text starts past the icon's area, which is as wide as the button is high but never wider
    // than the button, plus a gap taken from the width.
    const auto x = juce::jmin (w, h) + KTDrawing::pixels (w, 10.0f);
    KTDrawing::drawFitted (g, "Root Note", KTDrawing::area (x, 0, w - x, h), KTDrawing::font (KTDrawing::percent (h, 65.0f)),
                           looksOn (button, isDown) ? KTColours::whiteText : KTColours::fastPresetsInactive);
}
