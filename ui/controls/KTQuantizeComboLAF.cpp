#include "KTQuantizeComboLAF.h"

#include "KTColours.h"
#include "KTComboDrawing.h"
#include "KTDrawing.h"

KTQuantizeComboLAF::KTQuantizeComboLAF()
    : labelTextColour (KTColours::whiteText),
      menuBackgroundColour (KTColours::editorBackground),
      tickedTextColour (KTColours::blueText)
{
}

void KTQuantizeComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (menuBackgroundColour);
}

void KTQuantizeComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                            bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&,
                                            const juce::Drawable*, const juce::Colour* textColour)
{
    KTComboDrawing::drawItem (g, area, isSeparator, isActive, isHighlighted, isTicked, text, textColour,
                              getPopupMenuFont(), { 45.0f, tickedTextColour, false, false });
}

juce::Font KTQuantizeComboLAF::getPopupMenuFont()
{
    return KTDrawing::font (12.0f);
}

void KTQuantizeComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    KTComboDrawing::idealItemSize (getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, true, idealWidth, idealHeight);
}

juce::Component* KTQuantizeComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void KTQuantizeComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto open = box.isPopupActive();
    const auto w = (float) width;
    const auto h = (float) height;
    const auto corner = KTDrawing::percent (height, 13.0f);
    const auto frame = KTDrawing::percent (height, 11.0f);

    KTDrawing::fillRounded (g, KTDrawing::area (0.0f, 0.0f, w, h), corner, KTColours::editorBackground);
    KTComboDrawing::fillBox (g, KTDrawing::area (0.5f * frame, 0.5f * frame, w - frame, h - frame), corner, ! open,
                             KTColours::controlBackground);
    KTComboDrawing::drawArrow (g, width, height, open);

    const auto textWidth = width - juce::jmin (width, height);
    KTDrawing::drawPlain (g, "Q", KTDrawing::area (juce::roundToInt (KTDrawing::percent (textWidth, 15.0f)), 0, textWidth, height),
                          KTDrawing::font (KTDrawing::percent (height, 40.0f)), KTColours::whiteText, juce::Justification::centredLeft);
}

void KTQuantizeComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    KTComboDrawing::passClicksThrough (label);
    label.setColour (juce::Label::textColourId, labelTextColour);
    KTComboDrawing::placeLabel (label, box.getLocalBounds(), KTDrawing::percent (box.getHeight(), 40.0f));
}

juce::PopupMenu::Options KTQuantizeComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return KTComboDrawing::popupOptions (box, label, 6);
}
