/*
 * Puts a box over every registered control and turns presses on those boxes into the learn target
 * held by the mapping. Registrations arrive through a static function and go to the one live
 * layer, which derives each box's rectangle from its control's bounds and command id. Box presses
 * and clicks on the background both end in buttonClicked, which sets or clears the target, while
 * the mapping's notifications bring the boxes' controllers and the info text up to date. All boxes
 * are placed again on registration, on resize and on showing.
 */
#include "KTMidiMappingPanel.h"

#include "KTFonts.h"
#include "KTGlobal.h"
#include "KTManager.h"

namespace
{
    // Not owned: the constructor sets it, so the layer built last takes the registrations, and the
    // destructor clears it.
    KTMidiMappingPanel* livePanel = nullptr;

    const juce::String chooseControlText = "Click a control to activate it for MIDI learn mode.";
    const juce::String touchControllerText = "Touch controller on your MIDI device to assign it.\r\n"
                                             "Double-click or long tap to remove mapping.";

    constexpr uint8_t infinityOnOff = 75;     // its box reaches up to the infinity factor's box
    constexpr uint8_t infinityFactor = 76;

    // These ids fall to the default case of placeBox, so their boxes cover their controls exactly.
    bool isFastPresetSlot (uint8_t commandId) noexcept     { return commandId >= 100 && commandId <= 115; }

    // Truncates towards zero: 768 * 0.01 = 7.68 gives 7.
    int times (int size, float factor) noexcept            { return (int) ((float) size * factor); }

    // Clamps the size only; x and y may be negative for a box grown past the layer's edge.
    juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
    {
        return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
    }
}

KTMidiMappingPanel::KTMidiMappingPanel (KTMidiMapping& m)
    : juce::Button (juce::String()), mapping (m)
{
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (0xffeeeeee));
    infoLabel.setJustificationType (juce::Justification::centredTop);
    // Clicks on the text fall through to the layer, so they end learning like any click on the
    // background.
    infoLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (infoLabel);

    clearButton.setLookAndFeel (&buttonLook);
    clearButton.onClick = [this] { clearMappings(); };
    addAndMakeVisible (clearButton);

    livePanel = this;
    // The layer listens to itself: that is how a click on the background reaches buttonClicked.
    addListener (this);
    mapping.addListener (this);
    updateInfoText();
}

KTMidiMappingPanel::~KTMidiMappingPanel()
{
    // Comes first, so that no map notification reaches a layer that is being taken apart.
    mapping.removeListener (this);

    // An editor closed in learn mode must not leave a command waiting for the next
    // controller: nobody would see what it gets bound to.
    if (getBox (mapping.getLearnCommandId()) != nullptr)
        mapping.setLearnCommandId (KTGlobal::noCommand);

    // A later editor's layer may have taken over the registrations: leave it alone.
    if (livePanel == this)
        livePanel = nullptr;

    removeListener (this);
    boxes.clear();
    clearButton.setLookAndFeel (nullptr);
}

KTMidiMappingPanel* KTMidiMappingPanel::getLivePanel() noexcept
{
    return livePanel;
}

void KTMidiMappingPanel::addMappingBox (uint8_t commandId, std::shared_ptr<juce::Component> target, bool visible)
{
    // Nothing is queued: a control registered before a layer exists gets no box later.
    if (livePanel != nullptr && target != nullptr)
        livePanel->addBox (commandId, std::move (target), visible);
}

void KTMidiMappingPanel::addBox (uint8_t commandId, std::shared_ptr<juce::Component> target, bool visible)
{
    if (boxes.find (commandId) != boxes.end())
        return;

    auto box = std::make_unique<KTMidiMappingBox> (commandId, std::move (target), mapping);
    box->addListener (this);
    addChildComponent (*box);
    box->setVisible (visible);
    boxes.emplace (commandId, std::move (box));

    // Placed at once, and again with all others: a box can depend on another's place.
    layoutBoxes();
}

// Null for an id without a box; callers also pass the learn id, which may be noCommand, and test
// the result.
KTMidiMappingBox* KTMidiMappingPanel::getBox (uint8_t commandId) const
{
    const auto it = boxes.find (commandId);
    return it != boxes.end() ? it->second.get() : nullptr;
}

void KTMidiMappingPanel::setStepViewArea (juce::Rectangle<int> area)
{
    stepViewArea = area;
    repaint();
}

