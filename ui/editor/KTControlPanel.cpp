/*
 * Builds and lays out the riff, dice, lock, motion, infinity and scale controls, turns gestures on
 * them into changes of the target riffs, and shows riff state in them. A gesture on a riff's
 * settings runs from a button, combo or box callback to manager.forEachTargetRiff, mostly by way
 * of undoable(). Riffs, scales and dices then report back through the listener methods, which
 * mostly reread the selected riff instead of using the value they are handed. These refreshes set
 * toggles and the combo with dontSendNotification, so they don't start another change. The
 * controls must exist before the panel registers as a listener, and because the mapping panel
 * shares them, the destructor cuts their links to this panel.
 */
#include "KTControlPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImageButtons.h"
#include "KTImages.h"
#include "KTMidiMappingPanel.h"
#include "KTScalePopupItem.h"

namespace
{
    using P = KTDrawing;

    // JUCE switches off the other buttons of the same parent that share this id, so no second
    // radio group in this panel may use the same number.
    constexpr int motionRadioGroup = 786;

    // MIDI-learn command ids of the panel's controls.
    constexpr uint8_t globalDiceCommand = 0;
    // The riff index is added to this base and to the next one. With more than four riffs the two
    // ranges would overlap, and the second would run into allModeCommand at 9.
    constexpr uint8_t selectRiffCommand = 1;     // 1..4
    constexpr uint8_t riffActiveCommand = 5;     // 5..8
    constexpr uint8_t allModeCommand = 9;
    constexpr uint8_t motionCommand = 20;
    constexpr uint8_t reverseCommand = 21;
    constexpr uint8_t eraseCommand = 22;
    constexpr uint8_t fitToScaleCommand = 23;
    constexpr uint8_t scaleTypeCommand = 24;
    constexpr uint8_t lockNotesCommand = 70;
    constexpr uint8_t lockStepsCommand = 71;
    constexpr uint8_t lockDiceCommand = 72;
    constexpr uint8_t resetLocksCommand = 73;
    constexpr uint8_t activeNotesCommand = 74;
    constexpr uint8_t infinityOnCommand = 75;
    constexpr uint8_t infinityFactorCommand = 76;

    // Reads the lock that buttonClicked writes for the same mode; velocity goes with the dice's
    // volume lock. The two switches must stay in step, or the toggle would show a different lock
    // from the one it sets.
    bool diceLockForMode (const KTDice& dice, KTMode mode)
    {
        switch (mode)
        {
            case modePitch:     return dice.getLockPitch();
            case modeDuration:  return dice.getLockDuration();
            case modeVelocity:  return dice.getLockVolume();
            case modeDensity:   return dice.getLockDensity();
            default:            return false;
        }
    }

    // Has to list the same modes as the switch above. For a mode missing here showLockDice leaves
    // the toggle as it last stood, where diceLockForMode alone would show it as off.
    bool isKnownMode (KTMode mode)
    {
        return mode == modePitch || mode == modeDuration || mode == modeVelocity || mode == modeDensity;
    }
}

//==============================================================================
class KTControlPanel::ScaleMenu : public juce::ComboBox
{
public:
    /** Asked as the menu is about to open; true when something was told at the combo
        instead. */
    std::function<bool()> toldInsteadOfOpening;

    // Openings that don't come through mouseDown, such as the one queued by userScalesUpdated,
    // arrive here, so the question is asked here too. The framework can already count the menu as
    // active at this point, which is why hidePopup is called although nothing has opened.
    void showPopup() override
    {
        if (toldInsteadOfOpening != nullptr && toldInsteadOfOpening())
            hidePopup();    // so that the next press opens the menu
        else
            juce::ComboBox::showPopup();
    }

    // The framework's combo asks for its menu at the press, again at the release and on
    // a drag, each time the menu is not open. A press that tells instead is told at once,
    // and the rest of it asks for nothing: the release would open the menu over what was
    // just told (a window above the editor's, with its items where the combo was), and
    // the next press would close it instead of opening it.
    void mouseDown (const juce::MouseEvent& e) override
    {
        // Asking has an effect, since it shows the text, so it comes last: a disabled combo, a
        // popup-menu click or a press while the menu is open never gets that far. The result is
        // kept for the drag and release of the same press.
        pressTold = isEnabled() && ! e.mods.isPopupMenu() && ! isPopupActive()
                 && toldInsteadOfOpening != nullptr && toldInsteadOfOpening();

        if (! pressTold)
            juce::ComboBox::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! pressTold)
            juce::ComboBox::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // Reads and clears the flag in one step, so a told press swallows its own release and
        // nothing after it.
        if (! std::exchange (pressTold, false))
            juce::ComboBox::mouseUp (e);
    }

private:
    // True from a press that told something until its release.
    bool pressTold = false;
};

