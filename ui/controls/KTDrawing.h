#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing rules shared by the look-and-feel classes.

    Sizes follow the editor's proportional rule: a percentage p of a size S is the
    single-precision product S * p * 0.01, truncated toward zero where a pixel count is
    needed. Widths and heights that would come out negative are clamped to 0. */
class KTDrawing
{
public:
    /** The product S * p * 0.01, for lengths that are drawn with a fraction. */
    static float percent (float size, float p) noexcept { return size * p * 0.01f; }
    static float percent (int size, float p) noexcept { return percent ((float) size, p); }

    /** The truncated pixel count (int) (S * p * 0.01). */
    static int pixels (float size, float p) noexcept { return (int) percent (size, p); }
    static int pixels (int size, float p) noexcept { return (int) percent ((float) size, p); }

    static juce::Rectangle<float> area (float x, float y, float w, float h) noexcept;
    static juce::Rectangle<int> area (int x, int y, int w, int h) noexcept;

    /** The extra bold face at the given height with the family's usual kerning of 0.1. */
    static juce::Font font (float height);

    /** A rounded rectangle whose corner radius is half its height. */
    static void fillPill (juce::Graphics&, juce::Rectangle<float>, juce::Colour);
    static juce::Path pill (juce::Rectangle<float>);

    static void fillRounded (juce::Graphics&, juce::Rectangle<float>, float cornerRadius, juce::Colour);

    /** Draws an icon centred within the area, keeping its proportions. */
    static void drawIcon (juce::Graphics&, const juce::Drawable*, juce::Rectangle<float>, float opacity = 1.0f);

    /** One line squeezed into the area, centred; a minimum scale of 0 is the framework's default. */
    static void drawFitted (juce::Graphics&, const juce::String&, juce::Rectangle<int>, const juce::Font&,
                            juce::Colour, float minimumHorizontalScale = 0.0f);

    /** One line in the area with an ellipsis when it is too long. */
    static void drawPlain (juce::Graphics&, const juce::String&, juce::Rectangle<int>, const juce::Font&,
                           juce::Colour, juce::Justification);

    /** On means the toggle state is set; pressed means drawn as down. */
    static bool isOnOrPressed (const juce::Button& b, bool drawnAsDown) noexcept { return drawnAsDown || b.getToggleState(); }
};
