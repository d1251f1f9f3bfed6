#pragma once

#include "KTComboDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the combo box looks have in common: their popup menus. Each look draws its own
    box and places its own label; the popup (background, items, font, item sizes, where
    it opens and in how many columns) follows the style it gives here. */
class KTComboLookBase : public juce::LookAndFeel_V4
{
public:
    struct Style
    {
        juce::Colour labelText, menuBackground, tickedText;
        float popupFontHeight;
        float itemTextPercent;          // of an item's inner height
        bool usesMenuTextColour;        // else unticked items are always white
        bool drawsSeparatorBar;         // else a separator is an empty item
        bool shortSeparators;
        int maxColumns;                 // 0: the framework's popup options
    };

    explicit KTComboLookBase (const Style&);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    const juce::Colour labelTextColour;
    const juce::Colour menuBackgroundColour;
    const juce::Colour tickedTextColour;

private:
    const Style style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTComboLookBase)
};