//==============================================================================
KTControlPanel::KTControlPanel (KTManager& managerToUse)
    : manager (managerToUse),
      scaleComboLAF (KTColours::gradientRight, KTColours::controlBackground, KTColours::gradientRight)
{
    // The panel takes no clicks itself but its children do, so a click between the controls goes
    // to whatever lies beneath.
    setInterceptsMouseClicks (false, true);

    // The listener callbacks use the controls without null checks, so these four calls have to
    // come before any addListener below.
    buildRiffButtons();
    buildCentreButtons();
    buildRightControls();
    buildScaleControls();

    // Gives the lock dice toggle its first state, which no build method sets. The selected index
    // is passed so that the test in modeChanged lets it through.
    modeChanged (manager.getSelectedRiff(), selected().getMode());

    manager.addListener (this);

    // Listens to every riff rather than just the selected one, so a new selection needs no change
    // of registration. In return, the callbacks must expect reports from riffs that aren't shown.
    for (int r = 0; r < KTGlobal::numRiffs; ++r)
    {
        auto& riff = manager.getRiff (r);
        riff.addListener (this);
        riff.getScale().addListener (this);
        riff.getDice().addListener (this);
    }
}

// Stops incoming reports first, then detaches the controls. They are shared pointers, so they can
// live on after the panel, and a listener entry or a lambda holding this would then point to a
// dead object.
KTControlPanel::~KTControlPanel()
{
    manager.removeListener (this);

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
    {
        auto& riff = manager.getRiff (r);
        riff.removeListener (this);
        riff.getScale().removeListener (this);
        riff.getDice().removeListener (this);
    }

    // These are the buttons registered with addListener in the build methods. A button added there
    // belongs in this list as well.
    for (auto* b : { (juce::Button*) allButton.get(), (juce::Button*) diceButton.get(), (juce::Button*) resetLocksButton.get(),
                     (juce::Button*) notesButton.get(), (juce::Button*) stepsButton.get(), (juce::Button*) lockDiceButton.get(),
                     (juce::Button*) eraseButton.get(), (juce::Button*) infinityButton.get(), (juce::Button*) fitToScaleButton.get() })
        b->removeListener (this);

    // The motion, reverse and stepper callbacks capture this, so they are emptied instead of being
    // removed as listeners.
    for (auto& b : motionButtons)
        b->onClick = nullptr;

    reverseButton->onClick = nullptr;
    infinityStepper->onChange = nullptr;
    activeNotesBox->removeListener (this);
    scaleCombo->removeListener (this);
    // The cast relies on buildScaleControls, which stores nothing but a ScaleMenu in scaleCombo.
    static_cast<ScaleMenu&> (*scaleCombo).toldInsteadOfOpening = nullptr;

    // The learn overlay may hold the controls longer than this panel: none of them keeps
    // a look that dies with it.
    for (auto* c : { (juce::Component*) allButton.get(), (juce::Component*) resetLocksButton.get(),
                     (juce::Component*) notesButton.get(), (juce::Component*) stepsButton.get(),
                     (juce::Component*) reverseButton.get(), (juce::Component*) scaleCombo.get() })
        c->setLookAndFeel (nullptr);

    // The user scale entries were given pointers to the combo and to scaleComboLAF, so an open
    // menu is closed and the list emptied while both still exist.
    scaleCombo->hidePopup();
    scaleCombo->clear (juce::dontSendNotification);
}

//==============================================================================
void KTControlPanel::buildRiffButtons()
{
    for (int i = 0; i < KTGlobal::numRiffs; ++i)
    {
        auto button = std::make_shared<KTRiffSelectorButton> (manager, &manager.getRiff (i), (uint8_t) i);
        button->setName ("R" + juce::String (i + 1));
        button->setToggleState (manager.getSelectedRiff() == i, juce::dontSendNotification);
        addAndMakeVisible (*button);
        // One button is registered under two commands: the riff with index 3 takes 4 for selecting
        // and 8 for its active state.
        KTMidiMappingPanel::addMappingBox ((uint8_t) (selectRiffCommand + i), button, true);
        KTMidiMappingPanel::addMappingBox ((uint8_t) (riffActiveCommand + i), button, true);
        riffButtons[(size_t) i] = button;
    }

    allButton = std::make_shared<juce::TextButton> ("ALL");
    allButton->setComponentID ("All Mode");
    // JUCE flips the toggle before it calls the listener, so buttonClicked reads the state the
    // user has just asked for.
    allButton->setClickingTogglesState (true);
    allButton->setToggleState (manager.getAllMode(), juce::dontSendNotification);
    allButton->setLookAndFeel (&allRiffAtonceButtonLAF);
    allButton->addListener (this);
    addAndMakeVisible (*allButton);
    KTMidiMappingPanel::addMappingBox (allModeCommand, allButton, true);
}

