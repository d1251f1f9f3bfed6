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
