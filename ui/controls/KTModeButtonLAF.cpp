/*
 * Draws a mode button as a rounded plate with an icon looked up from the button's text. One
 * on-or-pressed flag picks the plate colour, the icon variant and the glow, so a press already
 * shows the active look.
 */
#include "KTModeButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImages.h"

namespace
{
    /** The mode's icon, or none for a text that names no mode. */
    const juce::Drawable* modeIcon (const juce::String& text, bool active)
    {
        const auto& images = KTImages::images();

        // The captions act as keys and must match exactly; any other text leaves a plain plate.
        if (text == "Pitch")    return active ? images.pitchActive.get() : images.pitchInactive.get();
        if (text == "Duration") return active ? images.durationActive.get() : images.durationInactive.get();
        if (text == "Velocity") return active ? images.velocityActive.get() : images.velocityInactive.get();
        if (text == "Density")  return active ? images.densityOn.get() : images.densityOff.get();

        return nullptr;
    }
}

void KTModeButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    const auto active = KTDrawing::isOnOrPressed (button, isDown);
    const auto h = button.getHeight();
    KTDrawing::fillRounded (g, button.getLocalBounds().toFloat(), KTDrawing::percent (h, 20.0f),
                            active ? KTColours::blueButtonsAndSliders : KTColours::editorBackground);

    const auto* icon = modeIcon (button.getButtonText(), active);

    if (icon == nullptr)
        return;

    // The inset comes from the height on all four sides: a 120 x 100 button leaves a 54 x 34 icon
    // area.
    const auto iconArea = button.getLocalBounds().reduced (KTDrawing::pixels (h, 33.0f)).toFloat();
    KTDrawing::drawIcon (g, icon, iconArea);

    // Drawn after the icon, so it lies on top. It grows the icon area by half the height on each
    // side, which reaches past the button's own edges.
    if (active)
        KTDrawing::drawIcon (g, KTImages::images().whiteGlow.get(), iconArea.expanded (KTDrawing::percent (h, 50.0f)), 0.9f);
}

juce::Font KTModeButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 35.0f));
}

void KTModeButtonLAF::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The text names the mode for the icon; it is not shown.
}
