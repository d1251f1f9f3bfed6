#include "KTEditor.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTGlobal.h"
#include "KTStandalonePlayhead.h"

namespace
{
    using P = KTDrawing;

    constexpr double aspectRatio = 4.0 / 3.0;
    constexpr double minTypedTempo = 20.0, maxTypedTempo = 999.0;

    // The learn boxes that share the strip at the bottom: the bottom panel's shift,
    // transpose and octave controls while the fast presets are down, the 16 slots
    // while they are up.
    constexpr uint8_t firstBottomCommand = 52, lastBottomCommand = 56;
    constexpr uint8_t firstFastPresetCommand = 100, lastFastPresetCommand = 115;

    juce::Rectangle<int> clampedSize (int width, int height)
    {
        return { juce::jlimit (KTGlobal::editorMinWidth, KTGlobal::editorMaxWidth, width),
                 juce::jlimit (KTGlobal::editorMinHeight, KTGlobal::editorMaxHeight, height) };
    }
}

//==============================================================================
KTEditor::KTEditor (KTProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      manager (p.getManager())
{
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);

    // The overlay comes first: the panels built after it register their learnable
    // controls with it.
    midiMappingPanel = std::make_unique<KTMidiMappingPanel> (manager.getMidiManager().getMapping());

    controlPanel = std::make_unique<KTControlPanel> (manager);
    controlPanel->setWantsKeyboardFocus (false);
    addAndMakeVisible (*controlPanel);

    bottomPanel = std::make_unique<KTBottomPanel> (manager);
    addAndMakeVisible (*bottomPanel);

    selectedRiffChanged (manager.getSelectedRiff());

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

    header = std::make_unique<KTHeaderPanel> (processor);
    header->setWantsKeyboardFocus (false);
    header->logoButton->addListener (this);
    header->presetsButton->addListener (this);
    header->settingsButton->addListener (this);

    // Only the standalone program lets the user type a tempo.
    if (KTGlobal::runsAsStandaloneProgram())
        header->tempoLabel->addListener (this);

    addAndMakeVisible (*header);

    installCallbacks();

    header->learnButton->addListener (this);

    topMask = std::make_unique<KTTopMaskArea>();
    addAndMakeVisible (*topMask);

    setSize (manager.getEditorWidth(), manager.getEditorHeight());

    // Setting the limits re-applies the bounds through the constrainer, which clamps a
    // stored size outside them; the aspect ratio only binds later resizes.
    setResizable (true, true);
    setResizeLimits (KTGlobal::editorMinWidth, KTGlobal::editorMinHeight,
                     KTGlobal::editorMaxWidth, KTGlobal::editorMaxHeight);

    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (aspectRatio);

    manager.addListener (this);
}

KTEditor::~KTEditor()
{
    midiMappingPanel.reset();
    manager.removeListener (this);

    mask->removeListener (this);
    header->settingsButton->removeListener (this);
    header->logoButton->removeListener (this);
    header->presetsButton->removeListener (this);
    header->learnButton->removeListener (this);
    header->tempoLabel->removeListener (this);

    header.reset();
    controlPanel.reset();
    bottomPanel.reset();
    mask.reset();

    presetsToggle->setLookAndFeel (nullptr);
    presetsToggle.reset();

    tooltipWindow.reset();
    topMask.reset();
}

//==============================================================================
void KTEditor::installCallbacks()
{
}

//==============================================================================
void KTEditor::resized()
{
    const auto l = layout();

    mask->setBounds (getLocalBounds());
    topMask->setBounds (l.topMask);
    header->setBounds (l.header);
    controlPanel->setBounds (l.controlPanel);
    bottomPanel->setBounds (l.bottomPanel);

    sidePanelBounds = l.sidePanelShown;
    popupBounds = l.popupShown;
    infoBounds = l.infoShown;
    fastPresetsBounds = l.fastPresetsShown;

    presetsToggle->setBounds (l.presetsToggle);

    midiMappingPanel->setBounds (getLocalBounds());

    manager.setEditorSize (getWidth(), getHeight(), false);
}

