#pragma once

#include "KTManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KTSequencerView;

/** One step's column of the grid in pitch mode: draws the step's note and its locks,
    and draws notes with the mouse: a click sets, moves, mutes or (with command)
    deletes a note, a drag draws a line of notes, Shift keeps the pitch of the press,
    and a drag after a mute copies the new mute state along the row. */
class KTSequencerStepView : public juce::Component
{
public:
    KTSequencerStepView (KTManager& manager, KTSequencer& riff, KTSequencerView& view, uint8_t index);
    ~KTSequencerStepView() override = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    KTManager& manager;
    KTSequencer& riff;
    KTDice& dice;
    KTSequencerView& view;
    uint8_t index;

    // The gesture so far; -1 is none. Full ints: a drag far outside the grid gives
    // columns an 8-bit value would wrap.
    int toggledStep = -1;
    int anchorPitch = -1;
    int lastStep = -1;
    int lastPitch = -1;

    bool editsAllowed (const juce::MouseEvent&) const;
    void drawLineTo (int column, int pitch);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSequencerStepView)
};
