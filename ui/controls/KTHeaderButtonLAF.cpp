/*
 * Paints plates and labels for header buttons, choosing the variant by component name. Renaming a
 * button therefore changes its look without any compile error.
 */
#include "KTHeaderButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

namespace
{
    bool isFloatButton (const juce::Component& c)
    {
        return c.getName() == "floatButton";
    }

    bool hasRoundPlate (const juce::Component& c)
    {
        return c.getName() == "synth" || c.getName() == "midiInMode";
    }
}

void KTHeaderButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto floating = isFloatButton (button);
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // Margin above and below the plate. At h = 30 it is 3, so the plate is 24 high and the 40 %
    // radius of 12 is exactly half of that: a pill. A float button gets 1.5 instead.
    const auto e = KTDrawing::pixels (h, 10.0f);

    auto colour = floating ? KTColours::editorBackground.withAlpha ((juce::uint8) 0x33) : KTColours::controlBackground;

    // The on colour replaces either plate colour, including the translucent one. A press alone
    // changes only the label.
    if (button.getToggleState())
        colour = KTColours::blueButtonsAndSliders;

    KTDrawing::fillRounded (g, KTDrawing::area (0.0f, (float) e, (float) w, (float) (h - 2 * e)),
                            KTDrawing::percent (h, floating ? 5.0f : 40.0f), colour);
}

// Uses the button's current height and ignores the height passed in.
juce::Font KTHeaderButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 55.0f));
}

void KTHeaderButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds(), getTextButtonFont (button, button.getHeight()),
                           KTDrawing::isOnOrPressed (button, isDown) ? KTColours::whiteText : KTColours::greyText);
}

void KTHeaderButtonLAF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    // The button draws its own images on top of the plate.
    if (hasRoundPlate (button))
        KTDrawing::fillPill (g, button.getLocalBounds().toFloat(), KTColours::editorBackground);
}
