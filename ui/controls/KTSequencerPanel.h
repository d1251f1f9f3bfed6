#pragma once

#include "KTManager.h"
#include "KTRangeBar.h"
#include "KTRangeSlider.h"
#include "KTSequencerView.h"
#include "KTSequencerLabels.h"
#include "KTSliderBox.h"
#include "KTSwitchButton.h"
#include "KTSwitchButtonOctave.h"
#include "KTRootNotesStepper.h"
#include "StepperDividerMask.h"
#include "KTHeaderButtonLAF.h"
#include "KTModeButtonLAF.h"
#include "KTLabelModeButtonLAF.h"
#include "KTQuantizeComboLAF.h"
#include "KTSliderLAF.h"
#include "KTPitchScrollBarLAF.h"
#include "KTRootNotesToggleLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

/** The editing surface of one riff: the step grid and, around it, every control of the
    riff (key, loop range, dice range, pitch window, note length, shuffle, steps and
    loop length, modes, values for all steps, density steps, tie, sustain and root
    notes).

    It keeps no model state: every control is set from the model when built and then
    follows its notifications without echoing them back. User actions go to the riff
    and its dice through their operations, inside undo steps, on all four riffs while
    all-riffs mode is on. */
class KTSequencerPanel : public juce::Component,
                         public KTSequencer::Listener,
                         public KTScale::Listener,
                         public KTRangeBar::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Slider::Listener,
                         public KTSliderBox::Listener,
                         public KTDice::Listener,
                         public juce::ScrollBar::Listener
{
public:
    KTSequencerPanel (KTManager& manager, uint8_t riffIndex);
    ~KTSequencerPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Model to controls.
    void modeChanged (uint8_t riffIndex, KTMode) override;
    void rangeChanged (const KTSequencerRange&) override;
    void stepsCountChanged (uint8_t) override;
    void scaleKeyChanged (uint8_t key) override;
    void rootNotesChanged (uint8_t) override;
    void rootNotesOnChanged (bool) override;
    void quantizationChanged (KTNoteLength) override;
    void shuffleChanged (double) override;
    void activeNotesChanged (uint8_t) override;
    void pitchChanged (const juce::Range<int>&) override;
    void tieChanged (bool) override;
    void sustainChanged (bool) override;
    void pitchChanged (uint8_t) override;
    void durationChanged (uint8_t) override;
    void volumeChanged (uint8_t) override;
    void densityStepsChanged (uint8_t) override;

    // Controls to model.
    void rangeMinAdjusted (uint8_t start) override;
    void rangeMaxAdjusted (uint8_t end) override;
    void rangeAdjusted (uint8_t start, uint8_t end) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderBoxChanged (KTSliderBox*) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    //==============================================================================
    // The children. The editor reaches the view and the pitch scroll bar; the shared
    // ones are also held by the MIDI-learn overlay.
    std::unique_ptr<KTSequencerView> view;
    std::array<std::shared_ptr<juce::TextButton>, 12> keyButtons;
    std::shared_ptr<KTRangeBar> rangeBar;
    std::shared_ptr<KTRangeSlider> rangeSlider;
    std::unique_ptr<juce::ScrollBar> pitchScrollBar;
    std::shared_ptr<juce::ComboBox> quantizeCombo;
    std::shared_ptr<juce::Slider> shuffleSlider;
    std::unique_ptr<juce::Label> shuffleLabel;
    std::shared_ptr<KTSliderBox> stepsBox;
    std::shared_ptr<KTSliderBox> loopBox;
    std::shared_ptr<KTSliderBox> densityStepsBox;
    std::shared_ptr<juce::DrawableButton> densityResetButton;
    std::unique_ptr<StepperDividerMask> stepperDividerMask;
    std::array<std::shared_ptr<juce::TextButton>, 4> modeButtons;
    std::array<std::unique_ptr<juce::TextButton>, 4> modeLabels;
    std::shared_ptr<KTSliderBox> pitchAllBox;
    std::shared_ptr<juce::Slider> durationAllSlider;
    std::unique_ptr<juce::Label> durationLabel;
    std::shared_ptr<juce::Slider> velocityAllSlider;
    std::unique_ptr<juce::Label> velocityLabel;
    std::shared_ptr<KTSwitchButton> tieSwitch;
    std::shared_ptr<KTSwitchButton> sustainSwitch;
    std::shared_ptr<KTSwitchButtonOctave> rootNotesSwitch;
    std::shared_ptr<KTRootNotesStepper> rootNotesStepper;
    std::unique_ptr<KTSequencerLabels> sequencerLabels;

private:
    uint8_t riffIndex;
    KTManager& manager;
    KTSequencer& riff;

    KTHeaderButtonLAF headerButtonLAF;
    KTModeButtonLAF modeButtonLAF;
    KTLabelModeButtonLAF labelModeButtonLAF;
    KTQuantizeComboLAF quantizeComboLAF;
    KTSliderLAF sliderLAF;
    KTPitchScrollBarLAF pitchScrollBarLAF;
    KTRootNotesToggleLAF rootNotesToggleLAF;
    juce::DropShadow modeButtonShadow;
    juce::Rectangle<int> leftColumnArea, rightColumnArea;

    //==============================================================================
    void buildChildren();
    void buildKeyButtons();
    void buildRangeControls();
    void buildLeftColumn();
    void buildModeControls();
    void buildValueControls();
    void buildSwitches();
    void registerForLearn (uint8_t commandId, std::shared_ptr<juce::Component> child);

    /** Calls fn on every riff an action of this panel changes: all four in all-riffs
        mode, else the panel's own. */
    template <typename Fn> void forEachTarget (Fn&& fn);

    /** The same for the key and mode buttons, which act on the selected riff. */
    template <typename Fn> void forEachSelectedTarget (Fn&& fn);

    /** Runs fn inside one undo step. */
    template <typename Fn> void asUndoStep (Fn&& fn);

    void onKeyClicked (int key);
    void onModeClicked (int mode);

    /** The target riffs' ranges as they were when a drag on the range bar began: a
        handle measures every riff from them, so a slow drag that passes over a riff's
        cells on its way leaves that riff as a quick one would. Empty between drags. */
    std::optional<std::array<KTSequencerRange, KTGlobal::numRiffs>> rangesAtPress;
    const KTSequencerRange& rangeAtPress (const KTSequencer&);

    struct RangeBarRelease : juce::MouseListener
    {
        explicit RangeBarRelease (KTSequencerPanel& p) : panel (p) {}
        void mouseUp (const juce::MouseEvent&) override   { panel.rangesAtPress.reset(); }
        KTSequencerPanel& panel;
    };
    RangeBarRelease rangeBarRelease { *this };
    void updateLoopBoxRange();
    void showPitchWindow (const juce::Range<int>& dicePitch);

    void layOutLeftColumn (int W, int H, int L, int m, int c, int cRight, int tieSwitchHeight);
    int layOutRightColumn (int W, int H, int R, int m, int cRight);
    void layOutMiddle (int W, int H, int L, int M);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSequencerPanel)
};
