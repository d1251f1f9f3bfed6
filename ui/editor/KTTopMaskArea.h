#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The strip above the header, painted in the editor's background, so that popups
    parked behind the header never show above it. */
class KTTopMaskArea : public juce::Component
{
public:
    KTTopMaskArea();
    ~KTTopMaskArea() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTTopMaskArea)
};
