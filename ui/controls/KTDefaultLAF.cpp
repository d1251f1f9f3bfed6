#include "KTDefaultLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"

void KTDefaultLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    KTDrawing::fillPill (g, button.getLocalBounds().toFloat(), isDown ? KTColours::controlDown : KTColours::controlBackground);
}

juce::Font KTDefaultLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return KTDrawing::font (KTDrawing::percent (button.getHeight(), 43.0f));
}

void KTDefaultLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds().reduced (2), getTextButtonFont (button, button.getHeight()),
                           KTDrawing::isOnOrPressed (button, isDown) ? KTColours::whiteText : KTColours::controlInactive, 0.8f);
}

void KTDefaultLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    KTDrawing::fillPill (g, KTDrawing::area (0.0f, 0.0f, (float) width, (float) height),
                         editor.findColour (juce::TextEditor::backgroundColourId));
}

namespace
{
    constexpr int tipPaddingX = 10, tipPaddingY = 5;

    juce::Font tipFont()
    {
        return KTFonts::bold (14.0f, 0.1f);
    }
}

juce::Rectangle<int> KTDefaultLAF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                     juce::Rectangle<int> parentArea)
{
    const auto font = tipFont();
    const auto w = (int) std::ceil (font.getStringWidthFloat (tipText)) + 2 * tipPaddingX;
    const auto h = (int) std::ceil (font.getHeight()) + 2 * tipPaddingY;

    // Beside the point towards the middle of the area, clear of a pointer there (which
    // reaches further to the right), and centred on it in height: a tip for a control
    // sits level with it.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y - h / 2, w, h)
             .constrainedWithin (parentArea);
}

void KTDefaultLAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Square: the tip's window is opaque, so rounded corners would show what lies
    // beneath it as black.
    g.fillAll (KTColours::popupBackground);
    g.setColour (KTColours::controlInactive);
    g.drawRect (0, 0, width, height, 1);

    KTDrawing::drawPlain (g, text, KTDrawing::area (0, 0, width, height).reduced (tipPaddingX, 0), tipFont(),
                          KTColours::whiteText, juce::Justification::centred);
}

void KTDefaultLAF::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                               int titleSpaceX, int titleSpaceW, const juce::Image*, bool drawTitleTextOnLeft)
{
    if (w <= 0 || h <= 0)
        return;

    g.fillAll (KTColours::editorBackground);

    const auto font = KTFonts::fonts().semiBold.withHeight (KTDrawing::percent (h, 70.0f)).withExtraKerningFactor (0.1f);
    const auto name = window.getName();
    const auto textWidth = juce::jmin ((int) std::ceil (font.getStringWidthFloat (name)), titleSpaceW);

    auto x = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textWidth) / 2);

    if (x + textWidth > titleSpaceX + titleSpaceW)
        x = titleSpaceX + titleSpaceW - textWidth;

    KTDrawing::drawPlain (g, name, KTDrawing::area (x, 0, textWidth, h), font,
                          window.isActiveWindow() ? KTColours::whiteText : KTColours::greyText, juce::Justification::centredLeft);
}
