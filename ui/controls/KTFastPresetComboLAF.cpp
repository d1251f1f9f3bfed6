/*
 * Paints the fast-slot combo and places its label, leaving the shape itself to KTComboDrawing and
 * the remaining look to the values handed to the base class.
 */
#include "KTFastPresetComboLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

KTFastPresetComboLAF::KTFastPresetComboLAF()
    : KTComboLookBase ({ KTColours::whiteText, KTColours::controlBackground, KTColours::blueText, 23.0f, 90.0f, false, false, false, 0 })
{
}

void KTFastPresetComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The first item ("-") or no selection means no slot is assigned.
    const auto assigned = box.getSelectedItemIndex() > 0;
    // Half of this height is the corner radius: a box 20 high gets 10, which makes its ends
    // semicircles.
    const auto bounds = KTDrawing::area (0.0f, 0.0f, (float) width, (float) height);
    KTComboDrawing::fillBox (g, bounds, bounds.getHeight() * 0.5f, ! box.isPopupActive(),
                             assigned ? KTColours::gradientLeft : KTColours::controlBackground);
}

void KTFastPresetComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    KTComboDrawing::placeLabel (label, box.getLocalBounds(), KTDrawing::percent (box.getHeight(), 85.0f));
}
