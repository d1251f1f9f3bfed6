/*
 * Declares a component that listens to one sequencer and borrows the view beside it for column
 * width and loop range; it holds both by reference, so the sequencer and the view must outlive it.
 */
#pragma once

#include "KTSequencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KTSequencerView;

/** The strip under the grid that shows each step's density in density mode. */
class KTSequencerLabels : public juce::Component,
                          public KTSequencer::Listener
{
public:
    KTSequencerLabels (KTSequencer& riff, KTSequencerView& view);
    ~KTSequencerLabels() override;

    void paint (juce::Graphics&) override;

    void modeChanged (uint8_t riffIndex, KTMode) override;
    void patternUpdated() override;
    void stepChanged (uint8_t step) override;
    void stepsCountChanged (uint8_t) override;
    void rangeChanged (const KTSequencerRange&) override;

private:
    KTSequencer& riff;
    KTSequencerView& view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSequencerLabels)
};
