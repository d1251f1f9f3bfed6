#pragma once

#include "KTComboLookBase.h"

/** Controller combos of the MIDI-mapping rows: a pill, blue while a controller is
    assigned (any item but "-"), and a popup with large items in up to 4 columns. */
class KTMidiMappingComboLAF : public KTComboLookBase
{
public:
    KTMidiMappingComboLAF();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTMidiMappingComboLAF)
};
