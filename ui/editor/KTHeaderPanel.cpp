/*
 * Runs the strip of controls at the editor's top, with the tempo display at its centre. Tempo
 * flows in two ways: in the standalone program the slider sets the play head's tempo and the play
 * head reports changes back through onBpmChanged, while inside a host a timer copies the
 * processor's tempo into a slider that takes no mouse clicks. The label is always written from the
 * slider's value, so the slider has to be set first. The synth and "F" buttons exist only in the
 * standalone program, and code that touches them checks for null.
 */
#include "KTHeaderPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImageButtons.h"
#include "KTImages.h"
#include "KTManager.h"
#include "KTProcessor.h"
#include "KTStandalonePlayhead.h"

#include <cmath>

namespace
{
    using P = KTDrawing;

    constexpr double pluginMinTempo = 0.0;
    // The tempo at the middle of the slider's travel while fine mode is off; the skew stretches or
    // squeezes the two halves to fit.
    constexpr double tempoSkewMidPoint = 200.0;
    // How far fine mode reaches to either side of the current tempo, in BPM.
    constexpr double fineSpan = 5.0;
    constexpr int followerIntervalMs = 5;

    // 120.456 becomes "120.46" with two decimals and "120" without.
    juce::String formatTempo (double v, bool twoDecimals)
    {
        return twoDecimals ? juce::String (v, 2) : juce::String (juce::roundToInt (v));
    }
}

//==============================================================================
KTHeaderPanel::KTHeaderPanel (KTProcessor& processorToUse)
    : processor (processorToUse),
      manager (&processorToUse.getManager()),
      standalone (KTGlobal::runsAsStandaloneProgram())
{
    auto& images = KTImages::images();

    logoButton = KTImageButtons::make ("logo", images.logo, nullptr, nullptr);
    addAndMakeVisible (*logoButton);

    tempoSlider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    tempoSlider->setLookAndFeel (&tempoSliderLAF);
    // An interval of 0 means no steps: the slider keeps fractions, and rounding is left to the
    // label and to setTempoFromSlider().
    tempoSlider->setRange (standalone ? minStandaloneTempo : pluginMinTempo, maxTempo, 0.0);
    tempoSlider->setSkewFactorFromMidPoint (tempoSkewMidPoint);
    // Inside a host the tempo belongs to the host: the slider only shows it.
    tempoSlider->setInterceptsMouseClicks (standalone, standalone);
    addAndMakeVisible (*tempoSlider);

    undoButton = std::make_unique<juce::TextButton> ("Undo");
    undoButton->setLookAndFeel (&headerButtonLAF);
    // JUCE's commandModifier is Cmd on macOS and Ctrl elsewhere.
    undoButton->addShortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    undoButton->addListener (this);
    addAndMakeVisible (*undoButton);

    panicButton = std::make_unique<juce::TextButton> ("Panic");
    panicButton->setLookAndFeel (&headerButtonLAF);
    panicButton->addListener (this);
    addAndMakeVisible (*panicButton);

    // This panel adds no listener to the learn, settings, presets and logo buttons or to the tempo
    // label, and buttonClicked() has no branch for them: whoever wants their clicks must listen to
    // them directly.
    learnButton = std::make_unique<juce::TextButton> ("Learn");
    learnButton->setLookAndFeel (&headerButtonLAF);
    learnButton->setClickingTogglesState (true);
    learnButton->setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (*learnButton);

    if (standalone)
        buildStandaloneControls();

    midiKeyboardModeButton = KTImageButtons::make ("midiKeyboardMode", images.keyboardModeOff, nullptr, images.keyboardModeOn,
                                                   images.keyboardModeOn, images.keyboardModeOff);
    midiKeyboardModeButton->setLookAndFeel (&headerButtonLAF);
    midiKeyboardModeButton->setClickingTogglesState (true);
    // The mode belongs to the MIDI manager, so the button starts from its value and then follows
    // it through midiKeyboardModeChanged().
    midiKeyboardModeButton->setToggleState (manager->getMidiManager().getMidiKeyboardMode(), juce::dontSendNotification);
    midiKeyboardModeButton->addListener (this);
    addAndMakeVisible (*midiKeyboardModeButton);
    manager->getMidiManager().addListener (this);

    settingsButton = KTImageButtons::make ("settings", images.settings, nullptr, images.settingsDown);
    settingsButton->setLookAndFeel (&headerButtonLAF);
    addAndMakeVisible (*settingsButton);

    collapseButton = KTImageButtons::make ("collapse", images.collapseInactive, nullptr, images.collapseActive);
    collapseButton->setLookAndFeel (&headerButtonLAF);
    collapseButton->addListener (this);
    addAndMakeVisible (*collapseButton);

    presetsButton = KTImageButtons::make ("presets", images.save, nullptr, images.saveDown);
    presetsButton->setLookAndFeel (&headerButtonLAF);
    addAndMakeVisible (*presetsButton);

    tempoLabel = std::make_unique<juce::TextButton>();
    tempoLabel->setLookAndFeel (&tempoLabelLAF);
    addAndMakeVisible (*tempoLabel);

    if (standalone)
    {
        if (auto* playhead = getStandalonePlayhead())
        {
            // The callback is stored in the play head, not in this panel, so it goes through a
            // pointer that turns null when the panel is deleted.
            juce::Component::SafePointer<KTHeaderPanel> safe (this);

            // An undo gives the play head back an older tempo, which may lie outside the
            // fine range: shown as a typed tempo is, or the slider would clamp it and
            // the next touch would set the clamped value.
            playhead->onBpmChanged = [safe] (double bpm)
            {
                if (safe != nullptr)
                    safe->showTempo (bpm);
            };

            // Called once by hand so that the first display takes the same path as later changes.
            playhead->onBpmChanged (playhead->getBPM());
        }
        else
        {
            // Without a standalone play head nothing reports changes and no timer is started here,
            // so this is a single reading.
            tempoSlider->setValue (processor.getPlayheadData().bpm.load(), juce::dontSendNotification);
            updateTempoLabel();
        }
    }
    else
    {
        tempoSlider->setValue (processor.getPlayheadData().bpm.load(), juce::dontSendNotification);
        updateTempoLabel();
        startTimer (followerIntervalMs);
    }
}

