/*
 * Builds and lays out the controls that edit one riff, and carries changes between them and the
 * model in both directions. A user's action arrives in a control callback, which sets the value on
 * the riffs the manager picks as targets, usually inside an undo step. The riff, its dice and its
 * scale report back through the listener callbacks, which write the new values into the controls.
 * Controls open to MIDI learn are shared with the mapping panel, so the destructor has to detach
 * them. resized() places the controls, and paint() draws captions and backgrounds around the
 * resulting bounds.
 */
#include "KTSequencerPanel.h"
#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"
#include "KTLook.h"
#include "KTMidiMappingPanel.h"

namespace
{
    // JUCE applies a radio group among siblings with the same id. Keys, mode buttons and mode
    // labels are all direct children of the panel, so each set needs an id of its own or lighting
    // one would switch off another set's button.
    constexpr int keyRadioGroup = 18;
    constexpr int modeRadioGroup = 17;
    constexpr int modeLabelRadioGroup = 27;

    // MIDI-learn command ids.
    constexpr uint8_t firstKeyCommand = 25, rangeStartCommand = 37, rangeEndCommand = 38, quantizationCommand = 39,
                      shuffleCommand = 40, stepsCommand = 41, loopCommand = 42, tieCommand = 43, sustainCommand = 44,
                      firstModeCommand = 45, pitchCommand = 49, durationCommand = 50, velocityCommand = 51,
                      densityStepsCommand = 77, densityResetCommand = 78, rootNotesActiveCommand = 79,
                      rootNotesCountCommand = 80, diceRangeStartCommand = 81, diceRangeEndCommand = 82;

    const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const char* const modeNames[] = { "Pitch", "Duration", "Velocity", "Density" };
    const char* const modeCaptions[] = { "PITCH", "DURATION", "VELOCITY", "DENSITY" };

    /** p percent of a size, truncated to whole pixels. */
    int pct (int size, float p) noexcept      { return (int) ((float) size * p * 0.01f); }

    /** A text button of a radio group that reacts as soon as it is pressed. */
    template <typename Pointer>
    Pointer makeRadioButton (const char* text, int radioGroup, juce::LookAndFeel& laf)
    {
        // Pointer is the caller's choice of ownership: key and mode buttons are shared with the
        // learn overlay, while mode labels belong to the panel alone.
        Pointer b (new juce::TextButton (text));
        b->setClickingTogglesState (true);
        b->setRadioGroupId (radioGroup);
        b->setTriggeredOnMouseDown (true);
        b->setLookAndFeel (&laf);
        return b;
    }

    /** The loop box allows lengths that keep the range inside the steps. */
    juce::Range<int> loopLengths (int stepsCount, int rangeStart) noexcept
    {
        // Lengths count steps from the range start to the last step. With 16 steps and a start of
        // 4 the limits are 1 to 12, since 4 + 12 - 1 = 15 is the last step's index. A start at or
        // past the step count gives 1 to 1 instead of an empty or negative range.
        return { 1, rangeStart < stepsCount ? stepsCount - rangeStart : 1 };
    }
}

//==============================================================================
KTSequencerPanel::KTSequencerPanel (KTManager& m, uint8_t index)
    : riffIndex (index), manager (m), riff (m.getRiff (index))
{
    // The children come first: the two calls below and the listener callbacks all dereference them
    // without a null check.
    buildChildren();

    // The opening mode and key are shown through the same callbacks that later changes use, so the
    // buttons have one place where they are lit.
    modeChanged (riffIndex, riff.getMode());
    scaleKeyChanged (riff.getScale().getKey());

    riff.addListener (this);
    riff.getDice().addListener (this);
    riff.getScale().addListener (this);
}

KTSequencerPanel::~KTSequencerPanel()
{
    // Listeners go first, so that no model change or control event reaches the panel while the
    // rest is being detached. The order otherwise mirrors the construction in reverse.
    rangeBar->removeMouseListener (&rangeBarRelease);
    rangeBar->removeListener (this);
    riff.getScale().removeListener (this);
    riff.getDice().removeListener (this);
    riff.removeListener (this);

    // Shared children may outlive the panel in the learn overlay: they must not keep
    // pointers to the panel's looks or to the panel as their listener.
    for (auto& b : keyButtons)
        b->setLookAndFeel (nullptr);

    for (auto& b : modeButtons)
        b->setLookAndFeel (nullptr);

    for (auto& b : modeLabels)
        b->setLookAndFeel (nullptr);

    quantizeCombo->removeListener (this);
    quantizeCombo->setLookAndFeel (nullptr);

    for (auto* s : { shuffleSlider.get(), durationAllSlider.get(), velocityAllSlider.get() })
    {
        s->removeListener (this);
        s->setLookAndFeel (nullptr);
    }

    for (auto* box : { stepsBox.get(), loopBox.get(), densityStepsBox.get(), pitchAllBox.get() })
        box->removeListener (this);

    pitchScrollBar->removeListener (this);
    pitchScrollBar->setLookAndFeel (nullptr);
    rootNotesSwitch->setLookAndFeel (nullptr);

    // These closures capture the panel's this pointer, and a shared control that lives on could
    // still be clicked, so they are emptied here.
    for (auto* b : std::initializer_list<juce::Button*> { densityResetButton.get(), tieSwitch.get(), sustainSwitch.get(), rootNotesSwitch.get() })
        b->onClick = nullptr;

    for (auto& b : keyButtons)
        b->onClick = nullptr;

    for (auto& b : modeButtons)
        b->onClick = nullptr;

    rootNotesStepper->onChange = nullptr;
}

//==============================================================================
void KTSequencerPanel::registerForLearn (uint8_t commandId, std::shared_ptr<juce::Component> child)
{
    // The child arrives by value, so the caller keeps its own pointer and the mapping panel
    // receives a second owner. One component may be registered under several ids.
    KTMidiMappingPanel::addMappingBox (commandId, std::move (child), true);
}

