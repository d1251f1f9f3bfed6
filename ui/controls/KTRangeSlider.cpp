/*
 * Edits one of four dice ranges, the one the riff's mode picks, and shows it again when the dice
 * report a change. A user's move fires a slider's onValueChange, which writes the range through
 * forEachTargetDice; the dice's callbacks set the sliders without notification, so a shown value
 * never writes back. Mode changes arrive in modeChanged, which swaps the visible children. Undo
 * steps are opened by the drag callbacks for the sliders and by the mouse listener for the two
 * buttons.
 */
#include "KTRangeSlider.h"
#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"

template <typename Fn>
void KTRangeSlider::forEachTargetDice (Fn&& fn)
{
    // Every target riff gets the range this riff's slider shows, directly: echoing it
    // through the panel's pitch scroll bar would also copy ranges that undo or a preset
    // load set on one riff.
    manager.forEachTargetRiff (riff, [&fn] (KTSequencer& r) { fn (r.getDice()); });
}

// The dice reference is taken from riff, so the header has to declare riff before dice: members
// are initialised in that order.
KTRangeSlider::KTRangeSlider (KTManager& m, uint8_t index)
    : riffIndex (index), manager (m), riff (m.getRiff (index)), dice (riff.getDice())
{
    pitchSpanSlider.setSliderStyle (juce::Slider::LinearVertical);
    pitchSpanSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    pitchSpanSlider.setRange (KTDice::pitchMin, KTDice::pitchMax, 1.0);
    // Shown without a notice: only a user's change may write the dice, and in all-riffs
    // mode a notice would copy this riff's range onto the other three.
    pitchSpanSlider.setValue (dice.getPitch().getLength(), juce::dontSendNotification);
    pitchSpanSlider.setLookAndFeel (&laf);
    pitchSpanSlider.onValueChange = [this] { applyPitchSpan(); };

    setUpRangeSlider (durationSlider, { KTDice::durationMin, KTDice::durationMax }, dice.getDuration(),
                      [this] (const juce::Range<int>& r) { forEachTargetDice ([&r] (KTDice& d) { d.setDuration (r); }); });
    setUpRangeSlider (velocitySlider, { KTDice::volumeMin, KTDice::volumeMax }, dice.getVolume(),
                      [this] (const juce::Range<int>& r) { forEachTargetDice ([&r] (KTDice& d) { d.setVolume (r); }); });
    setUpRangeSlider (densitySlider, { KTDice::densityMin, KTDice::densityMax }, dice.getDensity(),
                      [this] (const juce::Range<int>& r) { forEachTargetDice ([&r] (KTDice& d) { d.setDensity (r); }); });

    for (auto* s : { &pitchSpanSlider, &durationSlider, &velocitySlider, &densitySlider })
    {
        // A press on a slider moves its value inside the slider's own mouseDown, before
        // any mouse listener hears of it: the undo step opens when the drag starts.
        s->onDragStart = [this] { manager.getUndoManager().startUndoableAction(); };
        s->onDragEnd   = [this] { manager.getUndoManager().endUndoableAction(); };
        s->addMouseListener (this, false);
        // Added hidden; the modeChanged call at the end of the constructor shows what the mode
        // needs.
        addChildComponent (*s);
    }

    auto& images = KTImages::images();
    setUpButton (incButton, *images.plus, *images.plusDown, +1);
    setUpButton (decButton, *images.minus, *images.minusDown, -1);

    for (auto* label : { &maxLabel, &minLabel })
    {
        label->setColour (juce::Label::textColourId, KTColours::whiteText);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }

    riff.addListener (this);
    dice.addListener (this);
    // The listeners hear only later changes, so the present mode is applied once by hand; the
    // riff's own index gets it past the index check.
    modeChanged (riffIndex, riff.getMode());
}

KTRangeSlider::~KTRangeSlider()
{
    dice.removeListener (this);
    riff.removeListener (this);

    // laf is declared after the sliders and so is destroyed before them; without this they would
    // still point at it while they are torn down.
    for (auto* s : { &pitchSpanSlider, &durationSlider, &velocitySlider, &densitySlider })
        s->setLookAndFeel (nullptr);
}

void KTRangeSlider::setUpRangeSlider (juce::Slider& s, juce::Range<int> limits, juce::Range<int> value,
                                      std::function<void (const juce::Range<int>&)> write)
{
    s.setSliderStyle (juce::Slider::TwoValueVertical);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setRange (limits.getStart(), limits.getEnd(), 1.0);
    showRange (s, value);
    s.setLookAndFeel (&laf);
    // The callback outlives this call, so it holds its own copy of write; s is the member slider
    // that owns the callback, so the reference stays valid.
    s.onValueChange = [&s, write]
    {
        const auto a = (int) s.getMinValue();
        const auto b = (int) s.getMaxValue();
        write ({ std::min (a, b), std::max (a, b) });
    };
}