void KTControlPanel::buildCentreButtons()
{
    auto& images = KTImages::images();

    diceButton = KTImageButtons::make ("dice", images.dice, nullptr, images.diceDown);
    diceButton->setComponentID ("Global Dice");
    diceButton->addListener (this);
    addAndMakeVisible (*diceButton);
    KTMidiMappingPanel::addMappingBox (globalDiceCommand, diceButton, true);

    resetLocksButton = std::make_shared<juce::TextButton>();
    resetLocksButton->setComponentID ("Reset Locks");
    resetLocksButton->setLookAndFeel (&resetNotesButtonLAF);
    resetLocksButton->addListener (this);
    addAndMakeVisible (*resetLocksButton);
    KTMidiMappingPanel::addMappingBox (resetLocksCommand, resetLocksButton, true);

    // The two lock buttons are deliberately outside any radio group, since both being off is a
    // valid state. lockModeChanged keeps them from both being on.
    const auto makeLockButton = [this] (const char* text, const char* id, bool on, uint8_t command)
    {
        auto button = std::make_shared<juce::TextButton> (text);
        button->setComponentID (id);
        button->setClickingTogglesState (true);
        button->setToggleState (on, juce::dontSendNotification);
        button->setLookAndFeel (&lockButtonLAF);
        button->addListener (this);
        addAndMakeVisible (*button);
        KTMidiMappingPanel::addMappingBox (command, button, true);
        return button;
    };

    notesButton = makeLockButton ("Notes", "Lock Notes", manager.getLockMode() == lockModeNotes, lockNotesCommand);
    stepsButton = makeLockButton ("Steps", "Lock Steps", manager.getLockMode() == lockModeSteps, lockStepsCommand);

    // Children added later lie in front and are hit first, so each bevel goes in before the button
    // that sits on it. Bevels 0 to 2 belong to the motion buttons, 3 to 5 to reverse, lock dice
    // and erase, and 6 to infinity.
    for (size_t i = 0; i < 3; ++i)
    {
        bevels[i] = std::make_unique<KTCircularBevel>();
        addAndMakeVisible (*bevels[i]);
    }

    // The position in these arrays is the KTMotion value: the click handler casts i to KTMotion,
    // and showMotion uses the motion as an index. The order must therefore follow the enum.
    const std::array<const char*, 3> names { "forward", "backwards", "pingPong" };
    const std::array<const std::unique_ptr<juce::Drawable>*, 3> normal { &images.forwardArrow, &images.backwardsArrow, &images.pingPongArrows };
    const std::array<const std::unique_ptr<juce::Drawable>*, 3> on { &images.forwardArrowDown, &images.backwardsArrowDown, &images.pingPongArrowsDown };

    for (size_t i = 0; i < motionButtons.size(); ++i)
    {
        std::shared_ptr<juce::DrawableButton> button = KTImageButtons::make (names[i], *normal[i], nullptr, nullptr, *on[i], *on[i]);
        button->setComponentID ("Motion");
        // A DrawableButton fills its background with this colour while it is on; transparent
        // leaves just the image over the bevel.
        button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (motionRadioGroup);
        // The radio group also reports the button it switches off: only the clicked
        // one (on after any click) is the user's gesture and makes the undo step.
        button->onClick = [this, i, b = button.get()]
        {
            if (b->getToggleState())
                undoable ([i] (KTSequencer& riff) { riff.setMotion ((KTMotion) i); });
        };
        addAndMakeVisible (*button);
        motionButtons[i] = button;
    }

    // The motion group has a single command, registered on the first of its three buttons.
    KTMidiMappingPanel::addMappingBox (motionCommand, motionButtons[0], true);
    showMotion();

    for (size_t i = 3; i < 6; ++i)
    {
        bevels[i] = std::make_unique<KTCircularBevel>();
        addAndMakeVisible (*bevels[i]);
    }

    reverseButton = std::make_shared<juce::TextButton> ("R");
    reverseButton->setLookAndFeel (&reverseButtonLAF);
    reverseButton->onClick = [this] { undoable ([] (KTSequencer& riff) { riff.reverse(); }); };
    addAndMakeVisible (*reverseButton);
    KTMidiMappingPanel::addMappingBox (reverseCommand, reverseButton, true);

    lockDiceButton = KTImageButtons::make ("lockDice", images.lockDiceInactive, nullptr, images.lockDiceActive,
                                      images.lockDiceActive, images.lockDiceInactive);
    lockDiceButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    lockDiceButton->setClickingTogglesState (true);
    lockDiceButton->addListener (this);
    addAndMakeVisible (*lockDiceButton);
    KTMidiMappingPanel::addMappingBox (lockDiceCommand, lockDiceButton, true);

    eraseButton = KTImageButtons::make ({}, images.erase, nullptr, images.eraseDown);
    eraseButton->addListener (this);
    addAndMakeVisible (*eraseButton);
    KTMidiMappingPanel::addMappingBox (eraseCommand, eraseButton, true);
}

void KTControlPanel::buildRightControls()
{
    auto& riff = selected();

    // The upper end is kept at 1 or more, so a riff reporting no steps still gives a valid range
    // of 1 to 1. A riff with 16 steps gives 1 to 16. showActiveNotesRange applies the same rule
    // later.
    activeNotesBox = std::make_shared<KTSliderBox> (manager, juce::Range<int> (1, juce::jmax ((int) riff.getStepsCount(), 1)),
                                                    false, true, true, false, false);
    activeNotesBox->setValue (riff.getDice().getActiveNotes());
    activeNotesBox->addListener (this);
    addAndMakeVisible (*activeNotesBox);
    KTMidiMappingPanel::addMappingBox (activeNotesCommand, activeNotesBox, true);

    bevels[6] = std::make_unique<KTCircularBevel>();
    addAndMakeVisible (*bevels[6]);

    infinityStepper = std::make_shared<KTInfinityStepper>();
    infinityStepper->value = riff.getInfinityTimes();
    infinityStepper->onChange = [this] (uint8_t factor)
    {
        undoable ([factor] (KTSequencer& r) { r.setInfinityTimes (factor); });
    };
    addAndMakeVisible (*infinityStepper);
    KTMidiMappingPanel::addMappingBox (infinityFactorCommand, infinityStepper, true);

    infinityButton = std::make_shared<KTInfinityButton>();
    infinityButton->setName ("infinity");
    infinityButton->setClickingTogglesState (true);
    infinityButton->setToggleState (riff.getInfinity(), juce::dontSendNotification);
    infinityButton->addListener (this);
    addAndMakeVisible (*infinityButton);
    KTMidiMappingPanel::addMappingBox (infinityOnCommand, infinityButton, true);
}

