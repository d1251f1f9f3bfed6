/*
 * Draws a scroll bar as a track with a thumb over it, and no end buttons. The orientation flag is
 * ignored and the thumb position is used as a y coordinate, so the look suits vertical bars only.
 */
#include "KTPitchScrollBarLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

bool KTPitchScrollBarLAF::areScrollbarButtonsVisible()
{
    return false;
}

void KTPitchScrollBarLAF::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool)
{
}

void KTPitchScrollBarLAF::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int,
                                         bool, int thumbStartPosition, int thumbSize, bool, bool)
{
    const auto w = (float) bar.getWidth();
    const auto h = (float) bar.getHeight();
    const auto track = KTDrawing::area (0.35f * (float) width, 0.0f, w - 0.7f * (float) width, h);
    KTDrawing::fillRounded (g, track, track.getWidth() * 0.5f, KTColours::editorBackground);

    // For a bar 20 wide, o is 7 and the thumb 6 wide, in line with the track.
    const auto o = KTDrawing::pixels (bar.getWidth(), 36.0f);
    KTDrawing::fillRounded (g, KTDrawing::area ((float) (x + o), (float) thumbStartPosition, (float) (width - 2 * o), (float) thumbSize),
                            KTDrawing::percent (w, 14.0f), KTColours::controlWhite);
}

int KTPitchScrollBarLAF::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // A tenth of the bar's height keeps the thumb large enough to grab when the content is long.
    return KTDrawing::pixels (bar.getHeight(), 10.0f);
}