void KTSequencerPanel::buildChildren()
{
    view = std::make_unique<KTSequencerView> (manager, riffIndex);
    addAndMakeVisible (*view);

    // The order matters in two places: buildValueControls() finishes the shuffle label that
    // buildLeftColumn() creates, and the step labels at the end need the view made above.
    buildKeyButtons();
    buildRangeControls();
    buildLeftColumn();
    buildModeControls();
    buildValueControls();
    buildSwitches();

    sequencerLabels = std::make_unique<KTSequencerLabels> (riff, *view);
    addAndMakeVisible (*sequencerLabels);
}

void KTSequencerPanel::buildKeyButtons()
{
    for (int k = 0; k < 12; ++k)
    {
        auto b = makeRadioButton<std::shared_ptr<juce::TextButton>> (keyNames[k], keyRadioGroup, headerButtonLAF);
        // The closure holds a raw pointer to its own button. A shared pointer would make the
        // button own itself, and it would then never be freed.
        b->onClick = [this, k, button = b.get()]
        {
            // JUCE also sends a click to the button that the radio group switches off. Without
            // this test, going from C to D would apply C again as well as D.
            if (button->getToggleState())
                onKeyClicked (k);
        };
        addAndMakeVisible (*b);
        // Keys take consecutive ids: C is 25 and B is 25 + 11 = 36, directly below the range start
        // command at 37. A new command must not be put inside that run.
        registerForLearn ((uint8_t) (firstKeyCommand + k), b);
        // Moved last, because b is empty afterwards and the calls above still need it.
        keyButtons[(size_t) k] = std::move (b);
    }
}

void KTSequencerPanel::buildRangeControls()
{
    const auto range = riff.getRange();
    rangeBar = std::make_shared<KTRangeBar> (manager, riffIndex);
    // The range is set before the panel listens, so showing the opening value cannot be taken for
    // a user's edit.
    rangeBar->setRange (range.start, range.end, false);
    rangeBar->addListener (this);
    rangeBar->addMouseListener (&rangeBarRelease, false);
    addAndMakeVisible (*rangeBar);
    // The one bar is registered twice, because its start and its end are learned as separate
    // commands.
    registerForLearn (rangeStartCommand, rangeBar);
    registerForLearn (rangeEndCommand, rangeBar);

    rangeSlider = std::make_shared<KTRangeSlider> (manager, riffIndex);
    addAndMakeVisible (*rangeSlider);
    registerForLearn (diceRangeStartCommand, rangeSlider);
    registerForLearn (diceRangeEndCommand, rangeSlider);

    pitchScrollBar = std::make_unique<juce::ScrollBar> (true);
    pitchScrollBar->setRangeLimits (0.0, 127.0, juce::dontSendNotification);
    // A JUCE scroll bar that hides itself disappears when its thumb fills the whole range, which
    // is what a window of 0 to 127 does here. The user could then no longer narrow it.
    pitchScrollBar->setAutoHide (false);
    pitchScrollBar->setLookAndFeel (&pitchScrollBarLAF);
    showPitchWindow (riff.getDice().getPitch());
    pitchScrollBar->addListener (this);
    addAndMakeVisible (*pitchScrollBar);
}