void KTControlPanel::buildScaleControls()
{
    auto& images = KTImages::images();

    fitToScaleButton = KTImageButtons::make ({}, images.scale, images.scaleHover, images.scaleDown);
    fitToScaleButton->addListener (this);
    addAndMakeVisible (*fitToScaleButton);
    KTMidiMappingPanel::addMappingBox (fitToScaleCommand, fitToScaleButton, true);

    auto menu = std::make_shared<ScaleMenu>();
    menu->toldInsteadOfOpening = [this] { return tellScalesFileNotice(); };
    scaleCombo = menu;
    scaleCombo->setLookAndFeel (&scaleComboLAF);
    // Works on the scaleCombo member, so that has to be assigned by now. It also chooses the
    // riff's current scale at its end.
    userScalesUpdated();
    scaleCombo->addListener (this);
    addAndMakeVisible (*scaleCombo);
    KTMidiMappingPanel::addMappingBox (scaleTypeCommand, scaleCombo, true);
}

//==============================================================================
void KTControlPanel::undoable (const std::function<void (KTSequencer&)>& change)
{
    // One start and one end enclose the changes to all target riffs, so a gesture in all-riffs
    // mode is a single undo step and not one for each riff.
    auto& undo = manager.getUndoManager();
    undo.startUndoableAction();
    manager.forEachTargetRiff (change);
    undo.endUndoableAction();
}

// Tells the buttons apart by address. Reverse and the motion buttons don't come here, because they
// use onClick.
void KTControlPanel::buttonClicked (juce::Button* button)
{
    if (button == diceButton.get())
    {
        undoable ([] (KTSequencer& riff) { riff.randomizeAll(); });
    }
    else if (button == allButton.get())
    {
        // All-riffs mode belongs to the manager and not to a riff, so undoable() with its pass
        // over the riffs doesn't fit, and the step is opened by hand.
        auto& undo = manager.getUndoManager();
        undo.startUndoableAction();
        manager.setAllMode (allButton->getToggleState());
        undo.endUndoableAction();
    }
    else if (button == eraseButton.get())
    {
        undoable ([] (KTSequencer& riff) { riff.erase(); });
    }
    else if (button == fitToScaleButton.get())
    {
        undoable ([] (KTSequencer& riff) { riff.fitToScale(); });
    }
    else if (button == resetLocksButton.get())
    {
        undoable ([] (KTSequencer& riff) { riff.resetLocks(); });
    }
    else if (button == infinityButton.get())
    {
        // The state is read once, before any riff changes. infinityChanged sets this button from
        // the selected riff, so if another riff reported first, reading the button inside the
        // lambda could return the selected riff's old value.
        undoable ([on = infinityButton->getToggleState()] (KTSequencer& riff) { riff.setInfinity (on, false); });
    }
    else if (button == lockDiceButton.get())
    {
        // Mode and state are read once and used for every target riff. With the selected riff
        // showing pitch, a riff that shows velocity also gets its pitch lock set, not its volume
        // lock. Reading the toggle early matters here too, since showLockDice resets it as the
        // dices report.
        const auto mode = selected().getMode();
        const bool on = lockDiceButton->getToggleState();

        undoable ([mode, on] (KTSequencer& riff)
        {
            auto& dice = riff.getDice();

            switch (mode)
            {
                case modePitch:     dice.setLockPitch (on); break;
                case modeDuration:  dice.setLockDuration (on); break;
                case modeVelocity:  dice.setLockVolume (on); break;
                case modeDensity:   dice.setLockDensity (on); break;
                default:            break;
            }
        });
    }
    else if (button == notesButton.get() || button == stepsButton.get())
    {
        // A lock button switched on sets its mode; switched off it leaves no lock. The
        // other button follows through lockModeChanged.
        const auto mode = button == notesButton.get() ? lockModeNotes : lockModeSteps;
        // Goes straight to the manager; no undo step is opened here for a change of lock mode.
        manager.setLockMode (button->getToggleState() ? mode : lockModeNone);
    }
}

void KTControlPanel::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != scaleCombo.get())
        return;

    const int id = scaleCombo->getSelectedId();

    if (id == saveNewScaleId)
    {
        if (onSaveNewScale != nullptr)
            onSaveNewScale();

        // The save entry is a command and not a scale, but the combo has already selected it. This
        // puts the riff's own scale back on show.
        showScale();
        return;
    }

    // A JUCE combo returns 0 when nothing is selected. The upper limit is the largest id that fits
    // the uint16_t cast below: 65536 would wrap round to 0.
    if (id <= 0 || id > 0xffff)
        return;

    undoable ([id] (KTSequencer& riff)
    {
        {
            // The lock covers just the change of type; the inner block ends it before fitToScale
            // is called.
            const juce::ScopedLock sl (riff.getLock());
            riff.getScale().setType ((uint16_t) id, true);
        }

        // Has to follow setType, so that the riff is fitted to the newly chosen scale and not to
        // the one it had.
        riff.fitToScale();
    });

    // Not reached by the save entry or a refused id, which return earlier.
    tellSucceeded();
}

