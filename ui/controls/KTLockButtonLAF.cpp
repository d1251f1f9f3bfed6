/*
 * Draws a lock button in two passes that both key on the button's text: the background pass paints
 * the pill and a key icon, the text pass adds the caption. Both share isLockModeText() and the
 * same on-or-pressed test, so icon and caption change state together.
 */
#include "KTLockButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImages.h"

namespace
{
    bool isLockModeText (const juce::String& text)
    {
        // The match is exact and case-sensitive, so renaming or translating a caption removes both
        // its icon and its text.
        return text == "Notes" || text == "Steps";
    }
}

void KTLockButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    KTDrawing::fillPill (g, KTDrawing::area (0.0f, 0.0f, w, h), KTColours::controlBackground);

    const auto text = button.getButtonText();

    if (! isLockModeText (text))
        return;

    // There is no inactive notes key: both buttons show the grey steps key while off.
    const auto& images = KTImages::images();
    const auto* icon = ! KTDrawing::isOnOrPressed (button, isDown) ? images.lockStepsInactive.get()
                                                                    : text == "Notes" ? images.lockNotesActive.get()
                                                                                      : images.lockStepsActive.get();

    // A 100 x 40 button gets a 20 x 20 icon at (18, 10). The icon's width is 40% of the width less
    // half the height, so it reaches zero once the button is no wider than 1.25 times its height.
    KTDrawing::drawIcon (g, icon, KTDrawing::area (KTDrawing::percent (h, 25.0f) + KTDrawing::percent (w, 8.0f),
                                                   KTDrawing::percent (h, 25.0f),
                                                   KTDrawing::percent (w, 40.0f) - KTDrawing::percent (h, 50.0f),
                                                   KTDrawing::percent (h, 50.0f)));
}

juce::Font KTLockButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 45.0f));
}

void KTLockButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    const auto text = button.getButtonText();

    if (! isLockModeText (text))
        return;

    // Off takes precedence over the mode; the caption only decides which active colour is used.
    const auto colour = ! KTDrawing::isOnOrPressed (button, isDown) ? KTColours::controlInactive
                                                                    : text == "Notes" ? KTColours::greenActive
                                                                                      : KTColours::gradientLeft;

    // Shifted left by 15% of the width, so the text ends at 85% of it.
    KTDrawing::drawPlain (g, text, { KTDrawing::pixels (button.getWidth(), -15.0f), 0, button.getWidth(), button.getHeight() },
                          getTextButtonFont (button, button.getHeight()), colour, juce::Justification::centredRight);
}
