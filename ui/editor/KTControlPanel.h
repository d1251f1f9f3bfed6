#pragma once

#include "KTManager.h"
#include "KTAllRiffAtonceButtonLAF.h"
#include "KTCircularBevel.h"
#include "KTInfinityButton.h"
#include "KTInfinityStepper.h"
#include "KTLockButtonLAF.h"
#include "KTResetNotesButtonLAF.h"
#include "KTReverseButtonLAF.h"
#include "KTRiffSelectorButton.h"
#include "KTScaleComboLAF.h"
#include "KTSliderBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The strip of riff-level controls under the header: lock reset and lock modes, the
    riff buttons with "ALL", fit to scale and the scale menu, motion, dice, reverse, lock
    dice, erase, the dice's active notes, and the infinity switch with its factor.

    Actions apply to all four riffs in all-riffs mode, otherwise to the selected riff,
    each inside one undo step. Every control shows the selected riff and follows the
    model's notifications. */
class KTControlPanel : public juce::Component,
                       public juce::DragAndDropContainer,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener,
                       public KTManager::Listener,
                       public KTSequencer::Listener,
                       public KTDice::Listener,
                       public KTScale::Listener,
                       public KTSliderBox::Listener
{
public:
    explicit KTControlPanel (KTManager& manager);
    ~KTControlPanel() override;

    /** The scale menu's "Save new scale.." item. */
    static constexpr int saveNewScaleId = 2147483647;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void allModeChanged (bool on) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void modeChanged (uint8_t riffIndex, KTMode mode) override;
    void lockModeChanged (KTLockMode mode) override;
    void infinityChanged (bool) override;
    void infinityTimesChanged (uint8_t) override;
    void lockPitchChanged (bool) override;
    void lockDurationChanged (bool) override;
    void lockVolumeChanged (bool) override;
    void lockDensityChanged (bool) override;
    void stepsCountChanged (uint8_t) override;
    void activeNotesChanged (uint8_t) override;
    void scaleTypeChanged (uint8_t) override;
    void sliderBoxChanged (KTSliderBox*) override;
    void motionChanged (KTMotion) override;
    void selectedRiffChanged (uint8_t index) override;
    void userScalesUpdated() override;

    /** Draws the drop shadow of one bevel. */
    void paintShadow (juce::Graphics&, juce::Rectangle<int> bounds, int, bool);

    /** Called when the user picks "Save new scale.." (the editor opens its panel). */
    std::function<void()> onSaveNewScale;

    /** Shows a short message at a control of the panel (the editor's notice tip): that a
        user scale could not be removed, or, once, instead of opening the scale menu, that
        "scales.xml" was found unreadable and where it is kept. */
    std::function<void (juce::Component& near, const juce::String& text)> onNotice;

    /** Called when a scale chosen in the menu was set, or a user scale removed from it
        (the editor then takes away a notice about an earlier action). */
    std::function<void()> onActionSucceeded;

    //==============================================================================
    std::array<std::shared_ptr<KTRiffSelectorButton>, KTGlobal::numRiffs> riffButtons;
    std::shared_ptr<juce::TextButton> allButton;
    std::shared_ptr<juce::DrawableButton> diceButton;
    std::shared_ptr<juce::TextButton> resetLocksButton, notesButton, stepsButton;
    std::array<std::unique_ptr<KTCircularBevel>, 7> bevels;
    std::array<std::shared_ptr<juce::DrawableButton>, 3> motionButtons;
    std::shared_ptr<juce::TextButton> reverseButton;
    std::shared_ptr<juce::DrawableButton> lockDiceButton, eraseButton;
    std::shared_ptr<KTSliderBox> activeNotesBox;
    std::shared_ptr<KTInfinityStepper> infinityStepper;
    std::shared_ptr<KTInfinityButton> infinityButton;
    std::shared_ptr<juce::DrawableButton> fitToScaleButton;
    std::shared_ptr<juce::ComboBox> scaleCombo;

private:
    /** The scale combo, which says when its menu opens: where user scales are chosen. */
    class ScaleMenu;

    KTManager& manager;
    KTLockButtonLAF lockButtonLAF;
    KTScaleComboLAF scaleComboLAF;
    KTResetNotesButtonLAF resetNotesButtonLAF;
    KTReverseButtonLAF reverseButtonLAF;
    KTAllRiffAtonceButtonLAF allRiffAtonceButtonLAF;

    void buildRiffButtons();
    void buildCentreButtons();
    void buildRightControls();
    void buildScaleControls();

    /** Tells, once, that "scales.xml" was found unreadable; true when it did. */
    bool tellScalesFileNotice();

    /** Tells text at the scale menu's combo, with the menu closed; true when told. */
    bool tellAtScaleMenu (const juce::String& text);
    void tellSucceeded();

    /** One undo step around a change of the target riffs. */
    void undoable (const std::function<void (KTSequencer&)>& change);

    KTSequencer& selected() const    { return manager.getSelectedSequencer(); }
    void showSelectedRiff();
    void showLockDice();
    void showMotion();
    void showScale();
    void showActiveNotesRange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTControlPanel)
};
