/*
 * Shows a range of riff steps as a bar and lets the mouse move its start, its end or the whole of
 * it. start and end are inclusive cell indices; mouse positions become cells through cellAt(),
 * which relies on cellWidth matching the current width and step count. A press picks the drag
 * mode, drags update the range and tell the listeners, and the release closes the undo action that
 * the changes opened. Double click selects all steps.
 */
#include "KTRangeBar.h"
#include "KTColours.h"

#include <cmath>

KTRangeBar::KTRangeBar (KTManager& m, uint8_t riffIndex)
    : manager (m), riff (m.getRiff (riffIndex))
{
    end = lastStep();
    riff.addListener (this);
}

KTRangeBar::~KTRangeBar()
{
    // Pairs with addListener() in the constructor, so the riff never calls a destroyed bar.
    riff.removeListener (this);
}

uint8_t KTRangeBar::lastStep() const noexcept
{
    // An empty riff counts as one step: the result is 0 instead of wrapping round to 255.
    return (uint8_t) (std::max ((int) riff.getStepsCount(), 1) - 1);
}

// Has to run whenever the width or the step count changes, as hit testing reads the stored
// cellWidth.
void KTRangeBar::updateCellWidth()
{
    cellWidth = (float) getWidth() / (float) std::max ((int) riff.getStepsCount(), 1);
}

//==============================================================================
void KTRangeBar::setRange (uint8_t newStart, uint8_t newEnd, bool notify)
{
    newStart = std::min (newStart, lastStep());
    newEnd   = std::min (newEnd, lastStep());

    if (newStart == start && newEnd == end)
        return;

    start = newStart;
    end = newEnd;
    repaint();

    // Without notify the bar is only redrawn: listeners hear nothing and no undo action is opened.
    if (notify)
    {
        // A programmatic edit is a whole gesture of its own: nothing else would close it.
        auto& undo = manager.getUndoManager();
        undo.startUndoableAction();
        listeners.call ([this] (Listener& l) { l.rangeAdjusted (start, end); });
        undo.endUndoableAction();
    }
}

//==============================================================================
int KTRangeBar::cellAt (float x) const noexcept
{
    if (x < 0.0f || x >= (float) getWidth() || cellWidth <= 0.0f)
        return -1;

    // With cells 10 wide, x = 37 gives cell 3. The min catches a division that rounds up to the
    // step count at the right edge.
    return std::min ((int) std::floor (x / cellWidth), (int) lastStep());
}

bool KTRangeBar::isOnStartHandle (float x) const noexcept
{
    // The handle is the left 60% of the start cell. The end handle is the right 40% plus an
    // overlap, so in a one-cell range both stay reachable: with 10-wide cells the start, tested
    // first, takes the first 6 pixels and the end the rest.
    return cellAt (x) == (int) start && x < (float) start * cellWidth + 0.6f * cellWidth;
}

bool KTRangeBar::isOnEndHandle (float x) const noexcept
{
    return cellAt (x) == (int) end && x > (float) end * cellWidth + 0.4f * cellWidth;
}

// Shared by both edges: edge refers to the start or end member itself, and report is the listener
// method to call with its new value. cell must not be negative, as the cast would wrap it; the
// mouse handlers filter out -1 first. The undo action opened here stays open until mouseUp().
void KTRangeBar::moveEdgeTo (int cell, uint8_t& edge, void (Listener::*report) (uint8_t))
{
    const auto c = (uint8_t) std::min (cell, (int) lastStep());

    if (c == edge)
        return;

    edge = c;
    repaint();
    manager.getUndoManager().startUndoableAction();
    listeners.call ([this, &edge, report] (Listener& l) { (l.*report) (edge); });
}

void KTRangeBar::moveStartTo (int cell)     { moveEdgeTo (cell, start, &Listener::rangeMinAdjusted); }
void KTRangeBar::moveEndTo (int cell)       { moveEdgeTo (cell, end, &Listener::rangeMaxAdjusted); }

void KTRangeBar::moveWholeRangeTo (int cell)
{
    if (cell == (int) anchorCell)
        return;

    const int count = (int) lastStep() + 1;
    const int d = cell - (int) anchorCell;
    int newStart, newEnd;

    // With 8 steps, moving 2..4 by -3 gives 0..2, while moving 4..6 by +2 gives 4..7.
    if ((int) start + d < 0)
    {
        // Against the left edge the range keeps its length.
        newStart = 0;
        newEnd = std::min ((int) end - (int) start, count - 1);
    }
    else if ((int) end + d >= count)
    {
        // Against the right edge the end stops and the start stays: the range grows.
        newStart = std::min ((int) start, count - 1);
        newEnd = count - 1;
    }
    else
    {
        newStart = std::min ((int) start + d, count - 1);
        newEnd = std::min ((int) end + d, count - 1);
    }

    // The anchor follows the mouse even when the range is stopped at an edge, so turning back
    // moves it at once.
    anchorCell = (uint8_t) cell;
    showAdjustedRange ((uint8_t) newStart, (uint8_t) newEnd);
}

