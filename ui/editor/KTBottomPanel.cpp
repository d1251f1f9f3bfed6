/*
 * Builds and lays out a strip of riff controls: two shift buttons, a radio row of octave states,
 * two transpose buttons, and an end slot holding a play toggle in the standalone program or a MIDI
 * export button elsewhere. Clicks go to the riffs through the manager, and listener callbacks
 * bring the model's state back to the buttons without notification, so an update never loops into
 * a new edit. The pill, the bulb and the selected button's shadow are painted by the panel itself,
 * behind its child components. Construction registers listeners that the destructor must remove.
 */
#include "KTBottomPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTImageButtons.h"
#include "KTImages.h"
#include "KTLook.h"
#include "KTMidiMappingPanel.h"
#include "KTStandalonePlayhead.h"

namespace
{
    using P = KTDrawing;

    constexpr int octaveRadioGroup = 19;

    // Ids under which the buttons are registered with the mapping panel; octaveZeroButton below is
    // an index into octaveButtons instead.
    constexpr uint8_t shiftLeftCommand = 52;
    constexpr uint8_t shiftRightCommand = 53;
    constexpr uint8_t transposeDownCommand = 54;
    constexpr uint8_t transposeUpCommand = 55;
    constexpr uint8_t octaveZeroCommand = 56;
    constexpr int octaveZeroButton = 2;

    std::unique_ptr<juce::Drawable> arrow (const std::unique_ptr<juce::Drawable>& image)
    {
        // Each arrow needs a drawable of its own, because it gets its own parent and transform.
        std::unique_ptr<juce::Drawable> copy = KTImageButtons::copyOf (image);

        // An empty drawable stands in for an absent image, so later code can dereference the
        // arrows without a check.
        if (copy == nullptr)
            copy = std::make_unique<juce::DrawableComposite>();

        copy->setInterceptsMouseClicks (false, false);
        return copy;
    }

    /** Fits the arrow into its button's bounds less the insets; an empty area leaves it. */
    void placeArrow (juce::Drawable& drawable, const juce::Component& button, float widthInset, float heightInset)
    {
        const auto b = button.getBounds().toFloat();
        // The insets are percentages taken off each side: a 27 by 40 button with 25 and 30 leaves
        // 13.5 by 16.
        const auto area = b.reduced (P::percent (button.getWidth(), widthInset), P::percent (button.getHeight(), heightInset));

        if (! area.isEmpty())
            drawable.setTransformToFit (area, juce::RectanglePlacement::centred);
    }
}

//==============================================================================
KTBottomPanel::KTBottomPanel (KTManager& managerToUse)
    : manager (managerToUse),
      standalone (KTGlobal::runsAsStandaloneProgram())
{
    // The fast-presets panel slides over this strip: clicks beside the buttons go through.
    setInterceptsMouseClicks (false, true);

    shiftLeftButton = makeMoveButton (shiftLeftCommand, true, [] (KTSequencer& r) { r.shift (-1); });
    shiftRightButton = makeMoveButton (shiftRightCommand, false, [] (KTSequencer& r) { r.shift (1); });

    for (int i = 0; i < KTGlobal::numOctaveStates; ++i)
    {
        auto button = std::make_shared<juce::TextButton> (KTLook::octaveButtons[i]);
        button->setLookAndFeel (&octaveButtonLAF);
        // Within the group, clicking the lit button leaves it on and sends its state to the
        // selected riffs again.
        button->setRadioGroupId (octaveRadioGroup);
        button->setClickingTogglesState (true);
        // The radio group also reports the button it switches off: only the one that
        // is on is the user's choice.
        button->onClick = [this, i, b = button.get()]
        {
            if (! b->getToggleState())
                return;

            // Writes to the selected riffs only, whereas the move buttons leave the choice of
            // targets to forEachTargetRiff.
            for (int r = 0; r < KTGlobal::numRiffs; ++r)
                if (manager.getRiff (r).isSelected())
                    manager.getRiff (r).setOctaveState ((uint8_t) i, true);
        };
        addAndMakeVisible (*button);
        octaveButtons[(size_t) i] = button;

        if (i == octaveZeroButton)
            KTMidiMappingPanel::addMappingBox (octaveZeroCommand, button, true);
    }

    // Needs the filled octaveButtons array, so it has to follow the loop.
    showSelectedOctave();

    transposeDownButton = makeMoveButton (transposeDownCommand, false, [] (KTSequencer& r) { r.transpose (-1); });
    transposeUpButton = makeMoveButton (transposeUpCommand, false, [] (KTSequencer& r) { r.transpose (1); });

    if (standalone)
    {
        buildPlayButton();
    }
    else
    {
        midiExportButton = std::make_unique<KTMidiExportButton> (manager);
        addAndMakeVisible (*midiExportButton);
    }

    auto& images = KTImages::images();
    shiftLeftArrow = arrow (images.arrowLeft);
    shiftRightArrow = arrow (images.arrowRight);
    transposeDownArrow = arrow (images.arrowDown);
    transposeUpArrow = arrow (images.arrowUp);

    // Added after the buttons so that the arrows lie on top of them.
    for (auto* d : { shiftLeftArrow.get(), shiftRightArrow.get(), transposeDownArrow.get(), transposeUpArrow.get() })
        addAndMakeVisible (*d);

    // Registered once the octave buttons exist, because the callbacks index that array.
    manager.addListener (this);

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        manager.getRiff (r).addListener (this);
}

