#pragma once

#include "KTManager.h"
#include "KTSliderBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KTSequencerView;

/** One step's value bar in duration, velocity and density mode: a click sets the value
    under the pointer, a drag draws values across steps (a straight line between the
    steps it jumps over), Shift copies the value of the pressed step, command resets to
    the default, and a double click opens a typed entry. */
class KTSequencerSlider : public juce::Component,
                          public KTSliderBox::Listener,
                          public KTSequencer::Listener
{
public:
    KTSequencerSlider (KTManager& manager, KTSequencer& riff, KTSequencerView& view, uint8_t index);
    ~KTSequencerSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderBoxChanged (KTSliderBox*) override;
    void modeChanged (uint8_t riffIndex, KTMode) override;

    /** The riff was switched on or off: the bar dims while it is off. */
    void setRiffActive (bool on);

    KTSliderBox& getBox() const noexcept     { return *box; }

    /** The range a step's value takes in a mode (duration never reaches 0). */
    static juce::Range<int> valueRange (KTMode mode) noexcept;

private:
    KTManager& manager;
    KTSequencer& riff;
    KTSequencerView& view;
    uint8_t index;
    juce::Rectangle<float> valueArea;
    float knobSize = 0.0f;
    int anchorStep = -1;
    int lastStep = -1;
    std::unique_ptr<KTSliderBox> box;
    bool active = true;

    void updateValueArea();
    int valueAt (float y) const;
    void writeStep (int step, int value);
    bool editsAllowed (const juce::MouseEvent&) const;

    static int fieldOf (const KTStep&, KTMode) noexcept;
    static int defaultOf (KTMode) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSequencerSlider)
};
