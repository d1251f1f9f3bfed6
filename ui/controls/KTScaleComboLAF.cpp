#include "KTScaleComboLAF.h"

#include "KTColours.h"
#include "KTComboDrawing.h"
#include "KTDrawing.h"
#include "KTFonts.h"

KTScaleComboLAF::KTScaleComboLAF()
    : KTScaleComboLAF (KTColours::whiteText, KTColours::controlBackground, KTColours::blueText)
{
}

KTScaleComboLAF::KTScaleComboLAF (juce::Colour labelText, juce::Colour menuBackground, juce::Colour tickedText)
    : labelTextColour (labelText),
      menuBackgroundColour (menuBackground),
      tickedTextColour (tickedText)
{
}

void KTScaleComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (menuBackgroundColour);
}

void KTScaleComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                         bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                         const juce::Drawable*, const juce::Colour* textColour)
{
    KTComboDrawing::drawItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, textColour,
                              getPopupMenuFont(), { 45.0f, tickedTextColour, true, true });
}

juce::Font KTScaleComboLAF::getPopupMenuFont()
{
    return KTDrawing::font (12.0f);
}

void KTScaleComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    KTComboDrawing::idealItemSize (getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, true, idealWidth, idealHeight);
}

juce::Component* KTScaleComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void KTScaleComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto open = box.isPopupActive();
    KTComboDrawing::fillBox (g, KTDrawing::area (0.0f, 0.0f, (float) width, (float) height),
                             KTDrawing::percent (height, 50.0f), ! open, menuBackgroundColour);
    KTComboDrawing::drawArrow (g, width, height, open);
}

void KTScaleComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    KTComboDrawing::passClicksThrough (label);
    label.setColour (juce::Label::textColourId, labelTextColour);
    KTComboDrawing::placeLabel (label, KTComboDrawing::labelAreaBesideArrow (box), KTDrawing::percent (box.getHeight(), 40.0f));
}

juce::PopupMenu::Options KTScaleComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return KTComboDrawing::popupOptions (box, label, 6);
}