void KTSequencerPanel::buildLeftColumn()
{
    quantizeCombo = std::make_shared<juce::ComboBox> (juce::String());
    // Item ids start at 1 because a combo box uses 0 for nothing selected. An id is therefore the
    // note length's index plus 1, and comboBoxChanged() subtracts it again.
    quantizeCombo->addItemList (KTLook::quantizationStrings, 1);
    quantizeCombo->setSelectedId ((int) riff.getQuantization() + 1, juce::dontSendNotification);
    quantizeCombo->setLookAndFeel (&quantizeComboLAF);
    quantizeCombo->addListener (this);
    addAndMakeVisible (*quantizeCombo);
    registerForLearn (quantizationCommand, quantizeCombo);

    shuffleSlider = std::make_shared<juce::Slider> (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    shuffleSlider->setRange (0.0, 100.0);
    shuffleSlider->setValue (riff.getShuffle(), juce::dontSendNotification);
    shuffleSlider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    shuffleSlider->setLookAndFeel (&sliderLAF);
    shuffleSlider->addListener (this);
    addAndMakeVisible (*shuffleSlider);
    registerForLearn (shuffleCommand, shuffleSlider);

    shuffleLabel = std::make_unique<juce::Label>();
    // Read back from the slider and not from the riff, so the text matches the value after the
    // slider's limits. The cast truncates: 33.7 is shown as 33.
    shuffleLabel->setText (juce::String ((int) shuffleSlider->getValue()), juce::dontSendNotification);
    addAndMakeVisible (*shuffleLabel);

    const auto count = (int) riff.getStepsCount();
    const auto range = riff.getRange();

    stepsBox = std::make_shared<KTSliderBox> (manager, juce::Range<int> (1, KTGlobal::maxSteps), false, true, false, false, false);
    stepsBox->setComponentID ("Steps");
    stepsBox->setValue (count);
    stepsBox->addListener (this);
    addAndMakeVisible (*stepsBox);
    registerForLearn (stepsCommand, stepsBox);

    loopBox = std::make_shared<KTSliderBox> (manager, loopLengths (count, range.start), false, true, false, false, false);
    loopBox->setComponentID ("Loop");
    // Both ends of a range are inclusive, hence the + 1: steps 4 to 11 make a loop of 8.
    loopBox->setValue (range.end - range.start + 1);
    loopBox->addListener (this);
    addAndMakeVisible (*loopBox);
    registerForLearn (loopCommand, loopBox);

    // Unlike the steps and loop boxes this one may go down to 0, and its upper limit is the riff's
    // step count, which stepsCountChanged() keeps up to date.
    densityStepsBox = std::make_shared<KTSliderBox> (manager, juce::Range<int> (0, count), false, true, false, true, false);
    densityStepsBox->setValue (riff.getDice().getDensitySteps());
    densityStepsBox->addListener (this);
    addAndMakeVisible (*densityStepsBox);
    registerForLearn (densityStepsCommand, densityStepsBox);

    auto& images = KTImages::images();
    densityResetButton = std::make_shared<juce::DrawableButton> ("densityStepperResetButton", juce::DrawableButton::ImageFitted);
    densityResetButton->setImages (images.resetLock.get(), nullptr, images.resetLockDown.get());
    densityResetButton->onClick = [this]
    {
        // The undo step encloses the loop over the targets, so a reset that reaches several riffs
        // is undone in one go.
        asUndoStep ([this] { forEachTarget ([] (KTSequencer& r) { r.resetAllDensitySteps(); }); });
    };
    addAndMakeVisible (*densityResetButton);
    registerForLearn (densityResetCommand, densityResetButton);

    // Added after the density box because it overlaps it, and later children are drawn on top.
    stepperDividerMask = std::make_unique<StepperDividerMask>();
    addAndMakeVisible (*stepperDividerMask);
}

void KTSequencerPanel::buildModeControls()
{
    for (int i = 0; i < 4; ++i)
    {
        auto b = makeRadioButton<std::shared_ptr<juce::TextButton>> (modeNames[i], modeRadioGroup, modeButtonLAF);
        b->onClick = [this, i, button = b.get()]
        {
            // As with the keys, the button being switched off is clicked too and has to be
            // ignored.
            if (button->getToggleState())
                onModeClicked (i);
        };
        addAndMakeVisible (*b);
        // The four modes take ids 45 to 48, just below the pitch command at 49.
        registerForLearn ((uint8_t) (firstModeCommand + i), b);

        auto label = makeRadioButton<std::unique_ptr<juce::TextButton>> (modeNames[i], modeLabelRadioGroup, labelModeButtonLAF);
        label->setToggleState (b->getToggleState(), juce::dontSendNotification);
        // A label is part of its button: its click is the button's, one message later.
        label->onClick = [button = b.get()] { button->triggerClick(); };
        addAndMakeVisible (*label);

        modeButtons[(size_t) i] = std::move (b);
        modeLabels[(size_t) i] = std::move (label);
    }
}

void KTSequencerPanel::buildValueControls()
{
    pitchAllBox = std::make_shared<KTSliderBox> (manager, juce::Range<int> (0, 127), true, false, false, false, false);
    pitchAllBox->setValue (riff.getPitchForAll());
    pitchAllBox->addListener (this);
    addAndMakeVisible (*pitchAllBox);
    registerForLearn (pitchCommand, pitchAllBox);

    // Shared by the duration and velocity sliders. The interval of 1.0 keeps their values whole,
    // which the casts to uint8_t in sliderValueChanged() count on, and the value is set before the
    // panel starts to listen.
    const auto makeAllStepsSlider = [this] (double low, double value)
    {
        auto s = std::make_shared<juce::Slider> (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        s->setRange (low, 100.0, 1.0);
        s->setValue (value, juce::dontSendNotification);
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        s->setLookAndFeel (&sliderLAF);
        s->addListener (this);
        addAndMakeVisible (*s);
        return s;
    };

    const auto makeValueLabel = [this] (int value)
    {
        auto l = std::make_unique<juce::Label>();
        l->setText (juce::String (value), juce::dontSendNotification);
        l->setJustificationType (juce::Justification::centredRight);
        // The text must not catch the mouse, so that a press on it goes to whatever lies
        // underneath.
        l->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*l);
        return l;
    };

    durationAllSlider = makeAllStepsSlider (KTDice::durationMin, riff.getDurationForAll());
    registerForLearn (durationCommand, durationAllSlider);
    durationLabel = makeValueLabel (riff.getDurationForAll());

    velocityAllSlider = makeAllStepsSlider (KTDice::volumeMin, riff.getVolumeForAll());
    registerForLearn (velocityCommand, velocityAllSlider);
    velocityLabel = makeValueLabel (riff.getVolumeForAll());

    // The shuffle label was made with the left column and gets here the same treatment as the two
    // value labels.
    shuffleLabel->setJustificationType (juce::Justification::centredRight);
    shuffleLabel->setInterceptsMouseClicks (false, false);
}

void KTSequencerPanel::buildSwitches()
{
    // Generic over the switch type, so that each caller gets back its own type for its member.
    // apply receives the new state and does the change; the undo step and the learn registration
    // are the same for every switch.
    const auto makeSwitch = [this] (auto sw, bool on, uint8_t command, auto apply)
    {
        sw->setClickingTogglesState (true);
        sw->setToggleState (on, juce::dontSendNotification);
        sw->onClick = [this, button = sw.get(), apply]
        {
            // JUCE toggles the button before it calls onClick, so this is the state the user has
            // just chosen. It is read once and goes unchanged to all targets.
            const auto state = button->getToggleState();
            asUndoStep ([&] { apply (state); });
        };
        addAndMakeVisible (*sw);
        registerForLearn (command, sw);
        return sw;
    };

    tieSwitch = makeSwitch (std::make_shared<KTSwitchButton> (juce::String()), riff.getTie(), tieCommand,
                            [this] (bool on) { forEachTarget ([on] (KTSequencer& r) { r.setTie (on); }); });
    sustainSwitch = makeSwitch (std::make_shared<KTSwitchButton>(), riff.getSustain(), sustainCommand,
                                [this] (bool on) { forEachTarget ([on] (KTSequencer& r) { r.setSustain (on); }); });

    auto& dice = riff.getDice();
    rootNotesSwitch = makeSwitch (std::make_shared<KTSwitchButtonOctave>(), dice.getRootNotesOn(), rootNotesActiveCommand,
                                  [this] (bool on) { forEachTarget ([on] (KTSequencer& r) { r.getDice().setRootNotesOn (on); }); });
    // This look replaces the default after the shared set-up, and the destructor takes it off
    // again.
    rootNotesSwitch->setLookAndFeel (&rootNotesToggleLAF);

    rootNotesStepper = std::make_shared<KTRootNotesStepper> (riff.getStepsCount());
    rootNotesStepper->setComponentID ("Root Notes");
    // Written before onChange is assigned, so the opening value leaves no undo step behind.
    rootNotesStepper->value = dice.getRootNotes();
    // Each change of the count is an undo step of its own, like a click on a switch.
    rootNotesStepper->onChange = [this] (uint8_t count)
    {
        asUndoStep ([this, count] { forEachTarget ([count] (KTSequencer& r) { r.getDice().setRootNotes (count); }); });
    };
    addAndMakeVisible (*rootNotesStepper);
    registerForLearn (rootNotesCountCommand, rootNotesStepper);
}

//==============================================================================
template <typename Fn>
void KTSequencerPanel::forEachTarget (Fn&& fn)
{
    // Names this panel's riff as the one being edited. forEachSelectedTarget() passes no riff and
    // leaves that choice to the manager, which is how key and mode clicks go.
    manager.forEachTargetRiff (riff, std::forward<Fn> (fn));
}

template <typename Fn>
void KTSequencerPanel::forEachSelectedTarget (Fn&& fn)
{
    manager.forEachTargetRiff (std::forward<Fn> (fn));
}

template <typename Fn>
void KTSequencerPanel::asUndoStep (Fn&& fn)
{
    // fn has to make its changes before it returns: anything it posted for later would fall
    // outside the step. The callers therefore loop over their targets inside fn, not around it.
    auto& undo = manager.getUndoManager();
    undo.startUndoableAction();
    fn();
    undo.endUndoableAction();
}

void KTSequencerPanel::onKeyClicked (int key)
{
    asUndoStep ([this, key] { forEachSelectedTarget ([key] (KTSequencer& r) { r.setKey ((uint8_t) key); }); });
}

void KTSequencerPanel::onModeClicked (int mode)
{
    // Riffs already in this mode are skipped, so pressing the lit button sets nothing. A mode
    // change opens no undo step of its own.
    forEachSelectedTarget ([mode] (KTSequencer& r)
    {
        if (r.getMode() != (KTMode) mode)
            r.setMode ((KTMode) mode);
    });
}

//==============================================================================
// Controls to model.

const KTSequencerRange& KTSequencerPanel::rangeAtPress (const KTSequencer& r)
{
    // The first call after a press copies the ranges of all riffs at once. The callers ask for it
    // before they set the first target, so no copy contains a range this drag has already moved.
    // The copies then serve until rangesAtPress is emptied again.
    if (! rangesAtPress)
    {
        rangesAtPress.emplace();
        for (int i = 0; i < KTGlobal::numRiffs; ++i)
            (*rangesAtPress)[(size_t) i] = manager.getRiff (i).getRange();
    }

    // The returned reference points into rangesAtPress and is valid only until that is emptied, so
    // callers use it at once and do not keep it.
    return (*rangesAtPress)[r.getRiffIndex()];
}

// One handle moves only that end of each target: a riff whose range the new start lies
// past (or the new end before) keeps the range it had at the press, rather than
// shrinking to one step.
void KTSequencerPanel::rangeMinAdjusted (uint8_t start)
{
    forEachTarget ([this, start] (KTSequencer& r)
    {
        const auto& pressed = rangeAtPress (r);
        // For a target pressed at 2 to 5, a start of 4 is taken, while 7 lies past the end and
        // puts the start back to 2. Comparing with the pressed range, not the current one, lets
        // the target follow again when the handle returns.
        r.setRangeStart (start <= pressed.end ? start : pressed.start);
    });
}

void KTSequencerPanel::rangeMaxAdjusted (uint8_t end)
{
    forEachTarget ([this, end] (KTSequencer& r)
    {
        const auto& pressed = rangeAtPress (r);
        // The mirror case: for a target pressed at 8 to 12, an end of 9 is taken, while 5 lies
        // before the start and puts the end back to 12.
        r.setRangeEnd (end >= pressed.start ? end : pressed.end);
    });
}

// A whole range (a move or a double-click) goes to every target, each limited to its
// own steps: a shorter riff gets the part that fits.
void KTSequencerPanel::rangeAdjusted (uint8_t start, uint8_t end)
{
    forEachTarget ([start, end] (KTSequencer& r) { r.setRange ({ start, end }); });
}

void KTSequencerPanel::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != quantizeCombo.get())
        return;

    // The inverse of the id set in buildLeftColumn(): id 3 is length 2. With nothing selected the
    // id is 0, which would give -1 and is limited to the first length.
    const auto length = (KTNoteLength) juce::jlimit (0, KTGlobal::numNoteLengths - 1, combo->getSelectedId() - 1);

    asUndoStep ([this, length]
    {
        // In all-riffs mode the other panels' combos must follow, so the riffs notify.
        if (manager.getAllMode())
            forEachTarget ([length] (KTSequencer& r) { r.setQuantization (length, true); });
        else
            riff.setQuantization (length, false);
    });

    // A single riff was set without a notification, so the grid has to be redrawn from here.
    view->repaint();
}

