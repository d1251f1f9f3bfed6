#pragma once

#include "KTMidiManager.h"
#include "KTHeaderButtonLAF.h"
#include "KTTempoLabelLAF.h"
#include "KTTempoSliderLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KTProcessor;
class KTManager;
class KTStandalonePlayhead;

/** The strip across the top of the editor: logo, keyboard-mode switch, tempo slider and
    number, "Undo", "Panic", "Learn", and the presets, settings and size-reset buttons.

    In a plug-in the tempo only follows the host (a 5 ms follower; the slider ignores the
    mouse). In the standalone program the user sets the tempo, with a fine mode ("F"),
    and switches the preview synthesiser. The editor listens to the logo, tempo number,
    learn, presets and settings buttons itself. */
class KTHeaderPanel : public juce::Component,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public juce::Timer,
                      public KTMidiManager::Listener
{
public:
    explicit KTHeaderPanel (KTProcessor& processor);
    ~KTHeaderPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void midiKeyboardModeChanged (bool on) override;
    void timerCallback() override;

    /** Writes the slider's value into the tempo number. */
    void updateTempoLabel();

    /** Shows a tempo set elsewhere (the editor's tempo popup, an undo): the slider moves
        to it without notifying, a fine range follows it while "F" is on, and the number
        is rewritten. */
    void showTempo (double bpm);

    //==============================================================================
    KTProcessor& processor;
    KTManager* manager;

    std::unique_ptr<juce::DrawableButton> logoButton;
    std::unique_ptr<juce::DrawableButton> synthButton;              // standalone only
    std::unique_ptr<juce::DrawableButton> midiKeyboardModeButton;
    std::unique_ptr<juce::Slider> tempoSlider;
    std::unique_ptr<juce::TextButton> floatButton;                  // standalone only
    std::unique_ptr<juce::TextButton> tempoLabel;
    std::unique_ptr<juce::TextButton> undoButton;
    std::unique_ptr<juce::TextButton> panicButton;
    std::unique_ptr<juce::TextButton> learnButton;
    std::unique_ptr<juce::DrawableButton> presetsButton;
    std::unique_ptr<juce::DrawableButton> settingsButton;
    std::unique_ptr<juce::DrawableButton> collapseButton;

    /** The size the size-reset button puts the editor back to. */
    static constexpr int resetWidth = 820;
    static constexpr int resetHeight = 615;

    /** The tempo range the standalone program lets the user set. */
    static constexpr double minStandaloneTempo = 20.0;
    static constexpr double maxTempo = 999.0;

private:
    KTTempoSliderLAF tempoSliderLAF;
    KTHeaderButtonLAF headerButtonLAF;
    KTTempoLabelLAF tempoLabelLAF;

    const bool standalone;

    KTStandalonePlayhead* getStandalonePlayhead() const;
    void buildStandaloneControls();
    void setTempoRangeForFineMode (bool fine);
    void setFineTempoRangeAround (double bpm);
    void setTempoFromSlider();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTHeaderPanel)
};
