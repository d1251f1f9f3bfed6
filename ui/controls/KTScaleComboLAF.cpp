/*
 * Draws the scale combo's box, arrow and label in colours held by KTComboLookBase. The default
 * constructor hands its fixed colours to the other one, so both share the same sizes.
 */
#include "KTScaleComboLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

KTScaleComboLAF::KTScaleComboLAF()
    : KTScaleComboLAF (KTColours::whiteText, KTColours::controlBackground, KTColours::blueText)
{
}

KTScaleComboLAF::KTScaleComboLAF (juce::Colour labelText, juce::Colour menuBackground, juce::Colour tickedText)
    : KTComboLookBase ({ labelText, menuBackground, tickedText, 12.0f, 45.0f, true, true, true, 6 })
{
}

void KTScaleComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // An open popup changes both the box's lower edge and the arrow, so the state is read once for
    // the two.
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
