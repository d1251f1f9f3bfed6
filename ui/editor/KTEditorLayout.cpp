/*
 * Works out from a width and a height where the editor's strips and extra panels go, all in the
 * constructor. The strips are cut from one shrinking area, and the sequencers take what is left.
 * The side panel, popup and info panel are placed straight from w and h, while the presets toggle
 * and the fast presets are placed inside the bottom strip, so that strip must be cut before them.
 */
#include "KTEditorLayout.h"

#include "KTDrawing.h"

namespace
{
    using P = KTDrawing;

    int nonNegative (int v) noexcept     { return juce::jmax (0, v); }
}

KTEditorLayout::KTEditorLayout (int w, int h)
    : width (w), height (h)
{
    auto area = juce::Rectangle<int> (0, 0, nonNegative (w), nonNegative (h));

    // Each strip takes what it asks for or what is left, whichever is less.
    topMask      = area.removeFromTop (P::pixels (h, 1.0f));
    header       = area.removeFromTop (P::pixels (h, 8.8f));
    controlPanel = area.removeFromTop (P::pixels (h, 15.5f));
    bottomPanel  = area.removeFromBottom (P::pixels (h, 10.4f));
    sequencers   = area;

    const int sideWidth = juce::jmin (P::pixels (w, 40.0f), w);
    const int panelTop = P::pixels (h, 10.0f);
    const int margin = P::pixels (h, 1.0f);
    // The margin comes off the width, not the x, and so shows as a gap at the right: at 1000 by
    // 600 the panel starts at 600, is 394 wide and ends 6 short of the edge.
    sidePanelShown = { w - sideWidth, panelTop, nonNegative (sideWidth - margin),
                       nonNegative (nonNegative (h - margin) - panelTop) };

    const int popupWidth = nonNegative (P::pixels (w, 25.0f));
    const int popupHeight = nonNegative (P::pixels (h, 15.0f));
    popupShown = { w / 2 - popupWidth / 2, panelTop, popupWidth, popupHeight };

    const int infoX = P::pixels (w, 26.7f);
    const int infoY = P::pixels (h, 22.5f);
    infoShown = { infoX, infoY, nonNegative (w - 2 * infoX),
                  nonNegative (nonNegative (h - infoY) - P::pixels (h, 18.8f)) };

    const auto& b = bottomPanel;
    const int toggleInsetX = P::pixels (w, 2.5f);
    const int toggleInsetY = P::pixels (h, 4.0f);
    presetsToggle = { b.getX() + toggleInsetX, b.getY() + toggleInsetY,
                      nonNegative (juce::jmin (P::pixels (w, 12.4f), b.getWidth()) - 2 * toggleInsetX),
                      nonNegative (b.getHeight() - 2 * toggleInsetY) };

    const int fastInsetX = P::pixels (w, 13.1f);
    const int fastInsetY = P::pixels (h, 0.6f);
    // Inset at both sides but only at the top, so it reaches down to the strip's bottom edge.
    fastPresetsShown = { b.getX() + fastInsetX, b.getY() + fastInsetY,
                         nonNegative (b.getWidth() - 2 * fastInsetX),
                         nonNegative (nonNegative (b.getHeight()) - fastInsetY) };
}
