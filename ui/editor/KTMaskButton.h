#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark layer behind an open side panel, popup or info panel; a click on it closes
    the panel (the editor listens to it). */
class KTMaskButton : public juce::Button
{
public:
    KTMaskButton();
    ~KTMaskButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTMaskButton)
};