// No undo step is opened here, since this runs for each value during a drag; sliderDragStarted()
// and sliderDragEnded() enclose the drag as a whole.
void KTSequencerPanel::sliderValueChanged (juce::Slider* slider)
{
    if (slider == shuffleSlider.get())
    {
        // Shuffle has no interval and stays a double, so the riff keeps fractions that the label
        // cuts off.
        const auto value = slider->getValue();

        // The same split as for quantization: notifications are needed only when other panels'
        // controls have to follow.
        if (manager.getAllMode())
            forEachTarget ([value] (KTSequencer& r) { r.setShuffle (value, true); });
        else
            riff.setShuffle (value, false);

        shuffleLabel->setText (juce::String ((int) value), juce::dontSendNotification);
    }
    else if (slider == durationAllSlider.get())
    {
        // Converted to int first and then narrowed; the slider ends at 100, so the value fits a
        // uint8_t.
        const auto value = (uint8_t) (int) slider->getValue();
        forEachTarget ([value] (KTSequencer& r) { r.setDurationForAllSteps (value, false); });
        durationLabel->setText (juce::String ((int) value), juce::dontSendNotification);
    }
    else if (slider == velocityAllSlider.get())
    {
        const auto value = (uint8_t) (int) slider->getValue();
        forEachTarget ([value] (KTSequencer& r) { r.setVolumeForAllSteps (value, false); });
        velocityLabel->setText (juce::String ((int) value), juce::dontSendNotification);
    }
}

