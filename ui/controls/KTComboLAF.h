#pragma once

#include "KTComboLookBase.h"

/** Combo boxes of the settings panel other than the MIDI-mapping rows, and their popups. */
class KTComboLAF : public KTComboLookBase
{
public:
    KTComboLAF();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTComboLAF)
};