void KTRangeBar::showAdjustedRange (uint8_t newStart, uint8_t newEnd)
{
    if (newStart == start && newEnd == end)
        return;

    start = newStart;
    end = newEnd;
    repaint();
    manager.getUndoManager().startUndoableAction();
    listeners.call ([this] (Listener& l) { l.rangeAdjusted (start, end); });
}

//==============================================================================
void KTRangeBar::mouseMove (const juce::MouseEvent& e)
{
    const auto x = e.position.x;

    if (isOnStartHandle (x))
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (isOnEndHandle (x))
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void KTRangeBar::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// Handles are tested before the inside of the range, otherwise they could never be caught. A press
// outside the range moves the nearer edge there at once and goes on as a drag of that edge.
void KTRangeBar::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.position.x;
    const auto c = cellAt (x);

    if (c < 0)
        dragMode = dragNone;
    else if (isOnStartHandle (x))
        dragMode = dragStart;
    else if (isOnEndHandle (x))
        dragMode = dragEnd;
    else if (c >= (int) start && c <= (int) end)
        dragMode = dragWhole;
    else if (c < (int) start)
    {
        moveStartTo (c);
        dragMode = dragStart;
    }
    else
    {
        moveEndTo (c);
        dragMode = dragEnd;
    }

    anchorCell = (uint8_t) std::max (c, 0);
}

void KTRangeBar::mouseDrag (const juce::MouseEvent& e)
{
    const auto c = cellAt (e.position.x);

    // Outside the bar the range keeps its last position.
    if (c < 0)
        return;

    switch (dragMode)
    {
        case dragStart:
            // The start never passes the end: a drag beyond it is ignored, not clamped.
            if (c != (int) start && c <= (int) end)
                moveStartTo (c);
            break;

        case dragEnd:
            if (c != (int) end && c >= (int) start)
                moveEndTo (c);
            break;

        case dragWhole:
            moveWholeRangeTo (c);
            break;

        default:
            break;
    }
}

void KTRangeBar::mouseUp (const juce::MouseEvent&)
{
    // Runs after each press, even one that changed nothing, so it can arrive without a start
    // before it.
    manager.getUndoManager().endUndoableAction();
    dragMode = dragNone;
}

void KTRangeBar::mouseDoubleClick (const juce::MouseEvent&)
{
    if (start != 0 || end != lastStep())
    {
        start = 0;
        end = lastStep();
        repaint();

        auto& undo = manager.getUndoManager();
        undo.startUndoableAction();
        listeners.call ([this] (Listener& l) { l.rangeAdjusted (start, end); });
        undo.endUndoableAction();
    }

    flash();
}

void KTRangeBar::flash()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Stops a fade still running from an earlier double click. The target bounds are the current
    // ones, so only the alpha changes, from 0 to 1 in 100 ms.
    animator.cancelAnimation (this, false);
    setAlpha (0.0f);
    animator.animateComponent (this, getBounds(), 1.0f, 100, false, 1.0, 1.0);
}

//==============================================================================
void KTRangeBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto count = (float) (lastStep() + 1);
    const auto radius = h * 0.5f;

    g.setColour (KTColours::editorBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, radius);

    const auto xL = (float) juce::roundToInt (w * (float) start / count);
    // end is inclusive, hence the + 1: at 160 wide with 16 steps, 2..5 spans x 20 to 60.
    const auto xR = (float) juce::roundToInt (w * (float) (end + 1) / count);
    const auto left = std::min (xL, xR);
    const auto width = std::max (xR - xL, 0.0f);

    g.setGradientFill (juce::ColourGradient (KTColours::gradientLeft, left, 0.0f,
                                             KTColours::gradientRight, left + width, 0.0f, false));
    g.fillRoundedRectangle (left, 0.0f, width, h, radius);

    // The handle dots sit inside the rounded ends: a height of 20 gives dots 12 across, 4 from the
    // edge.
    const auto r = h * 0.2f;
    const auto d = h - 2.0f * r;
    g.setColour (KTColours::editorBackground);
    g.fillEllipse (xL + r, r, d, d);
    g.fillEllipse (xR - h + r, r, d, d);
}

void KTRangeBar::resized()
{
    updateCellWidth();
}

void KTRangeBar::stepsCountChanged (uint8_t)
{
    updateCellWidth();
    repaint();
}
