#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the editor puts its strips and extra panels at a given size.

    Every length is a percentage of the editor's width W or height H, truncated to whole
    pixels; sizes that would turn negative are 0. The "shown" rectangles are where an
    extra panel sits while it is open; the parked ones where it waits while closed. */
struct KTEditorLayout
{
    KTEditorLayout (int width, int height);

    int width, height;

    juce::Rectangle<int> topMask, header, controlPanel, sequencers, bottomPanel;

    juce::Rectangle<int> sidePanelShown, popupShown, infoShown;
    juce::Rectangle<int> presetsToggle, fastPresetsShown;

    /** Off the right edge, beside where the side panels show. */
    juce::Rectangle<int> sidePanelParked() const noexcept        { return sidePanelShown.withX (width); }

    /** Behind the header: where the closed popups wait after a layout pass. */
    juce::Rectangle<int> popupBehindHeader() const noexcept      { return popupShown.withY (header.getBottom() - popupShown.getHeight()); }

    /** Past the top edge, where the tempo popup slides out to. */
    juce::Rectangle<int> popupAboveTop() const noexcept          { return popupShown.withY (-popupShown.getHeight()); }

    juce::Rectangle<int> infoParked() const noexcept             { return infoShown.withY (-infoShown.getHeight()); }

    /** Below the bottom edge. */
    juce::Rectangle<int> fastPresetsParked() const noexcept      { return fastPresetsShown.withY (height); }
};
