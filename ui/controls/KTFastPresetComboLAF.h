#pragma once

#include "KTComboLookBase.h"

/** Fast-slot combos of the preset rows: a pill, blue while a slot is chosen (any item
    but the first), square below while its popup is open. */
class KTFastPresetComboLAF : public KTComboLookBase
{
public:
    KTFastPresetComboLAF();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTFastPresetComboLAF)
};