//==============================================================================
void KTMidiMappingPanel::updateInfoText()
{
    const auto learning = mapping.getLearnCommandId() != KTGlobal::noCommand;
    infoLabel.setText (learning ? touchControllerText : chooseControlText, juce::dontSendNotification);
}

// The lock is held for the whole clear, so the audio callback cannot meet a half-emptied map.
void KTMidiMappingPanel::clearMappings()
{
    const juce::ScopedLock sl (mapping.getManager().getCallbackLock());
    mapping.clear();
}

// A click on the layer itself leaves the new target at noCommand, which ends learning. Pressing
// the box already being learned keeps it as the target.
void KTMidiMappingPanel::buttonClicked (juce::Button* button)
{
    // Must run before setLearnCommandId: afterwards the previous box could no longer be found by
    // the learn id and would stay lit.
    if (auto* current = getBox (mapping.getLearnCommandId()); current != nullptr && current != button)
        current->setToggleState (false, juce::dontSendNotification);

    auto newTarget = KTGlobal::noCommand;

    if (auto* box = dynamic_cast<KTMidiMappingBox*> (button); box != nullptr && button != this)
    {
        box->setToggleState (true, juce::dontSendNotification);
        newTarget = box->getCommandId();
    }

    mapping.setLearnCommandId (newTarget);
    updateInfoText();
}

void KTMidiMappingPanel::midiMappingUpdated (uint8_t commandId)
{
    if (auto* box = getBox (commandId))
        box->refreshController();

    updateInfoText();
}

void KTMidiMappingPanel::midiMapUpdated()
{
    for (auto& [id, box] : boxes)
    {
        box->refreshController();
        box->setToggleState (false, juce::dontSendNotification);
    }

    updateInfoText();
}

//==============================================================================
juce::Rectangle<int> KTMidiMappingPanel::targetBounds (const KTMidiMappingBox& box) const
{
    const auto* target = box.getTarget();

    if (target == nullptr)
        return {};

    // Without a parent there is nothing to convert from, so the bounds are taken as the layer's
    // coordinates.
    if (target->getParentComponent() == nullptr)
        return target->getBounds();

    // Bounds are relative to the control's parent, so the conversion starts there; starting from
    // the control would count its offset twice.
    return getLocalArea (target->getParentComponent(), target->getBounds());
}

// Grows, trims or shifts the control's rectangle t by command id. With a layer 768 high, m is 7,
// and a control at (100, 200) sized 50 by 40 gets, for id 0, a box at (93, 193) sized 64 by 54.
juce::Rectangle<int> KTMidiMappingPanel::placeBox (uint8_t id, juce::Rectangle<int> t) const
{
    const auto H = getHeight();
    const auto m = times (H, 0.01f);
    const auto x = t.getX(), y = t.getY(), w = t.getWidth(), h = t.getHeight();

    switch (id)
    {
        case 0: case 21: case 22: case 72:
            return nonNegative (x - m, y - m, w + 2 * m, h + 2 * m);

        case 70: case 71: case 73:
        {
            const auto k = times (H, 0.003f);
            return nonNegative (x - k, y - k, w + 2 * k, h + 2 * k);
        }

        // The upper 60 %: a control 50 high gets a box 30 high.
        case 1: case 2: case 3: case 4: case 9:
            return nonNegative (x, y, w, h - times (h, 0.4f));

        case 5: case 6: case 7: case 8:
        {
            // The lower 37 %: for h = 50 the box starts 31 down and is 19 high, just below what
            // the previous group covers.
            const auto k = times (h, 0.63f);
            return nonNegative (x, y + k, w, h - k);
        }

        case 20:    // the three motion buttons side by side
            return nonNegative (x - m, y - m, 3 * (w + 2 * m), h + 2 * m);

        case 37:    // left end of the range bar
            return nonNegative (x - m, y - m, 2 * m + juce::jmin (times (w, 0.1f), w), h + 2 * m);

        case 38:    // right end of the range bar
        {
            // For w = 200 and m = 7, n is 20: the box starts at x + 173, is 34 wide and ends 7
            // past the control.
            const auto n = juce::jmin (times (w, 0.1f), w);
            return nonNegative (x + w - n - m, y - m, 2 * m + n, h + 2 * m);
        }

        case 40: case 50: case 51:
        {
            // The top rises by a + m, the bottom drops by m, and the width stays.
            const auto a = times (H, 0.025f);
            return nonNegative (x, y - a - m, w, h + a + 2 * m);
        }

        case 43: case 44:
        {
            const auto a = times (H, 0.02f);
            return nonNegative (x, y - a, w, h + a);
        }

        case 49:
        {
            const auto k = times (H, 0.005f);
            return nonNegative (x, y - k, w, h + 2 * k);
        }

        case 52: case 53: case 54: case 55:
        {
            const auto k = times (H, 0.005f);
            return nonNegative (x - k, y, w + 2 * k, h);
        }

        case 56:    // the five octave buttons
        {
            // Measured in the control's own height and added on both sides, so the control is the
            // middle of the row: h = 20 adds 98 left and right.
            const auto k = times (h, 4.9f);
            return nonNegative (x - k, y, w + 2 * k, h);
        }

        case 74:
            return nonNegative (x - m, y, w + 2 * m, h);

        case infinityFactor:
        {
            // Cut in from both ends: with H = 768 and w = 300 the box starts at x + 88 and is 300
            // - 88 - 30 = 182 wide.
            const auto j = times (H, 0.115f);
            return nonNegative (x + j, y - m, juce::jmax (0, w - j) - times (H, 0.04f), h + 2 * m);
        }

        case 79:
            // Shifted up without growing, unlike the next case.
            return nonNegative (x, y - m, w, h);

        case 80:
            return nonNegative (x, y - m, w, h + 2 * m);

        case 81:
        {
            const auto k = juce::jmin (times (h, 0.8f), h);
            return nonNegative (x, y + k, w, h - k);
        }

        case 82:
            return nonNegative (x, y, w, h - times (h, 0.8f));

        default:
            return t;
    }
}