// Called from the constructor in the standalone program only. The slider's listener is added here
// too, so inside a host the slider's callbacks never reach this panel.
void KTHeaderPanel::buildStandaloneControls()
{
    tempoSlider->addListener (this);

    synthButton = KTImageButtons::make ("synth", KTImages::images().synthInactive, nullptr, nullptr);
    synthButton->setLookAndFeel (&headerButtonLAF);
    synthButton->setClickingTogglesState (true);
    synthButton->setToggleState (false, juce::dontSendNotification);
    synthButton->addListener (this);
    addAndMakeVisible (*synthButton);

    floatButton = std::make_unique<juce::TextButton> ("F");
    floatButton->setName ("floatButton");
    floatButton->setLookAndFeel (&headerButtonLAF);
    floatButton->setClickingTogglesState (true);
    floatButton->setToggleState (false, juce::dontSendNotification);
    floatButton->addListener (this);
    addAndMakeVisible (*floatButton);
}

KTHeaderPanel::~KTHeaderPanel()
{
    stopTimer();
    manager->getMidiManager().removeListener (this);

    // The casts give the list one element type. The last two pointers are null inside a host,
    // hence the check in the loop.
    for (auto* b : { (juce::Button*) undoButton.get(), (juce::Button*) panicButton.get(),
                     (juce::Button*) midiKeyboardModeButton.get(), (juce::Button*) collapseButton.get(),
                     (juce::Button*) floatButton.get(), (juce::Button*) synthButton.get() })
        if (b != nullptr)
            b->removeListener (this);

    tempoSlider->removeListener (this);

    // The play head may go on reporting tempo changes after this panel is gone, so its callback is
    // taken away.
    if (standalone)
        if (auto* playhead = getStandalonePlayhead())
            playhead->onBpmChanged = nullptr;

    // The children go before the looks they are drawn with.
    logoButton.reset();
    synthButton.reset();
    midiKeyboardModeButton.reset();
    tempoSlider.reset();
    floatButton.reset();
    tempoLabel.reset();
    undoButton.reset();
    panicButton.reset();
    learnButton.reset();
    presetsButton.reset();
    settingsButton.reset();
    collapseButton.reset();
}