void KTSequencerPanel::sliderDragStarted (juce::Slider*)
{
    // Opened at the press and closed in sliderDragEnded(), so one undo takes back the whole drag
    // and not just its last value. The two calls must stay paired.
    manager.getUndoManager().startUndoableAction();
}

void KTSequencerPanel::sliderDragEnded (juce::Slider*)
{
    manager.getUndoManager().endUndoableAction();
}

void KTSequencerPanel::sliderBoxChanged (KTSliderBox* box)
{
    const auto value = box->getValue();
    // Only the steps and loop boxes look at this; pitch and density changes are passed on from any
    // panel.
    const auto isSelected = manager.getSelectedRiff() == riffIndex;

    if (box == stepsBox.get())
    {
        // A hidden panel never changes its riff's length or range through its boxes.
        if (isSelected)
            forEachTarget ([value] (KTSequencer& r) { r.setStepsCount ((uint8_t) juce::jlimit (1, KTGlobal::maxSteps, value)); });
    }
    else if (box == loopBox.get())
    {
        if (isSelected)
        {
            // Each riff keeps the part of the range that fits its own steps.
            const auto start = (int) riff.getRange().start;
            // The length becomes an inclusive end: start 4 with length 8 gives 4 + 8 - 1 = 11. A
            // length below 1 counts as 1, so the end never comes before the start. Targets receive
            // this riff's start as well as its end, not merely the same length.
            const auto end = start + std::max (value, 1) - 1;
            forEachTarget ([start, end] (KTSequencer& r) { r.setRange ({ (uint8_t) start, (uint8_t) end }); });
        }
    }
    else if (box == pitchAllBox.get())
    {
        const auto pitch = (uint8_t) juce::jlimit (0, 127, value);
        forEachTarget ([pitch] (KTSequencer& r) { r.setPitchForAllSteps (pitch, false); });
    }
    else if (box == densityStepsBox.get())
    {
        // Limited to the largest step count before narrowing, and not to this riff's own, as the
        // targets may have more steps.
        const auto count = (uint8_t) juce::jlimit (0, KTGlobal::maxSteps, value);
        forEachTarget ([count] (KTSequencer& r) { r.getDice().setDensitySteps (count); });
    }
}

void KTSequencerPanel::scrollBarMoved (juce::ScrollBar* bar, double)
{
    if (bar != pitchScrollBar.get())
        return;

    const auto shown = bar->getCurrentRange();
    const auto s = juce::roundToInt (shown.getStart());
    const auto e = juce::roundToInt (shown.getEnd());
    // The bar counts from the top down while pitch rises upwards, so the ends swap as they are
    // flipped. A thumb from 27 to 67 becomes pitch 60 to 100, and showPitchWindow() turns 60 to
    // 100 back into 27 to 67.
    const auto low = 127 - e, high = 127 - s;
    const juce::Range<int> pitch (std::min (low, high), std::max (low, high));

    forEachTarget ([&pitch] (KTSequencer& r) { r.getDice().setPitch (pitch); });
}

//==============================================================================
// Model to controls: never sends a notification back.

void KTSequencerPanel::showPitchWindow (const juce::Range<int>& dicePitch)
{
    // Silent: only a user's move of the bar may change the dice. A notifying update
    // would come back through scrollBarMoved and, in all-riffs mode, copy this riff's
    // window onto the other three.
    pitchScrollBar->setCurrentRange (juce::Range<double> (127.0 - dicePitch.getEnd(), 127.0 - dicePitch.getStart()),
                                     juce::dontSendNotification);
}

void KTSequencerPanel::modeChanged (uint8_t index, KTMode mode)
{
    // The callback carries the index of the riff that changed; a call for another riff must not
    // relight this panel's buttons.
    if (index != riffIndex)
        return;

    for (int i = 0; i < 4; ++i)
    {
        // Button and label are separate radio groups, so both are set. Without
        // dontSendNotification this would run onModeClicked() and send the mode on to the targets.
        modeButtons[(size_t) i]->setToggleState (i == (int) mode, juce::dontSendNotification);
        modeLabels[(size_t) i]->setToggleState (i == (int) mode, juce::dontSendNotification);
    }

    // The caption that paint() puts over the dice range slider names the mode.
    repaint();
}

void KTSequencerPanel::updateLoopBoxRange()
{
    // The limits depend on the range start as well as on the step count, so a moved start changes
    // them even when the loop length stays the same.
    loopBox->setRange (loopLengths (riff.getStepsCount(), riff.getRange().start));
}

void KTSequencerPanel::rangeChanged (const KTSequencerRange& range)
{
    rangeBar->setRange (range.start, range.end, false);
    loopBox->setValue (range.end - range.start + 1);
    updateLoopBoxRange();
}

void KTSequencerPanel::stepsCountChanged (uint8_t count)
{
    stepsBox->setValue (count);
    // The same rule as loopLengths(), worked out from the count just reported: 16 steps and a
    // start of 4 allow 1 to 12, and a start past the end still leaves 1.
    loopBox->setRange ({ 1, std::max ((int) count - (int) riff.getRange().start, 1) });

    // The value comes down before the limits do, so the box does not hold a value outside its
    // range. Going from 16 steps to 8 turns a density count of 12 into 8.
    if (densityStepsBox->getValue() > count)
        densityStepsBox->setValue (count);

    densityStepsBox->setRange ({ 0, (int) count });
}