std::shared_ptr<KTRepeatingButton> KTBottomPanel::makeMoveButton (uint8_t commandId, bool triggerOnPress,
                                                                  std::function<void (KTSequencer&)> move)
{
    auto button = std::make_shared<KTRepeatingButton> (firstRepeatMs, repeatIntervalMs);
    button->setLookAndFeel (&bottomButtonLAF);
    button->setTriggeredOnMouseDown (triggerOnPress);
    // The targets are looked up at each action, so the button follows later selection changes.
    button->onAction = [this, move] { manager.forEachTargetRiff (move); };
    addAndMakeVisible (*button);
    KTMidiMappingPanel::addMappingBox (commandId, button, true);
    return button;
}

void KTBottomPanel::buildPlayButton()
{
    manager.getMidiManager().addListener (this);

    playButton = std::make_unique<juce::TextButton> ("Play");
    playButton->setClickingTogglesState (true);
    playButton->addShortcut (juce::KeyPress (juce::KeyPress::spaceKey));
    playButton->setLookAndFeel (&transportToggleLAF);
    addAndMakeVisible (*playButton);

    // Without this playhead the button gets no onClick and a click merely flips its toggle state.
    if (auto* playhead = getStandalonePlayhead())
    {
        playButton->onClick = [this] { playClicked(); };

        // The callback is stored in the playhead, outside this panel, hence the guarded pointer.
        juce::Component::SafePointer<KTBottomPanel> safe (this);

        playhead->onPlayStateChanged = [safe] (bool playing)
        {
            if (safe == nullptr || safe->playButton == nullptr)
                return;

            // Silent, otherwise showing the play state would count as a click and run playClicked.
            safe->playButton->setToggleState (playing, juce::dontSendNotification);
            safe->playButton->setButtonText (playing ? "Stop" : "Play");
        };
    }

    // Sets the initial visibility and toggle state.
    allModeChanged (manager.getAllMode());
}

KTBottomPanel::~KTBottomPanel()
{
    if (standalone)
    {
        manager.getMidiManager().removeListener (this);

        if (auto* playhead = getStandalonePlayhead())
            playhead->onPlayStateChanged = nullptr;
    }

    manager.removeListener (this);

    for (int r = 0; r < KTGlobal::numRiffs; ++r)
        manager.getRiff (r).removeListener (this);

    // Buttons and drawables go before the looks they are drawn with. The learn overlay
    // may still hold the buttons: they lose their look here, never keep a dead one.
    for (auto& b : octaveButtons)
    {
        // The lambda captures this panel, so it must not stay in a button that outlives it.
        b->onClick = nullptr;
        b->setLookAndFeel (nullptr);
        b.reset();
    }

    for (auto* b : { &shiftLeftButton, &shiftRightButton, &transposeUpButton, &transposeDownButton })
    {
        (*b)->onAction = nullptr;
        (*b)->setLookAndFeel (nullptr);
        b->reset();
    }

    shiftLeftArrow.reset();
    shiftRightArrow.reset();
    transposeDownArrow.reset();
    transposeUpArrow.reset();
    playButton.reset();
    midiExportButton.reset();
}

KTStandalonePlayhead* KTBottomPanel::getStandalonePlayhead() const
{
    // Null when the processor has no playhead or one of another type, so callers check the result.
    return dynamic_cast<KTStandalonePlayhead*> (manager.getProcessor().getPlayHead());
}

