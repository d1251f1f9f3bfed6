#pragma once

#include "KTManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The loop range bar: one cell per step of the riff; the user drags the first and last
    step of the play range by their handles, moves the whole range by its body, presses
    beside the range to jump an end there, or double-clicks to play all steps.

    The bar does not write the riff: it reports every change to its listeners (the
    sequencer panel applies it to its riff, or to all four in all-riffs mode) and keeps
    the undo step of the gesture itself. */
class KTRangeBar : public juce::Component,
                   public KTSequencer::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void rangeMinAdjusted (uint8_t start) = 0;
        virtual void rangeMaxAdjusted (uint8_t end) = 0;
        virtual void rangeAdjusted (uint8_t start, uint8_t end) = 0;
    };

    /** What a drag does. */
    enum DragMode : int
    {
        dragStart = 0,
        dragEnd,
        dragWhole,
        dragJump,
        dragNone
    };

    KTRangeBar (KTManager& manager, uint8_t riffIndex);
    ~KTRangeBar() override;

    /** Shows a range (both ends limited to the riff's steps). With notify the change is a
        user's edit: it becomes one undo step and the listeners hear rangeAdjusted. */
    void setRange (uint8_t start, uint8_t end, bool notify);

    void addListener (Listener* l)          { listeners.add (l); }
    void removeListener (Listener* l)       { listeners.remove (l); }

    uint8_t getStart() const noexcept       { return start; }
    uint8_t getEnd() const noexcept         { return end; }
    int getDragMode() const noexcept        { return dragMode; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void stepsCountChanged (uint8_t) override;

private:
    KTManager& manager;
    KTSequencer& riff;
    int dragMode = dragNone;
    uint8_t start = 0, end = 15;
    uint8_t anchorCell = 0;
    float cellWidth = 1.0f;
    juce::ListenerList<Listener> listeners;

    uint8_t lastStep() const noexcept;
    void updateCellWidth();

    /** The cell under x, or -1 outside the bar. */
    int cellAt (float x) const noexcept;
    bool isOnStartHandle (float x) const noexcept;
    bool isOnEndHandle (float x) const noexcept;

    /** Moves one end (start or end) to a cell, opens the gesture's undo step and
        reports the end that moved. */
    void moveEdgeTo (int cell, uint8_t& edge, void (Listener::*report) (uint8_t));
    void moveStartTo (int cell);
    void moveEndTo (int cell);
    void moveWholeRangeTo (int cell);
    void showAdjustedRange (uint8_t newStart, uint8_t newEnd);
    void flash();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTRangeBar)
};
