/*
 * Fills the button with black at alpha 128 of 255, whatever its state.
 */
#include "KTMaskButton.h"

KTMaskButton::KTMaskButton() : juce::Button ({}) {}

KTMaskButton::~KTMaskButton() = default;

void KTMaskButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
}