void KTMidiMappingPanel::layoutBoxes()
{
    for (auto& [id, box] : boxes)
        if (id != infinityOnOff)
            box->setBounds (placeBox (id, targetBounds (*box)));

    // The infinity switch's box runs up to the infinity factor's box, placed above,
    // whichever of the two registered first. Without that box it is grown like its
    // neighbours.
    if (auto* onOff = getBox (infinityOnOff))
    {
        const auto t = targetBounds (*onOff);
        // Truncated after the subtraction: 100 - 7.68 gives 92, where x - m gives 93.
        const auto left = (int) ((float) t.getX() - (float) getHeight() * 0.01f);

        if (auto* factor = getBox (infinityFactor))
        {
            const auto f = factor->getBounds();
            onOff->setBounds (nonNegative (left, f.getY(), f.getX() - left, f.getHeight()));
        }
        else
        {
            const auto m = times (getHeight(), 0.01f);
            onOff->setBounds (nonNegative (t.getX() - m, t.getY() - m, t.getWidth() + 2 * m, t.getHeight() + 2 * m));
        }
    }
}

void KTMidiMappingPanel::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    const auto labelHeight = times (H, 0.2f);
    // Centred, then pushed down: for H = 768 the label spans 368 to 521, and the button below
    // starts at 568.
    infoLabel.setBounds (0, (H - labelHeight) / 2 + times (H, 0.08f), W, labelHeight);
    infoLabel.setFont (KTFonts::bold ((float) times (H, 0.03f), 0.1f));

    const auto buttonWidth = times (W, 0.2f);
    const auto buttonHeight = times (H, 0.04f);
    clearButton.setBounds ((W - buttonWidth) / 2, (H - buttonHeight) / 2 + times (H, 0.26f), buttonWidth, buttonHeight);

    layoutBoxes();
}

void KTMidiMappingPanel::visibilityChanged()
{
    // Controls may have moved while the layer was hidden.
    if (isVisible())
        layoutBoxes();
}

void KTMidiMappingPanel::componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized)
{
    // The fast-preset panel slides: its slots' boxes follow it.
    if (! wasMoved || wasResized)
        return;

    for (auto& [id, box] : boxes)
        if (isFastPresetSlot (id))
            box->setBounds (targetBounds (*box));
}

void KTMidiMappingPanel::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x1A));
    // Drawn over the first tint, so the step view ends up about 55 % dark against 10 % elsewhere.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillRect (stepViewArea);
}