// Gives nullptr when there is no play head or it is of another type, as a host's is; callers must
// check.
KTStandalonePlayhead* KTHeaderPanel::getStandalonePlayhead() const
{
    return dynamic_cast<KTStandalonePlayhead*> (processor.getPlayHead());
}

//==============================================================================
void KTHeaderPanel::updateTempoLabel()
{
    const double v = tempoSlider->getValue();
    bool twoDecimals = false;

    // In the standalone program the "F" button alone decides: 120.3 shows as "120" while it is
    // off. Inside a host the tempo decides: 120.005 shows as "120" and 120.5 as "120.50".
    if (standalone && floatButton != nullptr)
        twoDecimals = floatButton->getToggleState();
    else
        twoDecimals = std::abs (v - std::round (v)) >= 0.01;

    const auto text = formatTempo (v, twoDecimals);

    if (tempoLabel->getButtonText() != text)
        tempoLabel->setButtonText (text);
}

void KTHeaderPanel::timerCallback()
{
    // Relaxed order is enough, as this one number is read by itself and no other data depends on
    // it.
    const double t = processor.getPlayheadData().bpm.load (std::memory_order_relaxed);

    // A tempo that is no tempo at all leaves the display as it was.
    if (! std::isfinite (t) || t <= 0.0)
        return;

    const double shown = tempoSlider->getValue();

    if (t != shown || std::isnan (shown))
    {
        tempoSlider->setValue (t, juce::dontSendNotification);
        updateTempoLabel();
    }
}

// Sets the button without a notification; otherwise buttonClicked() would send the mode straight
// back to the MIDI manager.
void KTHeaderPanel::midiKeyboardModeChanged (bool on)
{
    midiKeyboardModeButton->setToggleState (on, juce::dontSendNotification);
}

//==============================================================================
void KTHeaderPanel::buttonClicked (juce::Button* button)
{
    // The extra null check keeps a null argument from matching a button that was never made. The
    // toggling buttons have already flipped when their click arrives, so the state read in these
    // branches is the new one.
    if (button == floatButton.get() && floatButton != nullptr)
    {
        setTempoRangeForFineMode (floatButton->getToggleState());
    }
    else if (button == synthButton.get() && synthButton != nullptr)
    {
        processor.setSynthOn (synthButton->getToggleState());
    }
    else if (button == undoButton.get())
    {
        manager->getUndoManager().undo();
    }
    else if (button == panicButton.get())
    {
        manager->getMidiManager().requestAllNotesOff();
    }
    else if (button == midiKeyboardModeButton.get())
    {
        manager->getMidiManager().setMidiKeyboardMode (midiKeyboardModeButton->getToggleState());
    }
    else if (button == collapseButton.get())
    {
        // Posted even when the editor already has this size: the click always resets.
        manager->setEditorSize (resetWidth, resetHeight, true);
    }
}

// Changes only what the slider covers and how the label reads; the play head's tempo is not set
// here.
void KTHeaderPanel::setTempoRangeForFineMode (bool fine)
{
    if (fine)
    {
        // The value goes in first because the new range is built around what the slider then
        // holds: 120 gives 115 to 125, if the overall limits allow it.
        tempoSlider->setValue (manager->getTempo(), juce::dontSendNotification);
        setFineTempoRangeAround (tempoSlider->getValue());
        // The wide range's skew would distort so short a span, so fine mode is linear.
        tempoSlider->setSkewFactor (1.0);
    }
    else
    {
        tempoSlider->setRange (minStandaloneTempo, maxTempo, 0.0);
        // The skew is worked out from the current range, so it must come after setRange.
        tempoSlider->setSkewFactorFromMidPoint (tempoSkewMidPoint);
    }

    tempoSlider->repaint();
    updateTempoLabel();
}

void KTHeaderPanel::setFineTempoRangeAround (double bpm)
{
    // Cut off at the overall limits, so the tempo need not lie in the middle: at maxTempo only the
    // 5 BPM below it remain.
    tempoSlider->setRange (juce::jmax (minStandaloneTempo, bpm - fineSpan), juce::jmin (maxTempo, bpm + fineSpan), 0.0);
}

