/*
 * Covers its bounds with one flat fill.
 */
#include "StepperDividerMask.h"

#include "KTColours.h"

StepperDividerMask::StepperDividerMask()
{
    // Clicks reach whatever lies beneath the patch.
    setInterceptsMouseClicks (false, false);
}

StepperDividerMask::~StepperDividerMask() = default;

void StepperDividerMask::paint (juce::Graphics& g)
{
    g.fillAll (KTColours::controlBackground);
}
