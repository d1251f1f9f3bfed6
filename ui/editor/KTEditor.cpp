#include "KTEditor.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTGlobal.h"
#include "KTStandalonePlayhead.h"

#include <cmath>

namespace
{
    using P = KTDrawing;

    // The learn boxes that share the strip at the bottom: the bottom panel's shift,
    // transpose and octave controls while the fast presets are down, the 16 slots
    // while they are up.
    constexpr uint8_t firstBottomCommand = 52, lastBottomCommand = 56;
    constexpr uint8_t firstFastPresetCommand = 100, lastFastPresetCommand = 115;

    constexpr size_t fastPresetsSlide = 0;

    /** The settings and info panels move as images; the others move themselves, so
        that their text fields can take the focus while they come in. */
    bool slidesInAsImage (int state) noexcept
    {
        return state == KTEditor::settingsOpen || state == KTEditor::infoOpen;
    }
}

//==============================================================================
KTEditor::KTEditor (KTProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      manager (p.getManager())
{
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
    noticeTip = std::make_unique<KTNoticeTip>();
    addChildComponent (*noticeTip);

    // The overlay comes first: the panels built after it register their learnable
    // controls with it.
    midiMappingPanel = std::make_unique<KTMidiMappingPanel> (manager.getMidiManager().getMapping());

    buildPanels();
    installCallbacks();

    header->learnButton->addListener (this);

    topMask = std::make_unique<KTTopMaskArea>();
    addAndMakeVisible (*topMask);

    slides[settingsOpen]  = std::make_unique<KTPanelSlide> (*settingsPanel);
    slides[presetsOpen]   = std::make_unique<KTPanelSlide> (*presetsPanel);
    slides[tempoOpen]     = std::make_unique<KTPanelSlide> (*tempoPanel);
    slides[userScaleOpen] = std::make_unique<KTPanelSlide> (*userScalePanel);
    slides[infoOpen]      = std::make_unique<KTPanelSlide> (*infoPanel);
    slides[fastPresetsSlide] = std::make_unique<KTPanelSlide> (*fastPresetsPanel);

    setSize (manager.getEditorWidth(), manager.getEditorHeight());

    // Setting the limits re-applies the bounds through the constrainer, which clamps a
    // stored size outside them; the aspect ratio only binds later resizes.
    setResizable (true, true);
    setResizeLimits (KTGlobal::editorMinWidth, KTGlobal::editorMinHeight,
                     KTGlobal::editorMaxWidth, KTGlobal::editorMaxHeight);

    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (KTEditorSize::aspectRatio);

    manager.addListener (this);
    addMouseListener (&returnWatcher, true);
}

/** The panels in the order they stack, the last in front: the mask covers the strips,
    the fast presets and the overlay but not the header; popups parked behind the
    header are hidden by it and by the top mask. */
void KTEditor::buildPanels()
{
    controlPanel = std::make_unique<KTControlPanel> (manager);
    controlPanel->setWantsKeyboardFocus (false);
    addAndMakeVisible (*controlPanel);

    for (size_t riff = 0; riff < sequencerPanels.size(); ++riff)
    {
        sequencerPanels[riff] = std::make_unique<KTSequencerPanel> (manager, (uint8_t) riff);
        addAndMakeVisible (*sequencerPanels[riff]);
    }

    bottomPanel = std::make_unique<KTBottomPanel> (manager);
    addAndMakeVisible (*bottomPanel);

    selectedRiffChanged (manager.getSelectedRiff());

    fastPresetsPanel = std::make_unique<KTFastPresetsPanel> (manager);
    // The overlay's boxes follow the slot buttons when the panel moves.
    fastPresetsPanel->addComponentListener (midiMappingPanel.get());
    addAndMakeVisible (*fastPresetsPanel);

    addChildComponent (*midiMappingPanel);

    presetsToggle = std::make_unique<juce::TextButton> ("Presets");
    presetsToggle->setClickingTogglesState (true);
    presetsToggle->setLookAndFeel (&toggleLook);
    presetsToggle->onClick = [this] { slideFastPresets(); };
    addAndMakeVisible (*presetsToggle);
    presetsToggle->setEnabled (true);

    mask = std::make_unique<KTMaskButton>();
    mask->setWantsKeyboardFocus (false);
    mask->addListener (this);
    addChildComponent (*mask);

    tempoPanel = std::make_unique<KTTempoPanel> (manager);
    userScalePanel = std::make_unique<KTUserScalePanel> (manager);
    tempoPanel->closeButton.addListener (this);
    userScalePanel->closeButton.addListener (this);
    addAndMakeVisible (*tempoPanel);
    addAndMakeVisible (*userScalePanel);

    infoPanel = std::make_unique<KTInfoPanel>();
    infoPanel->transparentButton.addListener (this);
    infoPanel->setWantsKeyboardFocus (false);
    addAndMakeVisible (*infoPanel);

    header = std::make_unique<KTHeaderPanel> (processor);
    header->setWantsKeyboardFocus (false);
    header->logoButton->addListener (this);
    header->presetsButton->addListener (this);
    header->settingsButton->addListener (this);

    // Only the standalone program lets the user type a tempo.
    if (KTGlobal::runsAsStandaloneProgram())
        header->tempoLabel->addListener (this);

    addAndMakeVisible (*header);

    presetsPanel = std::make_unique<KTPresetsPanel> (manager);
    presetsPanel->closeButton.addListener (this);
    addAndMakeVisible (*presetsPanel);

    settingsPanel = std::make_unique<KTSettingsPanel> (manager);
    settingsPanel->closeButton.addListener (this);
    addAndMakeVisible (*settingsPanel);
}

void KTEditor::installCallbacks()
{
    tempoPanel->onTempoSet = [this] (double typed) { setTempoFromPopup (typed); };

    // The manager writes scales.xml after it lets go of the callback lock. A scale that
    // could not be saved is told where it would have been chosen.
    userScalePanel->onSaveScale = [this] (juce::String name)
    {
        const auto result = manager.saveUserScale (name);

        if (result.failed())
            showNotice (*controlPanel->scaleCombo, result.getErrorMessage());
        else
            userActionSucceeded();
    };

    controlPanel->onSaveNewScale = [this] { openUserScalePopup(); };

    const auto notice = [this] (juce::Component& near, const juce::String& text) { showNotice (near, text); };
    const auto succeeded = [this] { userActionSucceeded(); };
    presetsPanel->onNotice = notice;
    presetsPanel->onActionSucceeded = succeeded;
    fastPresetsPanel->onNotice = notice;
    fastPresetsPanel->onActionSucceeded = succeeded;
    controlPanel->onNotice = notice;
    controlPanel->onActionSucceeded = succeeded;

    if (bottomPanel->midiExportButton != nullptr)
    {
        bottomPanel->midiExportButton->onNotice = notice;
        bottomPanel->midiExportButton->onActionSucceeded = succeeded;
    }
}

void KTEditor::showNotice (juce::Component& near, const juce::String& text)
{
    // The program shows no message boxes: a modal box would stop the user and, in a
    // plug-in, the host's own window with it. A tip at the control that was used tells
    // without taking anything over, inside the editor's own area, beside the control
    // (KTNoticeTip); once it could be read it goes at the next click or when the pointer
    // leaves the window.
    if (text.isNotEmpty())
        noticeTip->show (text, near);
}

void KTEditor::userActionSucceeded()
{
    // A notice says why an action of the user on their presets, scales or files did not
    // go through, or did nothing. When a later one of theirs goes through (a save, load,
    // assignment, removal, import or export at the fast slots, in the presets panel, at
    // the scale menu or with the export button), what the editor shows has moved on: the
    // slot is lit, the list shows the preset. A notice still saying that a save failed
    // would then contradict it, and cover what the user just did: it goes at once, read
    // or not. Other edits (the dice, the step grid) say nothing about the files and
    // leave a notice its reading time.
    noticeTip->hide();
}

juce::String KTEditor::getShownNotice() const
{
    return noticeTip->getText();
}

juce::Component* KTEditor::getShownNoticeControl() const
{
    return noticeTip->getControl();
}

KTEditor::~KTEditor()
{
    removeMouseListener (&returnWatcher);

    for (auto& slide : slides)
        slide.reset();

    fastPresetsPanel->removeComponentListener (midiMappingPanel.get());
    midiMappingPanel.reset();
    manager.removeListener (this);

    mask->removeListener (this);
    settingsPanel->closeButton.removeListener (this);
    header->settingsButton->removeListener (this);
    header->logoButton->removeListener (this);
    header->presetsButton->removeListener (this);
    header->learnButton->removeListener (this);
    header->tempoLabel->removeListener (this);
    presetsPanel->closeButton.removeListener (this);

    presetsPanel.reset();
    header.reset();
    controlPanel.reset();

    for (auto& panel : sequencerPanels)
        panel.reset();

    bottomPanel.reset();
    mask.reset();
    settingsPanel.reset();

    tempoPanel->closeButton.removeListener (this);
    tempoPanel.reset();
    userScalePanel->closeButton.removeListener (this);
    userScalePanel.reset();

    fastPresetsPanel.reset();

    presetsToggle->setLookAndFeel (nullptr);
    presetsToggle.reset();

    infoPanel->transparentButton.removeListener (this);
    infoPanel.reset();

    tooltipWindow.reset();
    noticeTip.reset();
    topMask.reset();
}

//==============================================================================
void KTEditor::resized()
{
    // A resize puts every panel where the layout says; a slide still running would
    // carry on to a place of the old size.
    stopOwnSlides();

    const auto area = getLayoutArea();
    const auto l = layout();

    mask->setBounds (area);
    topMask->setBounds (l.topMask);
    header->setBounds (l.header);
    controlPanel->setBounds (l.controlPanel);

    for (auto& panel : sequencerPanels)
        panel->setBounds (l.sequencers);

    bottomPanel->setBounds (l.bottomPanel);

    layOutExtraPanels (l);

    presetsToggle->setBounds (l.presetsToggle);
    fastPresetsPanel->setBounds (presetsToggle->getToggleState() ? fastPresetsBounds : l.fastPresetsParked());

    // Learn mode darkens the step grid more than the rest; every riff's grid sits
    // where the first one's does.
    auto& firstPanel = *sequencerPanels.front();
    midiMappingPanel->setStepViewArea (getLocalArea (&firstPanel, firstPanel.view->getBounds()));
    midiMappingPanel->setBounds (area);

    manager.setEditorSize (area.getWidth(), area.getHeight(), false);
}

juce::Rectangle<int> KTEditor::getLayoutArea() const
{
    return { juce::jmax (getWidth(), KTGlobal::editorMinWidth), juce::jmax (getHeight(), KTGlobal::editorMinHeight) };
}

KTEditorLayout KTEditor::layout() const
{
    const auto area = getLayoutArea();
    return { area.getWidth(), area.getHeight() };
}

void KTEditor::layOutExtraPanels (const KTEditorLayout& l)
{
    sidePanelBounds = l.sidePanelShown;
    popupBounds = l.popupShown;
    infoBounds = l.infoShown;
    fastPresetsBounds = l.fastPresetsShown;

    for (int state = settingsOpen; state <= infoOpen; ++state)
    {
        // Closed popups wait behind the header, whichever way they left.
        const auto parked = (state == tempoOpen || state == userScaleOpen) ? l.popupBehindHeader()
                                                                           : parkedBounds (state, l);
        extraPanel (state)->setBounds (extraPanelState == state ? shownBounds (state) : parked);
    }
}

//==============================================================================
void KTEditor::paint (juce::Graphics& g)
{
    g.fillAll (KTColours::editorBackground);

    const auto area = getLayoutArea();
    const auto W = area.getWidth();
    const auto H = area.getHeight();
    const auto seq = layout().sequencers;

    const int slabInset = P::pixels (W, 0.78f);
    const int slabMargin = P::pixels (H, 0.5f);
    const juce::Rectangle<int> slab (seq.getX() + slabInset,
                                     seq.getY() + (int) ((float) H * -0.4f * 0.01f) - slabMargin,
                                     juce::jmax (0, seq.getWidth() - 2 * slabInset),
                                     juce::jmax (0, seq.getHeight()) + 2 * slabMargin);

    paintControlTabs (g, slab);
    P::fillRounded (g, slab.toFloat(), P::percent (H, 1.0f), KTColours::controlBackground);
}

/** Two tabs of the control colour rise from the slab to the control strip: one under
    the fit-to-scale button and the scale menu, one under the active-notes box. They
    are what is left of a control-coloured band once a rounded background-coloured
    shape with two notches is laid over it. */
void KTEditor::paintControlTabs (juce::Graphics& g, juce::Rectangle<int> slab)
{
    const auto area = getLayoutArea();
    const auto W = area.getWidth();
    const auto H = area.getHeight();
    const auto fit = controlPanel->fitToScaleButton->getBounds();
    const auto scale = controlPanel->scaleCombo->getBounds();
    const auto active = controlPanel->activeNotesBox->getBounds();

    const int tabHeight = juce::jmax (0, 2 * P::pixels (H, 0.2f) + scale.getHeight());
    const int top = slab.getY() - tabHeight;

    auto left = scale.getX() - P::pixels (W, 30.0f);

    if (W - left <= 0)
        left = W;

    g.setColour (KTColours::controlBackground);
    g.fillRect (left + P::pixels (W, 15.0f) + P::pixels (W, 6.0f), top,
                juce::jmax (0, juce::jmax (0, W - left) - 2 * P::pixels (W, 15.0f)), tabHeight);

    const auto pw = [W] (float p) { return P::percent (W, p); };
    const auto y0 = (float) slab.getY();
    const auto y1 = (float) top;

    juce::Path shape;
    shape.startNewSubPath (0.0f, y0);
    shape.lineTo ((float) fit.getX() - pw (2.0f), y0);
    shape.lineTo ((float) fit.getX() - pw (1.0f), y1);
    shape.lineTo ((float) scale.getRight(), y1);
    shape.lineTo ((float) scale.getRight() + pw (1.0f), y0);
    shape.lineTo ((float) active.getX() - pw (8.0f), y0);
    shape.lineTo ((float) active.getX() - pw (7.0f), y1);
    shape.lineTo ((float) active.getRight() + pw (2.0f), y1);
    shape.lineTo ((float) active.getRight() + pw (3.0f), y0);
    shape.lineTo ((float) slab.getRight(), y0);
    shape.lineTo ((float) slab.getRight(), y1);
    shape.lineTo (0.0f, y1);
    shape.closeSubPath();

    g.setColour (KTColours::editorBackground);
    g.fillPath (shape.createPathWithRoundedCorners (P::percent (H, 3.0f)));
}

//==============================================================================
juce::Component* KTEditor::extraPanel (int state) const
{
    switch (state)
    {
        case settingsOpen:  return settingsPanel.get();
        case presetsOpen:   return presetsPanel.get();
        case tempoOpen:     return tempoPanel.get();
        case userScaleOpen: return userScalePanel.get();
        case infoOpen:      return infoPanel.get();
        default:            return nullptr;
    }
}

juce::Rectangle<int> KTEditor::shownBounds (int state) const
{
    switch (state)
    {
        case settingsOpen:
        case presetsOpen:   return sidePanelBounds;
        case tempoOpen:
        case userScaleOpen: return popupBounds;
        case infoOpen:      return infoBounds;
        default:            return {};
    }
}

juce::Rectangle<int> KTEditor::parkedBounds (int state, const KTEditorLayout& l) const
{
    switch (state)
    {
        case settingsOpen:
        case presetsOpen:   return l.sidePanelParked();
        case tempoOpen:     return l.popupAboveTop();
        case userScaleOpen: return l.popupBehindHeader();
        case infoOpen:      return l.infoParked();
        default:            return {};
    }
}

void KTEditor::setExtraPanelState (int state)
{
    extraPanelState = state;
    mask->setVisible (state >= settingsOpen && state <= infoOpen);
}

void KTEditor::slideIn (int state)
{
    slides[(size_t) state]->slideTo (shownBounds (state), slidesInAsImage (state));
}

void KTEditor::hideCurrentExtraPanel()
{
    if (extraPanelState == learnMode)
        leaveLearnMode();
    else if (extraPanelState >= settingsOpen && extraPanelState <= infoOpen)
        slides[(size_t) extraPanelState]->slideTo (parkedBounds (extraPanelState, layout()), true);
}

void KTEditor::stopOwnSlides()
{
    for (auto& slide : slides)
        if (slide != nullptr)
            slide->stop();
}

bool KTEditor::isSliding() const
{
    for (auto& slide : slides)
        if (slide != nullptr && slide->isSliding())
            return true;

    return false;
}

//==============================================================================
void KTEditor::buttonClicked (juce::Button* b)
{
    // A click stops every slide where it is, in every editor of the process.
    KTPanelSlide::stopAll();

    if (b == header->settingsButton.get() && extraPanelState != settingsOpen)
    {
        hideCurrentExtraPanel();
        slideIn (settingsOpen);
        setExtraPanelState (settingsOpen);
    }
    else if (b == header->presetsButton.get() && extraPanelState != presetsOpen)
    {
        openPresetsPanel();
    }
    else if (b == header->tempoLabel.get() && extraPanelState != tempoOpen)
    {
        openTempoPopup();
    }
    else if (b == header->logoButton.get() && extraPanelState != infoOpen)
    {
        hideCurrentExtraPanel();
        slideIn (infoOpen);
        setExtraPanelState (infoOpen);
    }
    else if (b == header->learnButton.get() && b->getToggleState() && extraPanelState != learnMode)
    {
        hideCurrentExtraPanel();
        setExtraPanelState (learnMode);
        midiMappingPanel->setVisible (true);
    }
    else if (isClosingButton (b))
    {
        hideCurrentExtraPanel();
        setExtraPanelState (noExtraPanel);
    }
}

bool KTEditor::isClosingButton (juce::Button* b) const
{
    return b == mask.get()
        || b == &settingsPanel->closeButton
        || b == &presetsPanel->closeButton
        || b == &tempoPanel->closeButton
        || b == &userScalePanel->closeButton
        || b == &infoPanel->transparentButton
        || (b == header->learnButton.get() && ! b->getToggleState());
}

void KTEditor::openPresetsPanel()
{
    hideCurrentExtraPanel();

    presetsPanel->refreshList();

    auto& field = presetsPanel->nameField;
    field.setText (manager.getLoadedPreset(), false);
    field.toFront (true);
    field.grabKeyboardFocus();

    slideIn (presetsOpen);
    setExtraPanelState (presetsOpen);
}

void KTEditor::openTempoPopup()
{
    hideCurrentExtraPanel();

    auto& field = tempoPanel->textField;
    field.setText (juce::String (manager.getTempo(), 2), true);
    field.toFront (true);
    field.grabKeyboardFocus();
    field.selectAll();

    slideIn (tempoOpen);
    setExtraPanelState (tempoOpen);
}

void KTEditor::openUserScalePopup()
{
    hideCurrentExtraPanel();

    auto& field = userScalePanel->textField;
    field.setText ({}, true);
    field.toFront (true);
    field.grabKeyboardFocus();

    slideIn (userScaleOpen);
    setExtraPanelState (userScaleOpen);
}

void KTEditor::leaveLearnMode()
{
    midiMappingPanel->setVisible (false);
    // The overlay's own click ends any learning and resets its hint.
    midiMappingPanel->triggerClick();
    header->learnButton->setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
void KTEditor::slideFastPresets()
{
    const auto up = presetsToggle->getToggleState();
    auto& slide = *slides[fastPresetsSlide];

    slide.stop();
    slide.slideTo (up ? fastPresetsBounds : layout().fastPresetsParked(), true);

    showLearnBoxesForFastPresets (up);
    midiMappingPanel->triggerClick();
}

void KTEditor::showLearnBoxesForFastPresets (bool fastPresetsShown)
{
    for (auto id = firstBottomCommand; id <= lastBottomCommand; ++id)
        if (auto* box = midiMappingPanel->getBox (id))
            box->setVisible (! fastPresetsShown);

    for (auto id = firstFastPresetCommand; id <= lastFastPresetCommand; ++id)
        if (auto* box = midiMappingPanel->getBox (id))
            box->setVisible (fastPresetsShown);
}

//==============================================================================
/** A typed tempo, kept within 20..999, becomes the standalone play head's as one undo
    step; the musical position stays. The same tempo again changes nothing. In a plug-in
    the host owns the tempo: the step is opened and closed and nothing else happens. */
void KTEditor::setTempoFromPopup (double typed)
{
    constexpr auto lowest = KTHeaderPanel::minStandaloneTempo;
    const auto bpm = juce::jlimit (lowest, KTHeaderPanel::maxTempo, std::isfinite (typed) ? typed : lowest);

    if (bpm == manager.getTempo())
        return;

    auto& undo = manager.getUndoManager();
    undo.startUndoableAction();

    if (auto* standalonePlayhead = dynamic_cast<KTStandalonePlayhead*> (processor.getPlayHead()))
    {
        {
            // The audio thread reads the play head under this lock; only the play head
            // changes while it is held.
            const juce::ScopedLock sl (processor.getCallbackLock());
            standalonePlayhead->setBPM (bpm, false);
        }

        header->showTempo (bpm);
    }

    undo.endUndoableAction();
}

//==============================================================================
void KTEditor::editorSizeChanged (int width, int height)
{
    // A restored state is outside input: the size it carries is one the editor allows.
    const auto size = KTEditorSize::nearestAllowed (width, height);
    setSize (size.width, size.height);
}

void KTEditor::setStandaloneHolder (KTMidiInputSwitches& midiInputs)
{
    settingsPanel->setStandaloneHolder (midiInputs);
}

void KTEditor::tellStateFileNotice (const juce::String& text)
{
    showNotice (*header->settingsButton, text);
}

//==============================================================================
/** The user came back to this editor (the pointer entered it, or its window was brought
    to the front or shown): what other copies of the program saved meanwhile shows. Two
    looks at the files when nothing changed. */
void KTEditor::userCameBack()
{
    manager.refreshFromStorageInBackground();
}

void KTEditor::visibilityChanged()
{
    if (isShowing())
        userCameBack();
}

void KTEditor::parentHierarchyChanged()
{
    returnWatcher.watchWindowOf (*this);

    if (isShowing())
        userCameBack();
}

KTEditor::ReturnWatcher::~ReturnWatcher()
{
    if (window != nullptr)
        window->removeComponentListener (this);
}

void KTEditor::ReturnWatcher::watchWindowOf (juce::Component& c)
{
    auto* top = c.getTopLevelComponent();

    if (top == window.getComponent())
        return;

    if (window != nullptr)
        window->removeComponentListener (this);

    window = top;

    if (window != nullptr)
        window->addComponentListener (this);
}

void KTEditor::selectedRiffChanged (uint8_t riff)
{
    for (size_t i = 0; i < sequencerPanels.size(); ++i)
        sequencerPanels[i]->setVisible (i == riff);
}

//==============================================================================
/** A wheel that no child uses scrolls the selected riff's pitch window, unless a panel
    or the learn overlay is open. A wheel over a slider (or a slider's text box) that
    does not take it is ignored rather than scrolling the grid behind it. */
void KTEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (extraPanelState != noExtraPanel || isOverSlider (e.originalComponent))
        return;

    const auto riff = (size_t) juce::jlimit (0, KTGlobal::numRiffs - 1, (int) manager.getSelectedRiff());
    auto& bar = *sequencerPanels[riff]->pitchScrollBar;
    const auto shown = bar.getCurrentRange();

    bar.setCurrentRange (shown + -0.5 * (double) wheel.deltaY, juce::sendNotificationSync);
}

bool KTEditor::isOverSlider (const juce::Component* c) const
{
    for (; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<const juce::Slider*> (c) != nullptr)
            return true;

    return false;
}