//==============================================================================
void KTBottomPanel::showSelectedOctave()
{
    // The clamp keeps the state a valid array index. Switching one button on makes the radio group
    // switch the previous one off.
    const int state = juce::jlimit (0, KTGlobal::numOctaveStates - 1, (int) manager.getSelectedSequencer().getOctaveState());
    octaveButtons[(size_t) state]->setToggleState (true, juce::dontSendNotification);
}

void KTBottomPanel::octaveStateChanged (uint8_t)
{
    // The panel listens to every riff, so it ignores the reported state and reads the selected
    // sequencer's: a change in another riff must not move the lit button.
    showSelectedOctave();
    repaint();
}

void KTBottomPanel::selectedRiffChanged (uint8_t)
{
    // The repaint moves the shadow, which paint draws around the selected button.
    showSelectedOctave();
    repaint();
}

void KTBottomPanel::allModeChanged (bool allMode)
{
    if (! standalone || playButton == nullptr)
        return;

    // Hidden only while keyboard mode and all mode are both on, so a change of either one comes
    // through here.
    playButton->setVisible (! (manager.getMidiManager().getMidiKeyboardMode() && allMode));

    if (auto* playhead = getStandalonePlayhead())
        playButton->setToggleState (playhead->isPlaying(), juce::dontSendNotification);
}

void KTBottomPanel::midiKeyboardModeChanged (bool)
{
    allModeChanged (manager.getAllMode());
}

void KTBottomPanel::playClicked()
{
    auto* playhead = getStandalonePlayhead();

    if (playhead == nullptr)
        return;

    // The click has already toggled the button, so its state is the wanted one, not the previous
    // one.
    const bool play = playButton->getToggleState();

    // Every click starts again from the beginning, also one that stops.
    const juce::ScopedLock sl (manager.getCallbackLock());
    // Position and play state change under one hold of the callback lock, so code that takes the
    // same lock cannot see a half-finished restart.
    playhead->setTimeInSamples (0);
    playhead->setPpqPosition (0.0);
    playhead->setPlayingAndNotify (play);
}

//==============================================================================
void KTBottomPanel::paint (juce::Graphics& g)
{
    const auto& first = *octaveButtons.front();
    const auto& last = *octaveButtons.back();

    // The pill reaches 15 percent of the button height past the row at each end: for 40 pixel high
    // buttons from x 300 to 700, it starts at 294 and is 412 wide.
    const float e15 = P::percent (first.getHeight(), 15.0f);
    const float left = (float) juce::jmin (first.getX(), last.getRight()) - e15;
    const float width = juce::jmax (0.0f, (float) juce::jmax (0, last.getRight() - first.getX()) + 2.0f * e15);
    const float height = (float) first.getHeight();
    P::fillRounded (g, { left, (float) first.getY(), width, height }, P::percent (first.getHeight(), 50.0f),
                    KTColours::controlBackground);

    const int W = getWidth();
    const int H = getHeight();

    if (midiExportButton != nullptr)
    {
        const auto b = midiExportButton->getBounds();
        // The bulb is three times as wide as the button, so the panel paints it around the button.
        // For a 50 pixel button r is 150 and t is 5, giving a box of 140 by 150 before the shifts
        // left and up.
        const int r = P::pixels (b.getWidth(), 300.0f);
        const int t = P::pixels (b.getWidth(), 10.0f);
        const juce::Rectangle<int> box (b.getX() + (b.getWidth() - r) / 2 + t - (int) ((float) W * 1.48f * 0.01f),
                                        b.getY() + (b.getHeight() - r) / 2 - (int) ((float) H * 15.0f * 0.01f),
                                        juce::jmax (0, r - 2 * t), juce::jmax (0, r));
        P::drawIcon (g, KTImages::images().bulbButton.get(), box.toFloat());
    }

    const int state = juce::jlimit (0, KTGlobal::numOctaveStates - 1, (int) manager.getSelectedSequencer().getOctaveState());
    const auto selected = octaveButtons[(size_t) state]->getBounds().toFloat();
    juce::Path path;
    path.addRoundedRectangle (selected, selected.getHeight() * 0.5f);

    // Rebuilt at each paint, since its offset scales with the panel size.
    shadow = juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x66), 15,
                               { (int) ((float) W * 0.2f * 0.01f), P::pixels (H, 2.0f) });
    shadow.drawForPath (g, path);
}