void KTRangeSlider::setUpButton (juce::DrawableButton& b, const juce::Drawable& normal, const juce::Drawable& down, int delta)
{
    b.setImages (&normal, nullptr, &down);
    b.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    // Held down, the button clicks again after 300 ms and then every 50 ms, all within the undo
    // step that mouseDown opened.
    b.setRepeatSpeed (300, 50);
    b.addMouseListener (this, false);
    b.onClick = [this, delta]
    {
        // Synchronous, so applyPitchSpan has written the dice before the listener's mouseUp closes
        // the undo step. At a limit the slider clamps the value, nothing changes and no write
        // follows.
        pitchSpanSlider.setValue (pitchSpanSlider.getValue() + delta, juce::sendNotificationSync);
    };
    addChildComponent (b);
}

void KTRangeSlider::showRange (juce::Slider& s, const juce::Range<int>& r)
{
    // Both thumbs at once: set one by one, a range wholly above or below the shown one
    // would be pushed against the other thumb on the way.
    s.setMinAndMaxValues (r.getStart(), r.getEnd(), juce::dontSendNotification);
}

// Keeps the low end and moves the high end to set the width; only when that would pass pitchMax
// does the range slide down. With a pitchMax of 100, say, start 90 and span 20 give 90..110, which
// becomes 80..100.
void KTRangeSlider::applyPitchSpan()
{
    const auto span = (int) pitchSpanSlider.getValue();
    const auto start = dice.getPitch().getStart();
    juce::Range<int> r (start, start + span);

    if (r.getEnd() > KTDice::pitchMax)
        r = { KTDice::pitchMax - span, KTDice::pitchMax };

    forEachTargetDice ([&r] (KTDice& d) { d.setPitch (r); });
}

//==============================================================================
void KTRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    // The sliders open their step when their drag starts (see the constructor).
    if (dynamic_cast<juce::Slider*> (e.eventComponent) == nullptr)
        manager.getUndoManager().startUndoableAction();
}

// The button's own mouseUp, which fires its click, runs before this listener, so the last click
// still falls inside the step.
void KTRangeSlider::mouseUp (const juce::MouseEvent&)
{
    manager.getUndoManager().endUndoableAction();
}

void KTRangeSlider::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Each button gets at most the height that is left. A size of 50 by 500 gives two buttons 40
    // high, gaps of 10 and a slider from 50 to 450.
    const auto top = std::min ((int) ((float) w * 0.80f), h);
    incButton.setBounds (0, 0, w, top);
    incButton.setEdgeIndent ((int) ((float) w * 0.33f));

    const auto bottom = std::min ((int) ((float) w * 0.80f), h - top);
    const auto inset = (int) ((float) w * 0.05f);
    decButton.setBounds (inset, h - bottom, std::max (w - 2 * inset, 0), std::max (bottom, 0));
    decButton.setEdgeIndent ((int) ((float) w * 0.33f));

    const auto gap = (int) ((float) h * 0.02f);
    const juce::Rectangle<int> sliderArea (0, top + gap, w, std::max (h - top - bottom - 2 * gap, 0));

    for (auto* s : { &pitchSpanSlider, &durationSlider, &velocitySlider, &densitySlider })
        s->setBounds (sliderArea);

    // The labels share the buttons' places, as modeChanged shows one pair or the other.
    maxLabel.setBounds (incButton.getBounds());
    minLabel.setBounds (decButton.getBounds());

    for (auto* label : { &maxLabel, &minLabel })
        label->setFont (KTFonts::extrabold ((float) label->getHeight() * 0.6f, 0.1f));
}

//==============================================================================
void KTRangeSlider::updateLabels()
{
    juce::Range<int> r;

    // The switch follows the riff's own mode, so a callback for a range that is not on show just
    // rewrites the visible one.
    switch (riff.getMode())
    {
        case modeDuration:  r = dice.getDuration(); break;
        case modeVelocity:  r = dice.getVolume();   break;
        case modeDensity:   r = dice.getDensity();  break;
        case modePitch:     return;
    }

    minLabel.setText (juce::String (r.getStart()), juce::dontSendNotification);
    maxLabel.setText (juce::String (r.getEnd()), juce::dontSendNotification);
}

void KTRangeSlider::modeChanged (uint8_t index, KTMode mode)
{
    if (index != riffIndex)
        return;

    pitchSpanSlider.setVisible (mode == modePitch);
    incButton.setVisible (mode == modePitch);
    decButton.setVisible (mode == modePitch);
    durationSlider.setVisible (mode == modeDuration);
    velocitySlider.setVisible (mode == modeVelocity);
    densitySlider.setVisible (mode == modeDensity);
    updateLabels();
    maxLabel.setVisible (mode != modePitch);
    minLabel.setVisible (mode != modePitch);
}

void KTRangeSlider::pitchChanged (const juce::Range<int>& r)
{
    // Only the width is shown, so a range moved without changing its width leaves the slider as it
    // is.
    pitchSpanSlider.setValue (r.getLength(), juce::dontSendNotification);
}

void KTRangeSlider::durationChanged (const juce::Range<int>& r)
{
    showRange (durationSlider, r);
    updateLabels();
}

void KTRangeSlider::volumeChanged (const juce::Range<int>& r)
{
    showRange (velocitySlider, r);
    updateLabels();
}

void KTRangeSlider::densityChanged (const juce::Range<int>& r)
{
    showRange (densitySlider, r);
    updateLabels();
}
