#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The sequencer panel's vertical pitch scroll bar: a narrow pill track and a white thumb,
    no buttons. */
class KTPitchScrollBarLAF : public juce::LookAndFeel_V4
{
public:
    KTPitchScrollBarLAF() = default;

    bool areScrollbarButtonsVisible() override;
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTPitchScrollBarLAF)
};