void KTBottomPanel::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    // Worked example for a 1000 by 100 panel with a play button: e is 120, avail 858, top 24 and
    // rowH 52.
    const int e = P::pixels (W, 12.0f);
    int avail = juce::jmax (0, juce::jmax (0, W - e) - P::pixels (W, 2.2f));
    const int top = P::pixels (H, 24.0f);
    const int rowH = juce::jmax (0, H - 2 * top);

    // The end slot is taken first; the other controls share what it leaves.
    const int slot = layOutEndSlot (e, avail, top, rowH, W, H);

    const int m = P::pixels (W, 5.0f);
    // Continuing the example, a slot of 98 and two margins of 50 leave 660, and shift-left lands
    // at x 170, 27 wide.
    avail = juce::jmax (0, avail - slot - 2 * m);
    const int bw = juce::jmin (P::pixels (W, 2.7f), avail);
    const int v = P::pixels (H, 6.0f);
    const int by = top + v;
    const int bh = juce::jmax (0, rowH - 2 * v);

    shiftLeftButton->setBounds (e + m, by, juce::jmax (0, bw), bh);
    // From here on, rest is the width still unassigned, and each jmin against it stops a narrow
    // panel from producing negative widths.
    int rest = avail - bw;

    const int gap = juce::jmin (P::pixels (W, 1.3f), rest);
    rest -= gap;
    const int w2 = juce::jmin (P::pixels (W, 2.7f), rest);
    shiftRightButton->setBounds (e + m + bw + gap, by, w2, bh);
    rest -= w2;
    const int right = shiftRightButton->getRight();

    const int w3 = juce::jmin (P::pixels (W, 2.7f), rest);
    // Placed from the right end, here at x 803, so the octave row receives the space in between.
    transposeUpButton->setBounds (avail + e + m - w3, by, w3, bh);
    rest -= w3;

    rest = rest < P::pixels (W, 1.3f) ? 0 : rest - P::pixels (W, 1.3f);
    const int w4 = juce::jmin (P::pixels (W, 2.7f), rest);
    // Ends one gap before transpose-up: 237 + 553 - 27 puts it at 763, its right edge at 790.
    transposeDownButton->setBounds (right + rest - w4, by, w4, bh);
    rest -= w4;

    const int u4 = P::pixels (W, 4.0f);
    int x = right + u4;
    rest = juce::jmax (0, rest - 2 * u4);
    const int octaveSlot = P::pixels (rest, 20.0f);
    const int s = P::pixels (W, 1.0f);
    const int t3 = P::pixels (H, 3.0f);

    for (auto& button : octaveButtons)
    {
        // Each button takes at most a fifth of the row and is trimmed by s on both sides, while x
        // advances by the full slot.
        const int w = juce::jmin (octaveSlot, rest);
        button->setBounds (x + s, top + t3, juce::jmax (0, w - 2 * s), juce::jmax (0, rowH - 2 * t3));
        x += w;
        rest -= w;
    }

    // Must come last, because the arrows are fitted to the final button bounds.
    placeArrows();
}

// Places whichever end button exists and returns the width to reserve for it, which resized
// subtracts before laying out the rest.
int KTBottomPanel::layOutEndSlot (int e, int avail, int top, int rowH, int W, int H)
{
    if (playButton != nullptr)
    {
        const int slot = juce::jmin (avail, P::pixels (W, 9.8f));
        playButton->setBounds (e + avail - slot, top, slot, juce::jmax (0, H - P::pixels (H, 48.0f)));
        return slot;
    }

    const int slot = juce::jmin (P::pixels (W, 8.0f), avail);
    const int f = P::pixels (H, 4.5f);

    if (midiExportButton != nullptr)
    {
        // The export button is a square sized from the row height, not from the slot: at H 200,
        // rowH is 104 and f is 9, so its side is 122. It starts slightly above the panel's top
        // edge.
        const int side = juce::jmax (0, rowH + 2 * f);
        midiExportButton->setBounds (e + avail - f - slot, -P::pixels (H, 2.0f), side, side);
    }

    return slot;
}

void KTBottomPanel::placeArrows()
{
    // Shift arrows use nearly the full button width; the transpose arrows are inset by a quarter
    // on each side.
    placeArrow (*shiftLeftArrow, *shiftLeftButton, 1.0f, 32.0f);
    placeArrow (*shiftRightArrow, *shiftRightButton, 1.0f, 32.0f);
    placeArrow (*transposeDownArrow, *transposeDownButton, 25.0f, 30.0f);
    placeArrow (*transposeUpArrow, *transposeUpButton, 25.0f, 30.0f);
}
