/*
 * Draws the whole toggle, icon and label, in the background pass, so both change state together.
 */
#include "KTFastPresetsToggleLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImages.h"

void KTFastPresetsToggleLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The icon takes a square at the right end: at 120 x 24 it starts at x = 96 and the text gets
    // the 96 to its left. In a button narrower than it is tall the text area shrinks to zero
    // width.
    const auto s = juce::jmin (w, h);
    const auto active = KTDrawing::isOnOrPressed (button, isDown);
    const auto& images = KTImages::images();

    // The open panel (on) shows the dimmed icon and text.
    KTDrawing::drawIcon (g, active ? images.fastPresetsInactive.get() : images.fastPresetsActive.get(),
                         juce::Rectangle<int> (w - s, 0, s, h).toFloat());
    KTDrawing::drawFitted (g, button.getButtonText(), KTDrawing::area (0, 0, w - s, h), KTDrawing::font (KTDrawing::percent (h, 65.0f)),
                           active ? KTColours::fastPresetsInactive : KTColours::whiteText);
}

void KTFastPresetsToggleLAF::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The text is drawn with the background.
}
