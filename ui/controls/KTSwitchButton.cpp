/*
 * Paints a toggle button as a slide switch by handing its bounds and toggle state to
 * KTSlideSwitch.
 */
#include "KTSwitchButton.h"

#include "KTColours.h"
#include "KTSlideSwitch.h"

KTSwitchButton::KTSwitchButton (const juce::String& name)
    : juce::Button (name)
{
}

KTSwitchButton::~KTSwitchButton() = default;

void KTSwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Built at the first paint, then shared by all instances.
    static const KTSlideSwitch::Style style { KTColours::whiteText, KTColours::greyText,
                                              KTColours::controlWhite, KTColours::controlBackground, true };
    KTSlideSwitch::paint (g, getLocalBounds(), getToggleState(), style);
}
