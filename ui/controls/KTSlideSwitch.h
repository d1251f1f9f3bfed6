#pragma once

#include <juce_graphics/juce_graphics.h>

/** The "ON"/"OFF" slide switch that KTSwitchButton and KTSwitchButtonOctave draw: the
    two words left and right, a track between them and a knob at the "ON" end while the
    switch is on. Only the colours, and whether a glowing state dot sits below the
    lit end, tell the two apart. */
struct KTSlideSwitch
{
    struct Style
    {
        juce::Colour litText, unlitText, track, knob;
        bool stateDot;
    };

    static void paint (juce::Graphics& g, juce::Rectangle<int> bounds, bool on, const Style& style);
};
