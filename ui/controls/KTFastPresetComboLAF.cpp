#include "KTFastPresetComboLAF.h"

#include "KTColours.h"
#include "KTComboDrawing.h"
#include "KTDrawing.h"

void KTFastPresetComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (KTColours::controlBackground);
}

void KTFastPresetComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                              bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                              const juce::Drawable*, const juce::Colour* textColour)
{
    KTComboDrawing::drawItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, textColour,
                              getPopupMenuFont(), { 90.0f, KTColours::blueText, false, false });
}

juce::Font KTFastPresetComboLAF::getPopupMenuFont()
{
    return KTDrawing::font (23.0f);
}

void KTFastPresetComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                      int& idealWidth, int& idealHeight)
{
    KTComboDrawing::idealItemSize (getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, false, idealWidth, idealHeight);
}

juce::Component* KTFastPresetComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void KTFastPresetComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The first item ("-") or no selection means no slot is assigned.
    const auto assigned = box.getSelectedItemIndex() > 0;
    const auto bounds = KTDrawing::area (0.0f, 0.0f, (float) width, (float) height);
    KTComboDrawing::fillBox (g, bounds, bounds.getHeight() * 0.5f, ! box.isPopupActive(),
                             assigned ? KTColours::gradientLeft : KTColours::controlBackground);
}

void KTFastPresetComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    KTComboDrawing::placeLabel (label, box.getLocalBounds(), KTDrawing::percent (box.getHeight(), 85.0f));
}
