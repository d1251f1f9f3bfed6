#include "KTDefaultLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"

#include <cmath>

void KTDefaultLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    KTDrawing::fillPill (g, button.getLocalBounds().toFloat(), isDown ? KTColours::controlDown : KTColours::controlBackground);
}

juce::Font KTDefaultLAF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return KTDrawing::font (KTDrawing::percent (buttonHeight, 43.0f));
}

int KTDefaultLAF::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    const auto textWidth = getTextButtonFont (button, buttonHeight).getStringWidthFloat (button.getButtonText());
    return (int) std::ceil (textWidth) + juce::jmax (0, buttonHeight);
}

juce::Colour KTDefaultLAF::getTextButtonLabelColour (const juce::TextButton& button, bool isDown)
{
    if (KTDrawing::isOnOrPressed (button, isDown))
        return KTColours::whiteText;

    // The dim colour says "off" or "not now". A button that acts when clicked (a dialog's
    // "Save", "Cancel", "Overwrite") is neither, and must be read at a glance.
    const auto acts = button.isEnabled() && ! button.getClickingTogglesState();
    return acts ? KTColours::whiteText : KTColours::controlInactive;
}

void KTDefaultLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    KTDrawing::drawFitted (g, button.getButtonText(), button.getLocalBounds().reduced (2), getTextButtonFont (button, button.getHeight()),
                           getTextButtonLabelColour (button, isDown), 0.8f);
}

void KTDefaultLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // An alert's field (the new folder's name) sets no colour of its own: it takes the
    // program's field colour, which stands out from the alert's background.
    const auto inAlert = dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr;

    KTDrawing::fillPill (g, KTDrawing::area (0.0f, 0.0f, (float) width, (float) height),
                         inAlert ? KTColours::controlBackground : editor.findColour (juce::TextEditor::backgroundColourId));
}

//==============================================================================
namespace
{
    // The column AlertWindow keeps free for the icon, left of the text, and the top of
    // the text as the framework's drawing places it.
    constexpr int alertIconColumn = 80;
    constexpr int alertTextTop = 30;
    constexpr float alertIconSide = 52.0f;

    juce::Path alertIconShape (juce::MessageBoxIconType type, juce::Rectangle<float> area)
    {
        juce::Path icon;
        juce::juce_wchar mark = '!';

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            icon = icon.createPathWithRoundedCorners (area.getWidth() * 0.08f);
        }
        else
        {
            icon.addEllipse (area);
            mark = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        // The mark is cut out of the shape: the window's background shows through it.
        const auto markArea = type == juce::MessageBoxIconType::WarningIcon
                                ? area.withTrimmedTop (area.getHeight() * 0.3f).withTrimmedBottom (area.getHeight() * 0.08f)
                                : area.reduced (area.getWidth() * 0.2f);
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (KTDrawing::font (markArea.getHeight()), juce::String::charToString (mark),
                              markArea.getX(), markArea.getY(), markArea.getWidth(), markArea.getHeight(),
                              juce::Justification::centred, 1);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);
        return icon;
    }
}

juce::Font KTDefaultLAF::getAlertWindowTitleFont()      { return KTFonts::extrabold (18.0f, 0.05f); }
juce::Font KTDefaultLAF::getAlertWindowMessageFont()    { return KTFonts::book (15.0f, 0.0f); }
juce::Font KTDefaultLAF::getAlertWindowFont()           { return KTFonts::bold (13.0f, 0.0f); }

juce::Rectangle<float> KTDefaultLAF::getAlertIconArea (const juce::AlertWindow& alert)
{
    if (alert.getAlertType() == juce::MessageBoxIconType::NoIcon)
        return {};

    // Level with the title, centred in its column, and never larger than the window
    // leaves room for.
    const auto margin = 8.0f;
    const auto room = juce::jmin ((float) alertIconColumn - 2.0f * margin, (float) alert.getHeight() - 2.0f * margin);
    const auto side = juce::jmax (0.0f, juce::jmin (alertIconSide, room));
    const auto top = juce::jlimit (margin, juce::jmax (margin, (float) alert.getHeight() - margin - side), (float) alertTextTop - 4.0f);

    return { ((float) alertIconColumn - side) * 0.5f, top, side, side };
}

void KTDefaultLAF::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    // Square: the window is opaque, so rounded corners would show black beneath them.
    const auto bounds = alert.getLocalBounds();
    g.fillAll (KTColours::popupBackground);
    g.setColour (KTColours::controlInactive);
    g.drawRect (bounds, 1);

    const auto type = alert.getAlertType();
    const auto iconArea = getAlertIconArea (alert);

    if (! iconArea.isEmpty())
    {
        g.setColour (type == juce::MessageBoxIconType::WarningIcon ? KTColours::transportStop : KTColours::blueText);
        g.fillPath (alertIconShape (type, iconArea));
    }

    // Where the framework's layout expects it: right of the icon's column, the buttons
    // and their margin below.
    const auto left = type == juce::MessageBoxIconType::NoIcon ? 0 : alertIconColumn;
    const auto textArea = KTDrawing::area (bounds.getX() + left, alertTextTop, bounds.getWidth() - left,
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textArea.toFloat());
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

void KTDefaultLAF::fillTipBackground (juce::Graphics& g, int width, int height)
{
    // Square: the tip's window is opaque, so rounded corners would show what lies
    // beneath it as black.
    g.fillAll (KTColours::popupBackground);
    g.setColour (KTColours::controlInactive);
    g.drawRect (0, 0, width, height, 1);
}

void KTDefaultLAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    fillTipBackground (g, width, height);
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
