#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The combo box and popup menu rules that the combo look-and-feel classes share: box
    shapes, the arrow, the popup options, item sizes and item drawing. */
class KTComboDrawing
{
public:
    /** How one family member draws the items of its popup. */
    struct ItemStyle
    {
        float textPercent;            // of the item's inner height
        juce::Colour tickedText;
        bool usesMenuTextColour;      // else unticked items are always whiteText
        bool drawsSeparatorBar;       // else a separator is drawn as an empty item
    };

    /** A rounded rectangle over the box; the bottom corners are square while open. */
    static void fillBox (juce::Graphics&, juce::Rectangle<float>, float cornerRadius, bool roundBottom, juce::Colour);

    /** The down arrow in the square at the right end of the box. */
    static void drawArrow (juce::Graphics&, int width, int height, bool popupOpen);

    /** Targets the box, at least its width, the label's height per item, and no scroll to
        the selected item: long lists open at their top. */
    static juce::PopupMenu::Options popupOptions (juce::ComboBox&, juce::Label&, int maxColumns);

    /** The label's area in the pill boxes: from half the height in, up to the square of
        the arrow at the right end (empty when the box is too narrow). */
    static juce::Rectangle<int> labelAreaBesideArrow (const juce::ComboBox&);

    /** Places the label, centred, with the family's font at the given height. */
    static void placeLabel (juce::Label&, juce::Rectangle<int> area, float fontHeight);

    /** The label gives the box every click, its own and its children's. */
    static void passClicksThrough (juce::Label&);

    /** Item height from the standard height (or the font when there is none), the font
        shrunk to fit it, and width = text width + item height. */
    static void idealItemSize (juce::Font popupFont, const juce::String& text, bool isSeparator, int standardItemHeight,
                               bool shortSeparators, int& idealWidth, int& idealHeight);

    static void drawItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                          bool isHighlighted, bool isTicked, const juce::String& text, const juce::Colour* menuTextColour,
                          const juce::Font& popupFont, const ItemStyle&);

    /** The text of the selected item, empty when nothing is selected. */
    static juce::String selectedItemText (const juce::ComboBox&);
};
