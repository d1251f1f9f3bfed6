#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tie and sustain switches of the sequencer panel: an "ON"/"OFF" slide switch with
    a glowing dot below the lit end. The owner makes it toggle on click. */
class KTSwitchButton : public juce::Button
{
public:
    explicit KTSwitchButton (const juce::String& name = {});
    ~KTSwitchButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSwitchButton)
};