void KTSequencerPanel::scaleKeyChanged (uint8_t key)
{
    // A key outside the twelve buttons leaves the lit one as it is. Only the new button is set,
    // because the radio group switches the former one off.
    if (key < keyButtons.size())
        keyButtons[key]->setToggleState (true, juce::dontSendNotification);
}

void KTSequencerPanel::quantizationChanged (KTNoteLength length)
{
    quantizeCombo->setSelectedId ((int) length + 1, juce::dontSendNotification);
}

void KTSequencerPanel::shuffleChanged (double percent)
{
    shuffleSlider->setValue (percent, juce::dontSendNotification);
    // The slider is set first, since the text is taken from its limited value.
    shuffleLabel->setText (juce::String ((int) shuffleSlider->getValue()), juce::dontSendNotification);
}

void KTSequencerPanel::tieChanged (bool on)
{
    tieSwitch->setToggleState (on, juce::dontSendNotification);
}

void KTSequencerPanel::sustainChanged (bool on)
{
    sustainSwitch->setToggleState (on, juce::dontSendNotification);
}

void KTSequencerPanel::pitchChanged (uint8_t pitch)
{
    pitchAllBox->setValue (pitch);
}

void KTSequencerPanel::durationChanged (uint8_t percent)
{
    durationAllSlider->setValue (percent, juce::dontSendNotification);
    durationLabel->setText (juce::String ((int) percent), juce::dontSendNotification);
}

void KTSequencerPanel::volumeChanged (uint8_t percent)
{
    velocityAllSlider->setValue (percent, juce::dontSendNotification);
    velocityLabel->setText (juce::String ((int) percent), juce::dontSendNotification);
}

// Told apart from the other pitchChanged() by its argument: this one reports the dice's pitch
// window, the uint8_t one the pitch for all steps.
void KTSequencerPanel::pitchChanged (const juce::Range<int>& dicePitch)
{
    showPitchWindow (dicePitch);
}

void KTSequencerPanel::activeNotesChanged (uint8_t count)
{
    // maximum and value are plain fields of the stepper, so writing them redraws nothing and a
    // repaint has to follow.
    rootNotesStepper->maximum = count;
    rootNotesStepper->repaint();
}

void KTSequencerPanel::rootNotesChanged (uint8_t count)
{
    rootNotesStepper->value = count;
    rootNotesStepper->repaint();
}

void KTSequencerPanel::rootNotesOnChanged (bool on)
{
    // A notifying update would run the switch's onClick, which sets the targets and opens an undo
    // step for a change the user did not make here.
    rootNotesSwitch->setToggleState (on, juce::dontSendNotification);
}

void KTSequencerPanel::densityStepsChanged (uint8_t count)
{
    densityStepsBox->setValue (count);
}

//==============================================================================
// Layout: every size is a percentage of the panel's, truncated to whole pixels.

void KTSequencerPanel::resized()
{
    // Panels slide with the desktop animator: jump to the final places before laying out.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);

    const auto W = getWidth();
    const auto H = getHeight();
    // Each column is limited by the width still left, so M cannot become negative. At a width of
    // 1000 the columns take 131 each, leaving M = 738; with a margin of 12 the usable column width
    // is 131 - 24 = 107.
    const auto L = std::min (W, pct (W, 13.1f));
    const auto R = std::min (W - L, pct (W, 13.1f));
    const auto M = W - L - R;
    const auto m = pct (W, 1.2f);
    const auto c = std::max (L - 2 * m, 0);
    const auto cRight = std::max (R - 2 * m, 0);

    leftColumnArea = { m, pct (H, 2.0f), c, H - pct (H, 2.0f) };
    rightColumnArea = { W - R + m, 0, cRight, H };

    // The right column is laid out first because the space under its last button caps the height
    // of the switches on the left. At a height of 600 that space is 111, so the 9 percent wins: 54
    // - 2 * 1 = 52.
    const auto spaceBelowModeButtons = layOutRightColumn (W, H, R, m, cRight);
    const auto tieSwitchHeight = std::max (std::min (pct (H, 9.0f), spaceBelowModeButtons) - 2 * pct (H, 0.2f), 0);
    layOutLeftColumn (W, H, L, m, c, cRight, tieSwitchHeight);
    layOutMiddle (W, H, L, M);
}