// The value is limited before it is narrowed to uint8_t, so a box value of 0 reaches the dice as
// 1. Every target riff gets the same number, whatever its own step count.
void KTControlPanel::sliderBoxChanged (KTSliderBox* box)
{
    if (box != activeNotesBox.get())
        return;

    // The box opens and closes the undo step of its own gesture.
    const auto notes = (uint8_t) juce::jlimit (1, KTGlobal::maxSteps, box->getValue());
    manager.forEachTargetRiff ([notes] (KTSequencer& riff) { riff.getDice().setActiveNotes (notes); });
}

// This is what ScaleMenu asks before it opens. True means there was a notice and a handler to show
// it, and the menu stays shut; otherwise it opens as usual.
bool KTControlPanel::tellScalesFileNotice()
{
    // The menu would open after the press that asked for it has gone through; told
    // instead, the notice is read beside the combo, and the next press opens the menu.
    return tellAtScaleMenu (manager.takeScalesFileNotice());
}

// Serves both the scales file notice and the failed removal of a user scale. With no handler or an
// empty text it returns false and leaves an open menu alone.
bool KTControlPanel::tellAtScaleMenu (const juce::String& text)
{
    if (onNotice == nullptr || text.isEmpty())
        return false;

    // An open menu is a window above the editor's, over any tip inside it: what is told
    // at the scale menu is told with the menu closed (it shows the list as it is when
    // opened again).
    scaleCombo->hidePopup();
    onNotice (*scaleCombo, text);
    return true;
}

void KTControlPanel::tellSucceeded()
{
    if (onActionSucceeded != nullptr)
        onActionSucceeded();
}

//==============================================================================
void KTControlPanel::showSelectedRiff()
{
    auto& riff = selected();
    const auto index = (size_t) manager.getSelectedRiff();

    riffButtons[index]->setToggleState (true, juce::dontSendNotification);
    // The range is set before the value, so that the value meets the limits of its own riff. Going
    // from an 8-step riff to a 16-step one with 12 active notes, 12 would lie outside the old
    // range of 1 to 8.
    showActiveNotesRange();
    activeNotesBox->setValue (riff.getDice().getActiveNotes());
    infinityButton->setToggleState (riff.getInfinity(), juce::dontSendNotification);
    infinityStepper->value = riff.getInfinityTimes();
    infinityStepper->repaint();
    showMotion();
    showScale();
    showLockDice();
    // paint draws the bulb image around the selected riff's button, so the panel itself has to be
    // redrawn and not just its children.
    repaint();
}

void KTControlPanel::showLockDice()
{
    // Every riff's dice reports its locks here: the toggle always reads the selected
    // riff's own lock for the mode it shows, never the value of the riff that reported.
    const auto& riff = selected();
    const auto mode = riff.getMode();

    if (isKnownMode (mode))
        lockDiceButton->setToggleState (diceLockForMode (riff.getDice(), mode), juce::dontSendNotification);
}

void KTControlPanel::showMotion()
{
    // The limit keeps the array index valid: a motion value of 5 would light the third button.
    // Switching one button on is enough, since the radio group turns the others off, and without
    // notification no onClick runs.
    const auto motion = juce::jlimit (0, 2, (int) selected().getMotion());
    motionButtons[(size_t) motion]->setToggleState (true, juce::dontSendNotification);
}

void KTControlPanel::showScale()
{
    // Silent, because a notification would reach comboBoxChanged, which would open an undo step
    // and fit the riffs to the scale again.
    scaleCombo->setSelectedId (selected().getScale().getType(), juce::dontSendNotification);
}

void KTControlPanel::showActiveNotesRange()
{
    activeNotesBox->setRange ({ 1, juce::jmax ((int) selected().getStepsCount(), 1) });
}

void KTControlPanel::selectedRiffChanged (uint8_t)      { showSelectedRiff(); }
void KTControlPanel::allModeChanged (bool on)           { allButton->setToggleState (on, juce::dontSendNotification); }
// This report and those below it from riffs and dices don't say which riff sent them. If the third
// riff turns infinity on while the first is selected, reading selected() keeps the button on the
// first riff's state.
void KTControlPanel::infinityChanged (bool)             { infinityButton->setToggleState (selected().getInfinity(), juce::dontSendNotification); }
void KTControlPanel::stepsCountChanged (uint8_t)        { showActiveNotesRange(); }
void KTControlPanel::scaleTypeChanged (uint8_t)         { showScale(); }
void KTControlPanel::motionChanged (KTMotion)           { showMotion(); }
void KTControlPanel::lockPitchChanged (bool)            { showLockDice(); }
void KTControlPanel::lockDurationChanged (bool)         { showLockDice(); }
void KTControlPanel::lockVolumeChanged (bool)           { showLockDice(); }
void KTControlPanel::lockDensityChanged (bool)          { showLockDice(); }

