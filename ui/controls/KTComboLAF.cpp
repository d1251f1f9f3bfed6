#include "KTComboLAF.h"

#include "KTColours.h"
#include "KTComboDrawing.h"
#include "KTDrawing.h"

KTComboLAF::KTComboLAF()
    : labelTextColour (KTColours::whiteText),
      menuBackgroundColour (KTColours::controlBackground),
      tickedTextColour (KTColours::blueText)
{
}

void KTComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (KTColours::controlBackground);
}

void KTComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                    bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                    const juce::Drawable*, const juce::Colour* textColour)
{
    KTComboDrawing::drawItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, textColour,
                              getPopupMenuFont(), { 45.0f, tickedTextColour, false, false });
}

juce::Font KTComboLAF::getPopupMenuFont()
{
    return KTDrawing::font (12.0f);
}

void KTComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                            int& idealWidth, int& idealHeight)
{
    KTComboDrawing::idealItemSize (getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, false, idealWidth, idealHeight);
}

juce::Component* KTComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void KTComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto open = box.isPopupActive();
    KTComboDrawing::fillBox (g, KTDrawing::area (0.0f, 0.0f, (float) width, (float) height),
                             KTDrawing::percent (height, 50.0f), ! open, KTColours::controlBackground);
    KTComboDrawing::drawArrow (g, width, height, open);
}

void KTComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Unlike the scale combo, the label keeps the click handling the framework gives it.
    label.setColour (juce::Label::textColourId, labelTextColour);
    KTComboDrawing::placeLabel (label, KTComboDrawing::labelAreaBesideArrow (box), KTDrawing::percent (box.getHeight(), 40.0f));
}

juce::PopupMenu::Options KTComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return KTComboDrawing::popupOptions (box, label, 6);
}