int KTSequencerPanel::layOutRightColumn (int W, int H, int R, int m, int cRight)
{
    const auto b = std::min (cRight, pct (H, 10.0f));
    const auto buttonHeight = pct (H, 10.0f);
    // Aligns the buttons with the column's right edge, also when the column is narrower than a
    // tenth of the height and b shrinks to fit.
    const auto buttonX = W - R + m + cRight - b;
    const auto boxX = W - R + m - pct (W, 1.0f);

    modeButtons[0]->setBounds (buttonX, 0, b, buttonHeight);
    // From here down each control is placed from the bounds of the one above it, so the statements
    // must keep their order, and a change in one height moves all that follow.
    pitchAllBox->setBounds (boxX, pct (H, 10.0f) + pct (H, 5.0f), cRight, pct (H, 6.5f));
    // Scales the drag distance with the box, so it has to follow setBounds(): a box 39 pixels high
    // gives 16 * 39 = 624.
    pitchAllBox->setDragPixelsPerRange (16.0f * (float) pitchAllBox->getHeight());

    modeButtons[1]->setBounds (buttonX, pitchAllBox->getBottom() + pct (H, 5.0f), b, buttonHeight);
    durationAllSlider->setBounds (boxX, modeButtons[1]->getBottom() + pct (H, 6.0f), cRight, pct (H, 1.8f));
    durationLabel->setBounds (durationAllSlider->getX() + pct (W, 0.5f), durationAllSlider->getY() - pct (H, 5.0f),
                              durationAllSlider->getWidth(), pct (H, 4.0f));

    modeButtons[2]->setBounds (buttonX, durationAllSlider->getY() + pct (H, 6.5f), b, buttonHeight);
    velocityAllSlider->setBounds (boxX, modeButtons[2]->getBottom() + pct (H, 6.0f), cRight, pct (H, 1.8f));
    velocityLabel->setBounds (boxX, velocityAllSlider->getY() - pct (H, 5.0f), velocityAllSlider->getWidth(), pct (H, 4.0f));

    modeButtons[3]->setBounds (buttonX, velocityAllSlider->getY() + pct (H, 6.5f), b, buttonHeight);

    for (int i = 0; i < 4; ++i)
    {
        const auto& button = *modeButtons[(size_t) i];
        // The label runs from a fixed position to its button's right edge, so its own width varies
        // with the button. The pitch label starts one percent further right than the others.
        const auto x = pct (W, i == 0 ? 88.0f : 87.0f);
        modeLabels[(size_t) i]->setBounds (x, button.getY(), std::max (button.getRight() - x, 0), button.getHeight());
    }

    const auto& velocity = *velocityAllSlider;
    // The box gives up 3 percent of the panel's width, and the reset button fills that gap up to
    // the slider's right edge. At a width of 1000 the 107 pixels divide into 77 and 30.
    densityStepsBox->setBounds (velocity.getX(), modeButtons[3]->getBottom() + pct (H, 5.5f),
                                std::max (velocity.getWidth() - pct (W, 3.0f), 0), velocity.getHeight() + 2 * pct (H, 2.0f));
    const auto& density = *densityStepsBox;
    densityResetButton->setBounds (density.getRight(), density.getY(), std::max (velocity.getRight() - density.getRight(), 0), density.getHeight());
    densityResetButton->setEdgeIndent (pct (H, 1.4f));
    stepperDividerMask->setBounds (density.getX() + pct (W, 7.7f), density.getY(),
                                   std::max (density.getWidth() - pct (W, 7.7f), 0), density.getHeight());

    // The shuffle label belongs to the left column but is styled here with the other two. The font
    // depends on the panel's height, so it is set again at each layout.
    for (auto* label : { durationLabel.get(), velocityLabel.get(), shuffleLabel.get() })
    {
        label->setFont (KTFonts::bold ((float) H * 0.035f, 0.1f));
        label->setJustificationType (juce::Justification::centredRight);
        label->setColour (juce::Label::textColourId, KTColours::whiteText);
    }

    return std::max (H - modeButtons[3]->getBottom(), 0);
}

void KTSequencerPanel::layOutLeftColumn (int W, int H, int, int m, int c, int cRight, int tieSwitchHeight)
{
    const auto x = m + pct (W, 0.3f);

    quantizeCombo->setBounds (x, pct (H, 1.35f), c, pct (H, 6.5f));
    shuffleSlider->setBounds (x, quantizeCombo->getBottom() + pct (H, 10.0f), c, pct (H, 1.8f));
    shuffleLabel->setBounds (x, shuffleSlider->getY() - pct (H, 5.0f), shuffleSlider->getWidth(), pct (H, 4.0f));

    // Adds up percentages truncated one by one, so it can differ by some pixels from a single
    // combined percentage. At a height of 600 it is 12 + 324 + 117 + 1 - 264 = 190.
    const auto boxY = pct (H, 2.0f) + 4 * pct (H, 13.5f) + 3 * pct (H, 6.5f) + pct (H, 0.2f) - pct (H, 44.0f);
    // Just under half each, which leaves a gap between the boxes: a slider 107 wide gives two
    // boxes of 52 and 3 pixels between them, with the loop box flush with the combo's right edge.
    const auto boxWidth = std::min (c, (int) ((float) shuffleSlider->getWidth() * 0.49f));
    const auto boxHeight = std::max (pct (H, 6.5f) - 2 * pct (H, 0.2f), 0);
    stepsBox->setBounds (x, boxY, boxWidth, boxHeight);
    loopBox->setBounds (quantizeCombo->getRight() - boxWidth, boxY, boxWidth, boxHeight);
    stepsBox->setDragPixelsPerRange (6.0f * (float) boxHeight);
    loopBox->setDragPixelsPerRange (3.0f * (float) boxHeight);

    // The 43 percent is also the top of the rounded background that paint() draws behind the root
    // note controls, so both places must change together.
    rootNotesStepper->setBounds (x, pct (H, 43.0f) + pct (H, 0.35f) + pct (H, 0.5f), c, std::max (pct (H, 5.0f) - 2 * pct (H, 0.35f), 0));

    tieSwitch->setBounds (x, pct (H, 70.0f), cRight, tieSwitchHeight);
    sustainSwitch->setBounds (x, pct (H, 88.0f), cRight, tieSwitchHeight);
    // Takes its size from the sustain switch, which must already have its bounds.
    rootNotesSwitch->setBounds (x, pct (H, 43.0f) + pct (H, 10.0f), sustainSwitch->getWidth(),
                                std::max (sustainSwitch->getHeight() - pct (H, 1.0f), 0));
}

