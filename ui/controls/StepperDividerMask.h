#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain patch in the control background that the sequencer panel lays over the
    seam between two of its controls. Paints only. */
class StepperDividerMask : public juce::Component
{
public:
    StepperDividerMask();
    ~StepperDividerMask() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperDividerMask)
};
