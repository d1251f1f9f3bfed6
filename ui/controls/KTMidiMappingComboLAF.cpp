/*
 * Paints a combo as a pill whose colour is decided on each paint from the selected item's text, so
 * no separate assigned flag is kept. The popup's look comes from the settings handed to the base
 * class.
 */
#include "KTMidiMappingComboLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

KTMidiMappingComboLAF::KTMidiMappingComboLAF()
    : KTComboLookBase ({ KTColours::whiteText, KTColours::controlBackground, KTColours::blueText, 23.0f, 90.0f, false, false, false, 4 })
{
}

void KTMidiMappingComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // "-" is the unassigned entry.
    const auto assigned = KTComboDrawing::selectedItemText (box) != "-";
    KTDrawing::fillPill (g, KTDrawing::area (0.0f, 0.0f, (float) width, (float) height),
                         assigned ? KTColours::gradientLeft : KTColours::controlBackground);
}

// Places the label over the whole box, since this pill has no arrow to leave room for.
void KTMidiMappingComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    KTComboDrawing::placeLabel (label, box.getLocalBounds(), KTDrawing::percent (box.getHeight(), 85.0f));
}
