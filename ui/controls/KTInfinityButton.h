#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The control panel's infinity on/off toggle, drawn as the lit or the dark infinity
    sign. The owner makes it toggle on click and listens to it. */
class KTInfinityButton : public juce::Button
{
public:
    KTInfinityButton();
    ~KTInfinityButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTInfinityButton)
};
