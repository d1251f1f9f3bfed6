#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings panel's tab bar: separate tabs with rounded top corners, the front one
    lighter; no bar background. */
class KTMidiDevicesTabsLAF : public juce::LookAndFeel_V4
{
public:
    KTMidiDevicesTabsLAF() = default;

    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTMidiDevicesTabsLAF)
};
