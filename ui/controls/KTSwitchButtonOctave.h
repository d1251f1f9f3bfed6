#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The root-notes switch of the sequencer panel: the slide switch of KTSwitchButton in
    darker colours, without the state dot. The owner makes it toggle on click. */
class KTSwitchButtonOctave : public juce::Button
{
public:
    explicit KTSwitchButtonOctave (const juce::String& name = {});
    ~KTSwitchButtonOctave() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSwitchButtonOctave)
};