void KTSequencerPanel::layOutMiddle (int W, int H, int L, int M)
{
    const auto K = std::min (H, pct (H, 7.0f));
    // Whole-pixel division: for M = 738 each key is 61 wide, and the 6 pixels left over stay empty
    // after the last key.
    const auto keyWidth = M / 12;

    for (int k = 0; k < 12; ++k)
        keyButtons[(size_t) k]->setBounds (L + k * keyWidth, pct (H, 1.0f), keyWidth, K);

    // The band between keys and grid holds the range bar. At a height of 600, K is 42 and the band
    // 60, so the grid starts at T = 102; with 39 kept below for the step labels its height A is
    // 498 - 39 = 459.
    const auto band = std::min (H - K, pct (H, 10.0f));
    const auto T = K + band;
    const auto A = std::max ((H - T) - std::min (H - T, pct (H, 6.6f)), 0);
    // A strip on either side of the grid holds the dice range slider on the left and the pitch
    // scroll bar on the right. With M = 738 and strips of 60 the grid is 618 wide.
    const auto strip = pct (W, 6.0f);
    const auto inset = pct (W, 1.5f);
    const auto gridWidth = std::max (M - 2 * strip, 0);

    // The start is moved in and the width cut by the same amount, so the bar still ends at the
    // grid's right edge.
    rangeBar->setBounds (L + strip + pct (M, 5.0f), K + pct (H, 3.7f),
                         std::max (gridWidth - pct (M, 5.0f), 0), std::max (band - 2 * pct (H, 3.7f), 0));
    rangeSlider->setBounds (L + inset, T + pct (H, 2.8f), std::max (strip - 2 * inset, 0), std::max (A - pct (H, 2.8f), 0));
    view->setBounds (L + strip, T, gridWidth, A);
    pitchScrollBar->setBounds (L + M - strip + inset, T, std::max (strip - 2 * inset, 0), A);

    // KTSequencerLabels draws step 0 at its own left edge with the view's column width, so this
    // inset decides whether the numbers stand under their steps. It is taken from the view, whose
    // bounds must be set by now.
    const auto labelsInset = pct (view->getWidth(), 5.0f);
    sequencerLabels->setBounds (view->getX() + labelsInset, view->getBottom() + pct (H, 1.0f),
                                std::max (view->getWidth() - labelsInset, 0),
                                std::max (H - view->getBottom() - 2 * pct (H, 1.0f), 0));
}

//==============================================================================
void KTSequencerPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto labelFont = KTFonts::bold ((float) H * 0.026f, 0.1f);

    g.setColour (KTColours::whiteText);
    g.setFont (labelFont);
    // Captions are placed from the bounds set in resized(), so a control that is moved there takes
    // its caption along.
    g.drawText ("Shuffle", shuffleSlider->getX() + pct (W, 0.1f), shuffleLabel->getY() + pct (H, 0.5f),
                shuffleLabel->getWidth(), shuffleLabel->getHeight(), juce::Justification::centredLeft, false);

    const auto t = std::min (pct (H, 5.0f), std::max (leftColumnArea.getHeight() - pct (H, 15.0f), 0));
    const auto y = (stepsBox->getY() - pct (H, 1.0f)) - t;
    // The loop caption gets the rest of the width and with it any odd pixel: 107 is divided into
    // 53 and 54.
    const auto half = std::min (leftColumnArea.getWidth(), leftColumnArea.getWidth() / 2);
    g.drawText ("Steps", leftColumnArea.getX(), y, half, t, juce::Justification::centred, false);
    g.drawText ("Loop", leftColumnArea.getX() + half, y, leftColumnArea.getWidth() - half, t, juce::Justification::centred, false);

    for (auto [sw, text] : { std::pair<juce::Component*, const char*> { tieSwitch.get(), "Tie Notes" }, { sustainSwitch.get(), "Sustain Notes" } })
        g.drawText (text, sw->getX(), sw->getY() - pct (H, 7.0f), sw->getWidth(), std::min (sw->getHeight(), pct (H, 5.0f)),
                    juce::Justification::centred, false);

    // The caption over the dice range slider names the values it ranges over.
    const auto captionX = std::min (view->getX(), keyButtons[0]->getX());
    // The first key starts where the left strip does, so the distance to the grid is the width of
    // that strip, 60 pixels in a panel 1000 wide.
    const auto captionWidth = std::max (view->getX() - keyButtons[0]->getX(), 0);
    const juce::Rectangle<int> caption (captionX, rangeBar->getY() - pct (H, 2.0f), captionWidth,
                                        std::max (rangeBar->getHeight() + 2 * pct (H, 2.0f), 0));
    g.setColour (KTColours::greyText);
    g.setFont (KTFonts::bold ((float) H * 0.022f, 0.1f));
    // The limit keeps the index inside the four captions whatever value the mode holds.
    g.drawFittedText (juce::String (modeCaptions[juce::jlimit (0, 3, (int) riff.getMode())]) + "\r\nRANGE",
                      caption, juce::Justification::centred, 2);
    KTImages::images().stepperDec->drawWithin (g, juce::Rectangle<int> (captionX, caption.getBottom() + pct (H, 1.0f), captionWidth, pct (H, 1.0f)).toFloat(),
                                               juce::RectanglePlacement::centred, 1.0f);

    const auto radius = (float) H * 0.01f;
    g.setColour (KTColours::editorBackground);
    g.fillRoundedRectangle (juce::Rectangle<int> (quantizeCombo->getX(), pct (H, 43.0f), quantizeCombo->getWidth(), pct (H, 16.0f)).toFloat(), radius);

    g.setColour (KTColours::whiteText);
    g.setFont (labelFont);
    g.drawText ("Root Note", rootNotesStepper->getX(), rootNotesStepper->getBottom() + pct (H, 0.2f),
                rootNotesStepper->getWidth(), rootNotesStepper->getHeight(), juce::Justification::centred, false);

    // The offset is a percentage of the panel's size, so the shadow is rebuilt at each paint.
    modeButtonShadow = juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x33), 15,
                                         { pct (W, 0.2f), pct (H, 1.0f) });

    // The panel draws the shadows because a child cannot paint outside its own bounds. JUCE paints
    // children after their parent, so each button then covers the middle of its shadow.
    for (auto& b : modeButtons)
    {
        juce::Path outline;
        outline.addRoundedRectangle (b->getBounds().toFloat(), (float) b->getHeight() * 0.25f);
        modeButtonShadow.drawForPath (g, outline);
    }

    // Starts slightly inside the density box and runs to the slider's right edge, so the
    // background behind the reset button joins the box without a gap. The min and max below keep
    // the rectangle valid when the panel is very narrow.
    const auto x1 = densityStepsBox->getRight() - pct (H, 2.0f);
    const auto x2 = velocityAllSlider->getRight();
    g.setColour (KTColours::editorBackground.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (juce::Rectangle<int> (std::min (x1, x2), densityStepsBox->getY(), std::max (x2 - x1, 0),
                                                  densityStepsBox->getHeight()).toFloat(), radius);
}
