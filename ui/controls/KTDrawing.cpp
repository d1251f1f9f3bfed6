/*
 * Small drawing helpers that turn sizes into clamped rectangles and paint pills, icons and single
 * lines of text. Nothing is kept between calls, but the painting helpers leave their colour and
 * font set on the Graphics they are given.
 */
#include "KTDrawing.h"

#include "KTFonts.h"

juce::Rectangle<float> KTDrawing::area (float x, float y, float w, float h) noexcept
{
    // Only the size is clamped; the position stays as given. A width of 10 - 14 becomes 0, giving
    // an empty rectangle instead of an inverted one.
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}

juce::Rectangle<int> KTDrawing::area (int x, int y, int w, int h) noexcept
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}

juce::Font KTDrawing::font (float height)
{
    return KTFonts::extrabold (height, 0.1f);
}

juce::Path KTDrawing::pill (juce::Rectangle<float> r)
{
    juce::Path p;
    p.addRoundedRectangle (r, r.getHeight() * 0.5f);
    return p;
}

void KTDrawing::fillPill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    fillRounded (g, r, r.getHeight() * 0.5f, colour);
}

void KTDrawing::fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (r, cornerRadius);
}

void KTDrawing::drawIcon (juce::Graphics& g, const juce::Drawable* icon, juce::Rectangle<float> r, float opacity)
{
    // A missing image or an empty area draws nothing, so callers can pass an image pointer without
    // checking it first.
    if (icon != nullptr && ! r.isEmpty())
        icon->drawWithin (g, r, juce::RectanglePlacement::centred, opacity);
}

void KTDrawing::drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, const juce::Font& f,
                            juce::Colour colour, float minimumHorizontalScale)
{
    g.setColour (colour);
    g.setFont (f);
    g.drawFittedText (text, r, juce::Justification::centred, 1, minimumHorizontalScale);
}

void KTDrawing::drawPlain (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, const juce::Font& f,
                           juce::Colour colour, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (f);
    g.drawText (text, r, justification, true);
}