void KTControlPanel::lockModeChanged (KTLockMode mode)
{
    // Both toggles follow from one mode, so at most one is on, and any other mode, such as
    // lockModeNone, turns both off.
    notesButton->setToggleState (mode == lockModeNotes, juce::dontSendNotification);
    stepsButton->setToggleState (mode == lockModeSteps, juce::dontSendNotification);
}

void KTControlPanel::modeChanged (uint8_t riffIndex, KTMode)
{
    // This report does name its riff, so a mode change in a riff that isn't shown can be passed
    // over.
    if (riffIndex == manager.getSelectedRiff())
        showLockDice();
}

void KTControlPanel::infinityTimesChanged (uint8_t)
{
    // Written to the member directly, not by way of onChange, so no undo step opens; the explicit
    // repaint then shows the new number.
    infinityStepper->value = selected().getInfinityTimes();
    infinityStepper->repaint();
}

void KTControlPanel::activeNotesChanged (uint8_t)
{
    activeNotesBox->setValue (selected().getDice().getActiveNotes());
    activeNotesBox->repaint();
}

void KTControlPanel::userScalesUpdated()
{
    // Clearing drops the selection as well, and showScale restores it once the list is full again.
    // Both are silent, so a rebuild doesn't count as the user choosing a scale.
    scaleCombo->clear (juce::dontSendNotification);

    for (const auto& scale : KTGlobal::factoryScales())
        scaleCombo->addItem (scale.name, scale.id);

    scaleCombo->addSeparator();

    // The list is read once, as a copy; an int walks it, however long it is. Every
    // user scale has an id of its own from 58 on (the list gives a fresh one to a
    // scale read with a low or taken id), so each entry chooses its own scale.
    auto* menu = scaleCombo->getRootMenu();
    const auto userScales = KTUserScales::getInstance().getScales();

    for (int i = 0; i < (int) userScales.size(); ++i)
    {
        const auto& scale = userScales[(size_t) i];
        // ComboBox::addItem can't take a custom component, so user scales go into the combo's root
        // menu directly. The name and id still let the combo select the entry and show its text.
        juce::PopupMenu::Item item (scale.name);
        item.itemID = scale.id;
        // The item's customComponent is a reference-counted pointer, so it takes over the entry
        // and nothing here deletes it.
        auto* entry = new KTScalePopupItem (manager, scale, scaleCombo.get(), &scaleComboLAF);
        // An open menu can keep its entry alive after the panel has gone, so both callbacks check
        // a SafePointer and then do nothing.
        entry->onRemovalFailed = [safe = juce::Component::SafePointer<KTControlPanel> (this)] (const juce::String& text)
        {
            if (safe != nullptr)
                safe->tellAtScaleMenu (text);
        };
        entry->onRemoved = [safe = juce::Component::SafePointer<KTControlPanel> (this)]
        {
            if (safe != nullptr)
                safe->tellSucceeded();
        };
        item.customComponent = entry;
        menu->addItem (item);
    }

    // This id must differ from every scale id, since comboBoxChanged tests for it before it treats
    // the id as a scale.
    scaleCombo->addItem ("Save new scale..", saveNewScaleId);
    showScale();

    // A menu already on screen doesn't follow changes to the list, so it is asked to show again.
    // The call is queued because this may be running inside a click on one of that menu's own
    // entries, and the SafePointer covers a combo deleted before the call comes round.
    if (scaleCombo->isPopupActive())
    {
        juce::Component::SafePointer<juce::ComboBox> combo (scaleCombo.get());
        juce::MessageManager::callAsync ([combo]
        {
            if (combo != nullptr)
                combo->showPopup();
        });
    }
}

//==============================================================================
void KTControlPanel::paintShadow (juce::Graphics& g, juce::Rectangle<int> bounds, int, bool)
{
    const int W = getWidth();
    const int H = getHeight();
    juce::Path path;
    path.addRoundedRectangle (bounds.toFloat(), (float) bounds.getHeight() * 0.5f);
    // An alpha of 0x66 is 102 of 255, or 40 percent. The offset follows the panel's size, while
    // the radius stays at 15 pixels.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x66), 15,
                      { P::pixels (W, 0.3f), P::pixels (H, 2.0f) }).drawForPath (g, path);
}

