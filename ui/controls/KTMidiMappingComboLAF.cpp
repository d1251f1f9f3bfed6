#include "KTMidiMappingComboLAF.h"

#include "KTColours.h"
#include "KTComboDrawing.h"
#include "KTDrawing.h"

void KTMidiMappingComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (KTColours::controlBackground);
}

void KTMidiMappingComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                               bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                               const juce::Drawable*, const juce::Colour* textColour)
{
    KTComboDrawing::drawItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, textColour,
                              getPopupMenuFont(), { 90.0f, KTColours::blueText, false, false });
}

juce::Font KTMidiMappingComboLAF::getPopupMenuFont()
{
    return KTDrawing::font (23.0f);
}

void KTMidiMappingComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                       int& idealWidth, int& idealHeight)
{
    KTComboDrawing::idealItemSize (getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, false, idealWidth, idealHeight);
}

juce::Component* KTMidiMappingComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void KTMidiMappingComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // "-" is the unassigned entry.
    const auto assigned = KTComboDrawing::selectedItemText (box) != "-";
    KTDrawing::fillPill (g, KTDrawing::area (0.0f, 0.0f, (float) width, (float) height),
                         assigned ? KTColours::gradientLeft : KTColours::controlBackground);
}

void KTMidiMappingComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    KTComboDrawing::placeLabel (label, box.getLocalBounds(), KTDrawing::percent (box.getHeight(), 85.0f));
}

juce::PopupMenu::Options KTMidiMappingComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return KTComboDrawing::popupOptions (box, label, 4);
}