void KTEditor::paint (juce::Graphics& g)
{
    g.fillAll (KTColours::editorBackground);

    const auto l = layout();
    const auto W = getWidth();
    const auto H = getHeight();
    const auto& seq = l.sequencers;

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
    const auto W = getWidth();
    const auto H = getHeight();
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
void KTEditor::setExtraPanelState (int state)
{
    extraPanelState = state;
    mask->setVisible (state >= settingsOpen && state <= infoOpen);
}

void KTEditor::hideCurrentExtraPanel()
{
    switch (extraPanelState)
    {
        case learnMode:     leaveLearnMode(); break;
        default:            break;
    }
}

void KTEditor::enterLearnMode()
{
    midiMappingPanel->setVisible (true);
}

void KTEditor::leaveLearnMode()
{
    midiMappingPanel->setVisible (false);
    // The overlay's own click ends any learning and resets its hint.
    midiMappingPanel->triggerClick();
    header->learnButton->setToggleState (false, juce::dontSendNotification);
}

bool KTEditor::isClosingButton (juce::Button* b) const
{
    return b == mask.get()
        || (b == header->learnButton.get() && ! b->getToggleState());
}

void KTEditor::buttonClicked (juce::Button* b)
{
    // A click stops every slide where it is, in every editor of the process.
    KTPanelSlide::stopAll();

    if (b == header->learnButton.get() && b->getToggleState() && extraPanelState != learnMode)
    {
        hideCurrentExtraPanel();
        setExtraPanelState (learnMode);
        enterLearnMode();
    }
    else if (isClosingButton (b))
    {
        hideCurrentExtraPanel();
        setExtraPanelState (noExtraPanel);
    }
}

//==============================================================================
void KTEditor::slideFastPresets()
{
    showLearnBoxesForFastPresets (presetsToggle->getToggleState());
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

bool KTEditor::isSliding() const
{
    return false;
}

//==============================================================================
double KTEditor::currentTempo() const
{
    if (auto* standalonePlayhead = dynamic_cast<KTStandalonePlayhead*> (processor.getPlayHead()))
        return standalonePlayhead->getBPM();

    return manager.getPlayhead().bpm.load();
}

void KTEditor::setTempoFromPopup (double typed)
{
    const auto bpm = juce::jlimit (minTypedTempo, maxTypedTempo, typed);

    if (bpm == currentTempo())
        return;

    auto& undo = manager.getUndoManager();
    undo.startUndoableAction();

    if (auto* standalonePlayhead = dynamic_cast<KTStandalonePlayhead*> (processor.getPlayHead()))
    {
        // Only the play head changes under the lock: nothing here waits on the disk.
        {
            const juce::ScopedLock sl (processor.getCallbackLock());
            standalonePlayhead->setBPM (bpm, false);
        }

        auto& slider = *header->tempoSlider;

        if (header->floatButton != nullptr && header->floatButton->getToggleState())
            slider.setRange (juce::jmax (minTypedTempo, bpm - 5.0), juce::jmin (maxTypedTempo, bpm + 5.0), 0.0);

        slider.setValue (bpm, juce::dontSendNotification);
        slider.repaint();
        header->updateTempoLabel();
    }

    undo.endUndoableAction();
}

//==============================================================================
void KTEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (extraPanelState != noExtraPanel || dynamic_cast<juce::Slider*> (e.originalComponent) != nullptr)
        return;

    juce::ignoreUnused (wheel);
}

void KTEditor::editorSizeChanged (int width, int height)
{
    // A restored state is outside input: the size it carries stays inside the limits.
    const auto size = clampedSize (width, height);
    setSize (size.getWidth(), size.getHeight());
}

void KTEditor::selectedRiffChanged (uint8_t riff)
{
    juce::ignoreUnused (riff);
}