void KTHeaderPanel::showTempo (double bpm)
{
    // The fine range has to move before the value is set. With 115 to 125 showing and 90 coming
    // in, the range becomes 85 to 95 and 90 fits; the other way round the slider would stop at
    // 115.
    if (floatButton != nullptr && floatButton->getToggleState())
        setFineTempoRangeAround (bpm);

    tempoSlider->setValue (bpm, juce::dontSendNotification);
    tempoSlider->repaint();
    updateTempoLabel();
}

//==============================================================================
void KTHeaderPanel::sliderValueChanged (juce::Slider* slider)
{
    if (slider == tempoSlider.get() && standalone)
        setTempoFromSlider();
}

void KTHeaderPanel::setTempoFromSlider()
{
    if (auto* playhead = getStandalonePlayhead())
    {
        const bool fine = floatButton != nullptr && floatButton->getToggleState();
        const double v = tempoSlider->getValue();
        // With "F" off the play head gets whole numbers only: a slider at 120.37 sets 120.
        const double bpm = fine ? v : std::round (v);

        {
            // JUCE holds this lock while it processes a block, so the tempo cannot change in the
            // middle of one. The inner scope releases it before the label is touched.
            const juce::ScopedLock sl (processor.getCallbackLock());
            playhead->setBPM (bpm, false);
        }

        updateTempoLabel();
    }
}

// Opens one undoable action for the whole drag, however many values it passes through.
// sliderDragEnded() closes it under the same condition, and the two must stay paired.
void KTHeaderPanel::sliderDragStarted (juce::Slider* slider)
{
    if (slider == tempoSlider.get() && standalone)
        manager->getUndoManager().startUndoableAction();
}

void KTHeaderPanel::sliderDragEnded (juce::Slider* slider)
{
    if (slider == tempoSlider.get() && standalone)
        manager->getUndoManager().endUndoableAction();
}

//==============================================================================
void KTHeaderPanel::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();

    g.setColour (KTColours::editorBackground);
    g.fillRect (0, 0, W, 1);

    const float inset = P::percent (W, 0.5f);
    const float width = juce::jmax (0.0f, (float) W - 2.0f * inset);
    const float corner = P::percent (H, 10.0f);

    // The clip is needed for the background only; without the restore it would also cut the
    // metronome icon drawn below.
    g.saveState();
    juce::Path clip;
    clip.addRoundedRectangle (inset, 0.0f, width, (float) H, corner);
    g.reduceClipRegion (clip);

    g.setColour (KTColours::controlBackground);
    // Drawn one pixel right and down and too tall on purpose, with the clip trimming it. At 1000
    // by 88 it spans 6 to 996 and ends at 108, while the clip stops at 995 and 88. So a one-pixel
    // edge stays bare at the left and top, and the lower corners come from the clip.
    g.fillRoundedRectangle (inset + 1.0f, 1.0f, width, juce::jmax (0.0f, (float) H - 1.0f + 0.02f * (float) W), corner);
    g.restoreState();

    // The icon is placed from the slider's bounds, so it follows what resized() set. With H at 100
    // the slider is 50 high, which makes the icon 50 - 2 * 10 = 30 square, starting 90 left of the
    // slider.
    const int border = P::pixels (H, 10.0f);
    const auto slider = tempoSlider->getBounds();
    const int side = juce::jmax (0, slider.getHeight() - 2 * border);
    P::drawIcon (g, KTImages::images().metronome.get(),
                 juce::Rectangle<int> (slider.getX() - 3 * side, slider.getY() + border, side, side).toFloat());
}

