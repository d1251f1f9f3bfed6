/*
 * Draws a step's note as a block in its pitch row and edits notes with the mouse while pitch mode
 * is on. A press erases, mutes, moves or creates a note and records where the gesture stands.
 * Drags carry on from that record, possibly into other columns than this view's own, and mouseUp
 * closes the undo step and resets the record to -1. Notes are painted in the other modes as well.
 */
#include "KTSequencerStepView.h"
#include "KTSequencerView.h"
#include "KTColours.h"

#include <cmath>

KTSequencerStepView::KTSequencerStepView (KTManager& m, KTSequencer& r, KTSequencerView& v, uint8_t i)
    : manager (m), riff (r), dice (r.getDice()), view (v), index (i)
{
}

bool KTSequencerStepView::editsAllowed (const juce::MouseEvent& e) const
{
    return manager.getLockMode() == lockModeNone && e.mods.isLeftButtonDown();
}

//==============================================================================
void KTSequencerStepView::mouseDown (const juce::MouseEvent& e)
{
    if (riff.getMode() != modePitch)
        return;

    const auto cell = view.cellAt (e);

    if (! cell.valid)
        return;

    lastStep = cell.column;
    lastPitch = cell.pitch;

    if (cell.column < 0 || cell.pitch < 0)
        return;

    anchorPitch = cell.pitch;
    manager.getUndoManager().startUndoableAction();     // closed by mouseUp, also when nothing changes

    if (! editsAllowed (e) || cell.column >= riff.getStepsCount())
        return;

    auto step = riff.getStep (cell.column);

    if (e.mods.isCommandDown())
    {
        // Clears the flag alone; the pitch and the other values stay in the stored step.
        step.initialized = false;
    }
    else if (step.initialized)
    {
        if (step.pitch == cell.pitch)
        {
            step.active = ! step.active;
            // Remembered so that a drag can spread this mute state instead of drawing notes.
            toggledStep = cell.column;
        }
        else
        {
            step.pitch = cell.pitch;
        }
    }
    else
    {
        // Starts from defaults, so nothing left over from an erased note comes back.
        step = KTStep();
        step.initialized = true;
        step.pitch = cell.pitch;
    }

    riff.setStep ((uint8_t) cell.column, step);
}

void KTSequencerStepView::mouseDrag (const juce::MouseEvent& e)
{
    if (riff.getMode() != modePitch)
        return;

    const auto cell = view.cellAt (e);

    if (! cell.valid || cell.pitch < 0 || (cell.column == lastStep && cell.pitch == lastPitch))
        return;

    const auto lastIndex = (int) riff.getStepsCount() - 1;
    auto c = cell.column;
    auto pitch = cell.pitch;

    if (c < 0 || c > lastIndex)
    {
        c = juce::jlimit (0, lastIndex, c);

        if (lastStep == c)
            return;
    }

    // Nothing is written, but the position is recorded, so a line drawn later starts at this cell.
    if (! editsAllowed (e) || lastStep < 0 || (e.mods.isShiftDown() && anchorPitch < 0))
    {
        lastStep = c;
        lastPitch = pitch;
        return;
    }

    // Holds the line on the pressed row, whatever row the pointer is in.
    if (e.mods.isShiftDown())
        pitch = anchorPitch;

    if (e.mods.isCommandDown())
    {
        auto step = riff.getStep (c);
        step.initialized = false;
        riff.setStep ((uint8_t) c, step);
    }
    else if (toggledStep >= 0 && pitch == anchorPitch && (e.mods.isShiftDown() || riff.getStep (c).pitch == anchorPitch))
    {
        // A drag after a mute click copies the new mute state along the row.
        auto step = riff.getStep (c);
        step.active = riff.getStep (toggledStep).active;
        riff.setStep ((uint8_t) c, step);
    }
    else
    {
        drawLineTo (c, pitch);
    }

    lastStep = c;
    lastPitch = pitch;
}

// Fills the steps passed over since the last event with a straight line: from step 2 at pitch 60
// to step 6 at pitch 64, step 4 gets 60 + 4 * 2 / 4 = 62. Passed steps keep their other values,
// while an empty target starts from defaults. A move within one column writes the target alone.
void KTSequencerStepView::drawLineTo (int c, int pitch)
{
    const auto distance = c - lastStep;
    const auto direction = distance > 0 ? 1 : -1;

    if (std::abs (distance) >= 2)
    {
        for (int i = lastStep + direction; i != c; i += direction)
        {
            auto step = riff.getStep (i);
            step.initialized = true;
            step.pitch = juce::roundToInt ((double) lastPitch + (double) (pitch - lastPitch) * (double) (i - lastStep) / (double) distance);
            riff.setStep ((uint8_t) i, step);
        }
    }

    auto step = riff.getStep (c);

    if (! step.initialized)
    {
        step = KTStep();
        step.initialized = true;
    }

    step.pitch = pitch;
    // Ends mute copying: the rest of the drag draws notes.
    toggledStep = -1;
    riff.setStep ((uint8_t) c, step);
}

void KTSequencerStepView::mouseUp (const juce::MouseEvent&)
{
    manager.getUndoManager().endUndoableAction();
    toggledStep = anchorPitch = lastStep = lastPitch = -1;
}

//==============================================================================
void KTSequencerStepView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (index == riff.getStepsCount() - 1)
        KTSequencerView::clipToLastColumn (g, w, h, h * 0.006f);

    const auto& step = riff.getStep (index);

    if (! step.initialized)
        return;

    const auto inRange = view.isInLoopRange (index);
    // The window's upper pitch is the top row: with an end of 72 and rows 10 high, pitch 70 starts
    // at 20.
    const auto top = (float) (dice.getPitch().getEnd() - step.pitch) * view.getRowHeight();

    if (step.active)
        g.setColour (KTColours::notes.withAlpha ((juce::uint8) (inRange ? 0xFF : 0xCC)));
    else
        g.setColour (KTColours::notesPaused);

    g.fillRect (0.0f, top, w, view.getRowHeight());

    // In the other modes the value bar paints the lock bars for its own values.
    if (riff.getMode() == modePitch && (step.lockPitch || dice.getLockPitch()))
        view.paintLockBars (g, w, h, index);
}
