#pragma once

#include "KTManager.h"
#include "KTRangeSliderLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The dice range slider beside the step grid: edits the generator's range of the value
    the riff currently edits. In pitch mode it sets the width of the dice pitch range
    (plus and minus buttons around a span slider; the panel's scroll bar moves the
    range); in duration, velocity and density mode it is a two-thumb slider with the
    range's ends written above and below it. It writes the dice itself (every riff's in
    all-riffs mode); each press, drag or held button is one undo step. */
class KTRangeSlider : public juce::Component,
                      public KTSequencer::Listener,
                      public KTDice::Listener
{
public:
    KTRangeSlider (KTManager& manager, uint8_t riffIndex);
    ~KTRangeSlider() override;

    /** Writes the range of the riff's mode into the two labels. */
    void updateLabels();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    void modeChanged (uint8_t riffIndex, KTMode) override;
    void pitchChanged (const juce::Range<int>&) override;
    void durationChanged (const juce::Range<int>&) override;
    void volumeChanged (const juce::Range<int>&) override;
    void densityChanged (const juce::Range<int>&) override;

    // The children, reachable for tests and the learn overlay's layout.
    juce::DrawableButton incButton { "inc", juce::DrawableButton::ImageFitted };
    juce::DrawableButton decButton { "dec", juce::DrawableButton::ImageFitted };
    juce::Slider pitchSpanSlider;
    juce::Slider durationSlider;
    juce::Slider velocitySlider;
    juce::Slider densitySlider;
    juce::Label maxLabel;
    juce::Label minLabel;

private:
    uint8_t riffIndex;
    KTManager& manager;
    KTSequencer& riff;
    KTDice& dice;
    KTRangeSliderLAF laf;

    void setUpRangeSlider (juce::Slider&, juce::Range<int> limits, juce::Range<int> value,
                           std::function<void (const juce::Range<int>&)> write);
    void setUpButton (juce::DrawableButton&, const juce::Drawable& normal, const juce::Drawable& down, int delta);
    void applyPitchSpan();

    /** Calls fn on the dice a user's change goes to: all four riffs' in all-riffs mode,
        else this riff's. */
    template <typename Fn> void forEachTargetDice (Fn&& fn);
    static void showRange (juce::Slider&, const juce::Range<int>&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTRangeSlider)
};
