/*
 * Paints a toggle button through the same KTSlideSwitch painter as KTSwitchButton, with other
 * colours and the last style flag off.
 */
#include "KTSwitchButtonOctave.h"

#include "KTColours.h"
#include "KTSlideSwitch.h"

KTSwitchButtonOctave::KTSwitchButtonOctave (const juce::String& name)
    : juce::Button (name)
{
}

KTSwitchButtonOctave::~KTSwitchButtonOctave() = default;

void KTSwitchButtonOctave::paintButton (juce::Graphics& g, bool, bool)
{
    // Built at the first paint and shared by all instances.
    static const KTSlideSwitch::Style style { KTColours::whiteText, KTColours::controlBackground,
                                              KTColours::controlBackground, KTColours::editorBackground, false };
    KTSlideSwitch::paint (g, getLocalBounds(), getToggleState(), style);
}