// Places the slider in the centre first, since the label, the keyboard switch and the standalone
// buttons take their x from it. What remains to the right is shared out through rest, the width
// still free, and start, its left end.
void KTHeaderPanel::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    const int logoHeight = P::pixels (H, 90.0f);
    logoButton->setBounds (P::pixels (W, 2.0f), (H - logoHeight) / 2 + P::pixels (H, 2.0f), P::pixels (W, 12.0f), logoHeight);
    logoButton->setEdgeIndent (P::pixels (H, 6.0f));

    const int m = P::pixels (W, 3.0f);
    const int inner = juce::jmax (0, W - 2 * m);
    const int t = P::pixels (H, 17.0f);
    const int e = P::pixels (H, 8.0f);
    const int rowTop = t + e;
    // With H at 100, t is 17 and e is 8: the row starts at 25 and is 100 - 34 - 16 = 50 high.
    const int rowH = juce::jmax (0, juce::jmax (0, H - 2 * t) - 2 * e);

    const int sliderWidth = P::pixels (W, 13.0f);
    tempoSlider->setBounds (m + (inner - sliderWidth) / 2, rowTop, sliderWidth, rowH);

    const int labelX = tempoSlider->getRight();
    // At a width of 1000 the slider ends at 565 and the right margin starts at 970, so 405 are
    // free; the label takes 70 and leaves 335.
    int rest = juce::jmax (0, m + inner - labelX);
    const int labelWidth = juce::jmin ((int) ((float) W * 7.0f * 0.01f), rest);
    tempoLabel->setBounds (labelX, rowTop, labelWidth, rowH);
    rest -= labelWidth;
    int start = tempoLabel->getRight();

    const int s = P::pixels (H, 6.0f);
    const int bh = juce::jmax (0, rowH - 2 * s);
    const int u = P::pixels (W, 1.0f);
    const int r = P::pixels (H, 2.0f);

    const int keyboardX = (int) ((float) tempoSlider->getX() - 10.5f * (float) W * 0.01f) - bh - u;
    midiKeyboardModeButton->setBounds (keyboardX, rowTop + s - r, juce::jmax (0, bh + 2 * u), juce::jmax (0, bh + 2 * r));
    // Larger than the button can use: JUCE's DrawableButton limits the indent to three tenths of
    // its width and height.
    midiKeyboardModeButton->setEdgeIndent (midiKeyboardModeButton->getHeight());

    // The standalone program's two extra buttons, a choice of ours: the synth switch
    // sits left of the keyboard-mode switch in the same size, the "F" button as a square
    // of the right group's height in the gap between the metronome and the slider, so
    // the text buttons keep their room.
    if (synthButton != nullptr)
        synthButton->setBounds (midiKeyboardModeButton->getBounds().translated (-(midiKeyboardModeButton->getWidth() + u), 0));

    if (floatButton != nullptr)
        floatButton->setBounds (tempoSlider->getX() - bh - u, rowTop + s, bh, bh);

    const int y = rowTop + s;

    // From here the buttons are packed from the right edge inwards, each taking its width or what
    // is left, so they shrink to nothing in a narrow window instead of overlapping.
    int side = juce::jmin (bh, rest);
    collapseButton->setBounds (start + rest - side, y, side, bh);
    collapseButton->setEdgeIndent (P::pixels (H, 10.0f));
    rest -= side;

    rest = juce::jmax (0, rest - u);
    side = juce::jmin (bh, rest);
    settingsButton->setBounds (start + rest - side, y, side, bh);
    settingsButton->setEdgeIndent (P::pixels (W, 10.0f));
    rest -= side;

    rest = juce::jmax (0, rest - u);
    side = juce::jmin (bh, rest);
    presetsButton->setBounds (start + rest - side, y, side, bh);
    presetsButton->setEdgeIndent (P::pixels (H, 10.0f));
    rest -= side;

    rest = juce::jmax (0, rest - P::pixels (W, 2.0f));
    // One u of space at each end of the text buttons; startText skips the left one.
    rest = juce::jmax (0, rest - 2 * u);
    const int startText = start + u;

    int width = juce::jmin (P::pixels (W, 5.0f), rest);
    learnButton->setBounds (startText + rest - width, y, width, bh);
    rest -= width;

    width = juce::jmin (P::pixels (W, 7.0f), rest);
    panicButton->setBounds (startText + rest - width, y, width, bh);
    rest -= width;

    // Undo gets whatever remains and is the first to shrink. At a width of 1000 and a height of
    // 100, 161 are left for the text buttons: Learn takes 50, Panic 70 and Undo the last 41.
    undoButton->setBounds (startText, y, rest, bh);
}
