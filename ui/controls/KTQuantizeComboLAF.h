#pragma once

#include "KTComboLookBase.h"

/** The quantize combo: a framed box with a "Q" before the value, and its popup. */
class KTQuantizeComboLAF : public KTComboLookBase
{
public:
    KTQuantizeComboLAF();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTQuantizeComboLAF)
};
