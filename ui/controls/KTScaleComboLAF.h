#pragma once

#include "KTComboLookBase.h"

/** The scale combo and its popup (the user-scale items paint through it too): the box
    joins its open popup with a straight lower edge; separators are thin grey bars. */
class KTScaleComboLAF : public KTComboLookBase
{
public:
    KTScaleComboLAF();

    /** The same look with colours of the owner's choice (fixed from then on). */
    KTScaleComboLAF (juce::Colour labelText, juce::Colour menuBackground, juce::Colour tickedText);

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTScaleComboLAF)
};
