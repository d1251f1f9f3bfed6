#pragma once

#include "KTStepper.h"

/** The control panel's re-roll factor: how many loops a riff plays before the infinity
    mode rolls it again, 1..32, in a dark disc between a "dec" and an "inc" arrow. */
class KTInfinityStepper : public KTStepper
{
public:
    KTInfinityStepper();
    ~KTInfinityStepper() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTInfinityStepper)
};
