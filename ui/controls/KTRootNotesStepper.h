#pragma once

#include "KTStepper.h"

/** The sequencer panel's root-notes count, 0..the riff's steps count when built (the
    panel moves the maximum with the steps count), in a dark rounded box between a
    "dec" and an "inc" arrow. */
class KTRootNotesStepper : public KTStepper
{
public:
    explicit KTRootNotesStepper (uint8_t stepsCount);
    ~KTRootNotesStepper() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTRootNotesStepper)
};
