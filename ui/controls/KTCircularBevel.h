#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A dark pill with a faint light edge at its top left, set into the control panel
    behind groups of buttons. Paints only. */
class KTCircularBevel : public juce::Component
{
public:
    KTCircularBevel();
    ~KTCircularBevel() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTCircularBevel)
};