void KTControlPanel::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    auto& images = KTImages::images();

    const auto box = activeNotesBox->getBounds();
    P::drawIcon (g, images.notes.get(),
                 juce::Rectangle<int> (box.getX() - P::pixels (W, 6.0f), box.getY() + P::pixels (H, 5.0f),
                                       box.getWidth(), box.getHeight() - P::pixels (H, 10.0f)).toFloat());

    // The hexagon behind the dice.
    {
        const int t = P::pixels (H, 3.0f);
        const auto d = diceButton->getBounds();
        const int iw = juce::jmax (0, d.getWidth() - 2 * t);
        const int ih = juce::jmax (0, d.getHeight() - 2 * t);
        // The corners lie at distance r from the centre, with points at top and bottom, and 0.866
        // is about half the square root of 3. If the smaller inner side is 100, r is 66 and the
        // hexagon is 132 high and about 114 wide, so it reaches past the inset rectangle it is
        // measured from.
        const float r = 0.66f * (float) juce::jmin (iw, ih);
        const float cx = (float) (d.getX() + t + iw / 2) - P::percent (iw, 1.0f);
        const float cy = (float) (d.getY() + t + ih / 2) + P::percent (ih, 1.0f);

        juce::Path hexagon;
        hexagon.startNewSubPath (cx, cy - r);
        hexagon.lineTo (cx + 0.866f * r, cy - 0.5f * r);
        hexagon.lineTo (cx + 0.866f * r, cy + 0.5f * r);
        hexagon.lineTo (cx, cy + r);
        hexagon.lineTo (cx - 0.866f * r, cy + 0.5f * r);
        hexagon.lineTo (cx - 0.866f * r, cy - 0.5f * r);
        hexagon.closeSubPath();

        g.setColour (KTColours::controlBackground);
        g.fillPath (hexagon.createPathWithRoundedCorners (P::percent (H, 7.0f)));
    }

    const int grow = P::pixels (H, 2.0f);
    const float corner = (float) bevels[0]->getHeight();

    // resized gives bevels 4 and 5 the bounds of the lock dice and erase buttons, so this puts a
    // background behind each of bevels 0 to 5. Bevel 6 lies on the stepper's background, filled
    // next.
    for (auto* c : { (juce::Component*) bevels[0].get(), (juce::Component*) bevels[1].get(), (juce::Component*) bevels[2].get(),
                     (juce::Component*) bevels[3].get(), (juce::Component*) lockDiceButton.get(), (juce::Component*) eraseButton.get() })
        P::fillRounded (g, c->getBounds().expanded (grow).toFloat(), corner, KTColours::controlBackground);

    const auto stepper = infinityStepper->getBounds().toFloat();
    P::fillRounded (g, { stepper.getX(), stepper.getY() - P::percent (H, 1.0f), stepper.getWidth(), stepper.getHeight() + P::percent (H, 2.0f) },
                    P::percent (H, 16.0f), KTColours::controlBackground);

    const auto riff = riffButtons[(size_t) manager.getSelectedRiff()]->getBounds().toFloat();
    // The image is larger than the button and shifted left of centre. For a button 20 wide it is
    // 56 square and starts 24 to the left of the button's edge: 18 to centre it and 6 for the
    // shift.
    const float q = 2.8f * riff.getWidth();
    P::drawIcon (g, images.bulbButton.get(),
                 { riff.getX() + (riff.getWidth() - q) / 2.0f - 0.3f * riff.getWidth(),
                   riff.getY() + (riff.getHeight() - q) / 2.0f - P::percent (H, 10.0f), q, q });

    // Painted last so that the shadows fall on the backgrounds above; the bevels themselves are
    // children and are drawn over them afterwards.
    for (auto& bevel : bevels)
        paintShadow (g, bevel->getBounds(), 0, false);
}

