/*
 * Answers the framework's popup callbacks from one style, copied at construction and constant
 * afterwards. Sizing and drawing both start from getPopupMenuFont, so an override of it reaches
 * both.
 */
#include "KTComboLookBase.h"

#include "KTDrawing.h"

// The three colours are copied out as public members; the label's is not used here but is there
// for derived looks.
KTComboLookBase::KTComboLookBase (const Style& s)
    : labelTextColour (s.labelText),
      menuBackgroundColour (s.menuBackground),
      tickedTextColour (s.tickedText),
      style (s)
{
}

void KTComboLookBase::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (menuBackgroundColour);
}

void KTComboLookBase::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                         bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                         const juce::Drawable*, const juce::Colour* textColour)
{
    // The braces fill ItemStyle by position, so its field order matters. Submenu flag, shortcut
    // text and icon are ignored: items show only their text.
    KTComboDrawing::drawItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, textColour, getPopupMenuFont(),
                              { style.itemTextPercent, tickedTextColour, style.usesMenuTextColour, style.drawsSeparatorBar });
}

juce::Font KTComboLookBase::getPopupMenuFont()
{
    return KTDrawing::font (style.popupFontHeight);
}

void KTComboLookBase::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    KTComboDrawing::idealItemSize (getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, style.shortSeparators,
                                   idealWidth, idealHeight);
}

juce::Component* KTComboLookBase::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

juce::PopupMenu::Options KTComboLookBase::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Zero or less means no column limit of its own, and the framework's options apply unchanged.
    if (style.maxColumns <= 0)
        return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);

    return KTComboDrawing::popupOptions (box, label, style.maxColumns);
}
