#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** The contact sheet is made of sections, each painted into a PNG of its own beside the
    icon sheet. A file of tests/tools adds one by defining a static ContactSheetSection:

        static const ContactSheetSection sliderBoxes { "slider-boxes", [] { return paintSliderBoxes(); } };

    which writes "contact-slider-boxes.png". Sections run in the order of their names. */
struct ContactSheetSection
{
    using Painter = std::function<juce::Image()>;

    ContactSheetSection (const char* name, Painter painter);

    struct Entry
    {
        juce::String name;
        Painter paint;
    };

    static std::vector<Entry>& all();
};
