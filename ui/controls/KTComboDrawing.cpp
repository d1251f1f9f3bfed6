/*
 * Holds the stateless geometry and painting behind the combo boxes and their popups. Box and label
 * sizes derive from the box's height, so the label ends where the arrow's square begins. Item
 * sizing and item drawing are separate steps, joined by the font and style the caller passes to
 * them.
 */
#include "KTComboDrawing.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImages.h"

void KTComboDrawing::fillBox (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, bool roundBottom, juce::Colour colour)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cornerRadius, cornerRadius,
                           true, true, roundBottom, roundBottom);
    g.setColour (colour);
    g.fillPath (p);
}

void KTComboDrawing::drawArrow (juce::Graphics& g, int width, int height, bool popupOpen)
{
    const auto side = (float) juce::jmin (width, height);
    const auto inset = KTDrawing::percent (height, 37.0f);
    // For a 120 by 30 box the square starts at x 90; the inset of 11.1 on each side leaves an icon
    // 7.8 wide.
    const auto square = juce::Rectangle<float> ((float) width - side, 0.0f, side, side);
    const auto& images = KTImages::images();
    KTDrawing::drawIcon (g, popupOpen ? images.stepperDec.get() : images.stepperDecDown.get(),
                         KTDrawing::area (square.getX() + inset, inset, side - 2.0f * inset, side - 2.0f * inset));
}

juce::PopupMenu::Options KTComboDrawing::popupOptions (juce::ComboBox& box, juce::Label& label, int maxColumns)
{
    return juce::PopupMenu::Options().withTargetComponent (&box)
                                     .withMinimumWidth (box.getWidth())
                                     .withMaximumNumColumns (maxColumns)
                                     .withStandardItemHeight (label.getHeight());
}

juce::Rectangle<int> KTComboDrawing::labelAreaBesideArrow (const juce::ComboBox& box)
{
    const auto w = box.getWidth();
    const auto h = box.getHeight();
    const auto x = juce::jmin (KTDrawing::pixels (h, 50.0f), w);
    // A 120 by 30 box gives x 15 and width 75, ending at 90 where the arrow's square starts. Below
    // one and a half heights wide, no room is left.
    return KTDrawing::area (x, 0, w - x - h, h);
}

void KTComboDrawing::placeLabel (juce::Label& label, juce::Rectangle<int> area, float fontHeight)
{
    label.setFont (KTDrawing::font (fontHeight));
    label.setBounds (area);
    label.setJustificationType (juce::Justification::centred);
}

void KTComboDrawing::passClicksThrough (juce::Label& label)
{
    label.setInterceptsMouseClicks (false, false);
}

void KTComboDrawing::idealItemSize (juce::Font font, const juce::String& text, bool isSeparator, int standardItemHeight,
                                    bool shortSeparators, int& idealWidth, int& idealHeight)
{
    int itemHeight;

    if (standardItemHeight < 1)
    {
        itemHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }
    else
    {
        // The font is a copy, so shrinking it affects only the width measured below: with a
        // standard height of 26, a font of height 30 is cut to 20.
        if (font.getHeight() > (float) standardItemHeight / 1.3f)
            font.setHeight ((float) standardItemHeight / 1.3f);

        itemHeight = standardItemHeight;
    }

    idealHeight = isSeparator && shortSeparators ? (int) (0.3f * (float) itemHeight) : itemHeight;
    // The added item height leaves room at the sides of the text, which is rounded up so that it
    // is not cut short.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + itemHeight;
}

void KTComboDrawing::drawItem (juce::Graphics& g, const juce::Rectangle<int>& r, bool isSeparator, bool isActive,
                               bool isHighlighted, bool isTicked, const juce::String& text, const juce::Colour* menuTextColour,
                               const juce::Font& popupFont, const ItemStyle& style)
{
    const auto innerHeight = juce::jmax (0, r.getHeight() - 2);

    if (isSeparator && style.drawsSeparatorBar)
    {
        // Rounding k down keeps the bar at least one pixel high whenever there is inner height: 20
        // gives k 9 and a bar of 2.
        const auto k = (int) (0.48f * (float) innerHeight);
        g.setColour (KTColours::greyText);
        g.fillRect (KTDrawing::area (r.getX() + 11, r.getY() + 1 + k, r.getWidth() - 22, innerHeight - 2 * k));
        return;
    }

    const auto inner = KTDrawing::area (r.getX() + 1, r.getY() + 1, r.getWidth() - 2, innerHeight);

    // An inactive item gets no highlight, but its text colour is chosen like any other's.
    if (isActive && isHighlighted)
    {
        g.setColour (KTColours::popupBackground);
        g.fillRect (inner);
    }

    auto colour = KTColours::whiteText;

    // The tick's colour wins over the menu's own, which wins over white.
    if (isTicked)
        colour = style.tickedText;
    else if (style.usesMenuTextColour && menuTextColour != nullptr)
        colour = *menuTextColour;

    const auto margin = (int) juce::jmin (KTDrawing::percent (inner.getWidth(), 5.0f), 5.0f);
    KTDrawing::drawFitted (g, text, KTDrawing::area (inner.getX() + margin, inner.getY(), inner.getWidth() - 2 * margin, inner.getHeight()),
                           popupFont.withHeight (KTDrawing::percent (innerHeight, style.textPercent)), colour);
}

juce::String KTComboDrawing::selectedItemText (const juce::ComboBox& box)
{
    const auto index = box.getSelectedItemIndex();
    // JUCE also reports -1 when the box's text differs from the selected item's, so typed text
    // gives an empty string here.
    return index < 0 ? juce::String() : box.getItemText (index);
}
