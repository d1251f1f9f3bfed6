/*
 * Draws a pill-shaped box and places its label beside the arrow; the popup's look comes entirely
 * from the style handed to the base class.
 */
#include "KTComboLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

// The values go by position: font height 12, item text at 45 percent, then menu text colour,
// separator bar and short separators all off, and up to 6 columns.
KTComboLAF::KTComboLAF()
    : KTComboLookBase ({ KTColours::whiteText, KTColours::controlBackground, KTColours::blueText, 12.0f, 45.0f, false, false, false, 6 })
{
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