void KTControlPanel::resized()
{
    // The order of the steps matters, because many controls are placed from bounds set just
    // before: bevels 1 and 0 from bevel 2, erase from lock dice, and the scale menu from the
    // fit-to-scale button.
    const int W = getWidth();
    const int H = getHeight();

    // The dice in the middle, the motion buttons left of it, reverse, lock dice and
    // erase right of it.
    const float s = juce::jmin (P::percent (H, 60.0f), (float) H);
    const int d = (int) (s - P::percent (H, 1.0f));
    diceButton->setBounds ((W - d) / 2, (H - d) / 2, d, d);

    // base is the dice square cut by m on each side, and the round buttons beside the dice take
    // its size. With s at 60 and d at 59, m is 18 and base is 59 - 36 = 23 pixels square.
    const int m = (int) (0.31f * s);
    const auto base = diceButton->getBounds().reduced (m);
    const int step7 = P::pixels (W, 7.0f);
    const int step4 = P::pixels (W, 4.0f);

    // Placed from the dice outwards, so bevel 2 is nearest to it and the row reads 0, 1, 2 from
    // left to right.
    bevels[2]->setBounds (base.translated (-step7, 0));
    bevels[1]->setBounds (bevels[2]->getBounds().translated (-step4, 0));
    bevels[0]->setBounds (bevels[1]->getBounds().translated (-step4, 0));

    // A smaller inset leaves more room for the image, so the third button's arrows are drawn
    // larger than the other two.
    const std::array<float, 3> motionInsets { 7.0f, 7.0f, 5.5f };

    for (size_t i = 0; i < 3; ++i)
    {
        motionButtons[i]->setBounds (bevels[i]->getBounds());
        motionButtons[i]->setEdgeIndent (P::pixels (H, motionInsets[i]));
    }

    bevels[3]->setBounds (base.translated (step7, 0));
    reverseButton->setBounds (bevels[3]->getBounds());
    lockDiceButton->setBounds (bevels[3]->getBounds().translated (step4, 0));
    lockDiceButton->setEdgeIndent (P::pixels (lockDiceButton->getHeight(), 25.0f));
    bevels[4]->setBounds (lockDiceButton->getBounds());
    eraseButton->setBounds (lockDiceButton->getBounds().translated (step4, 0));
    eraseButton->setEdgeIndent (P::pixels (eraseButton->getHeight(), 25.0f));
    bevels[5]->setBounds (eraseButton->getBounds());

    // The working area and the lock column.
    const int a = P::pixels (W, 2.5f);
    const int b = P::pixels (H, 22.0f);
    const int areaWidth = juce::jmax (W - 2 * a, 0);
    const int areaHeight = juce::jmax (H - 2 * b, 0);
    // The width is given out from the left: c, then e, then R for the rest. Each is capped by what
    // remains, so R can't be negative. With areaWidth 950, c 5 and e 70, R is 875 and x1 lies 75
    // to the right of a.
    const int c = juce::jmin (areaWidth, P::pixels (W, 0.5f));
    const int e = juce::jmin (areaWidth - c, step7);
    const int x1 = a + c + e;
    const int R = areaWidth - c - e;

    const int lockX = P::pixels (W, 1.0f);
    const int A = juce::jmax (P::pixels (H, 73.0f), 0);
    // k is the height of one of three stacked buttons, each capped by what the earlier ones left
    // of A. With A at 73 and k at 24, all three get 24 and one pixel is left over.
    const int k = P::pixels (A, 33.33f);
    const int y0 = b - P::pixels (H, 15.0f);
    const int h1 = juce::jmin (A, k);
    resetLocksButton->setBounds (lockX, y0, juce::jmin (e, P::pixels (e, 60.0f)), h1);
    const int h2 = juce::jmin (A - h1, k);
    notesButton->setBounds (lockX, y0 + h1 + P::pixels (H, 4.0f), juce::jmax (P::pixels (W, 10.0f), 0), h2);
    stepsButton->setBounds (lockX, y0 + h1 + h2 + P::pixels (H, 8.0f), notesButton->getWidth(), juce::jmin (A - h1 - h2, k));

    // Infinity at the right.
    const int t3 = P::pixels (H, 3.0f);
    const int L = juce::jmax (areaHeight - 2 * t3, 0);
    const int y1 = b + t3;
    const int i = juce::jmin (R, P::pixels (W, 2.0f));
    const int R2 = R - i;

    const int t11 = P::pixels (H, 11.0f);
    // The stepper reaches step7 beyond the narrow column i on either side. With step7 at 70 and i
    // at 20 it is 160 wide, and bevel 6 is then centred in it.
    infinityStepper->setBounds (P::pixels (W, 90.0f) - step7, y1 + t11, i + 2 * step7, juce::jmax (L - 2 * t11, 0));
    const auto st = infinityStepper->getBounds();
    const int bw = P::pixels (st.getWidth(), 55.0f);
    const int bh = P::pixels (st.getHeight(), 90.0f);
    bevels[6]->setBounds (st.getX() + (st.getWidth() - bw) / 2, st.getY() + (st.getHeight() - bh) / 2, bw, bh);

    const int t15 = P::pixels (H, 15.0f);
    // Starts from bevel 6's left edge, so the bevel has to be placed first. The outer jmax calls
    // stop the width and height at zero when the panel is very small.
    infinityButton->setBounds ((int) ((float) bevels[6]->getX() + P::percent (W, 0.4f)) + t3, y1 + t15,
                               juce::jmax (juce::jmin (juce::jmax (R2 - P::pixels (W, 3.0f), 0), P::pixels (W, 5.0f)) - 2 * t3, 0),
                               juce::jmax (L - 2 * t15, 0));

    // Active notes, fit to scale and the scale menu.
    const int S = juce::jmax (L - 2 * P::pixels (H, 12.0f), 0);
    const int free = juce::jmax (R2 - P::pixels (W, 12.0f), 0);
    const int v = juce::jmin (free, P::pixels (W, 5.0f));
    // Placed upwards from the bottom margin: y is the lower edge less the height S. The
    // fit-to-scale button and the scale menu take over this y and S, so the three line up.
    activeNotesBox->setBounds (x1 + free - v - P::pixels (W, 4.0f), (int) ((float) H - P::percent (H, 3.0f)) - S, v, S);
    // Scaled by the panel's height, so the drag distance grows with the window.
    activeNotesBox->setDragPixelsPerRange (P::percent (H, 200.0f));

    const int gap = juce::jmin (juce::jmax (R2, 0), P::pixels (W, 6.5f));
    // The button is a square of side S unless less than that is left after the gap, in which case
    // it gets narrower. With R2 at 300, gap at 65 and S at 60, 235 is free and f is 60.
    const int f = juce::jmin (juce::jmax (R2, 0) - gap, S);
    fitToScaleButton->setBounds (x1 + gap, activeNotesBox->getY(), f, S);
    fitToScaleButton->setEdgeIndent (P::pixels (S, 18.0f));

    scaleCombo->setBounds (fitToScaleButton->getRight(), activeNotesBox->getY(),
                           juce::jmax (juce::jmin (juce::jmax (R2, 0) - gap - f, P::pixels (W, 15.0f)) - 2 * P::pixels (W, 1.0f), 0), S);

    // The riff buttons and "ALL" along the top.
    const int n = juce::jmax (P::pixels (H, 40.0f), 0);
    const int step5 = P::pixels (W, 5.0f);
    int x = P::pixels (W, 13.0f);

    // The spacing comes from the width and the button size from the height, so they scale
    // separately. The loop leaves x one step past the last riff button, where "ALL" goes: starting
    // at 130 with a step of 50, four riffs put it at 330.
    for (auto& button : riffButtons)
    {
        button->setBounds (x, 0, n, n);
        x += step5;
    }

    allButton->setBounds (x, 0, n, n);
}
