/*
 * Draws one step's value as a bar or knob and turns mouse gestures into edits of the riff's steps.
 * A press notes the column and opens an undo step, drags write through writeStep, and the release
 * closes the undo step and clears the gesture state. JUCE sends a whole drag to the component that
 * was pressed, so columns come from the view and one bar also writes its neighbours' steps. Typed
 * values take another way, from the box through sliderBoxChanged.
 */
#include "KTSequencerSlider.h"
#include "KTSequencerView.h"
#include "KTColours.h"

#include <cmath>

KTSequencerSlider::KTSequencerSlider (KTManager& m, KTSequencer& r, KTSequencerView& v, uint8_t i)
    : manager (m), riff (r), view (v), index (i)
{
    box = std::make_unique<KTSliderBox> (manager, valueRange (riff.getMode()), false, true, false, false, true);
    addChildComponent (*box);
    box->addListener (this);
    riff.addListener (this);
}

KTSequencerSlider::~KTSequencerSlider()
{
    riff.removeListener (this);
}

juce::Range<int> KTSequencerSlider::valueRange (KTMode mode) noexcept
{
    switch (mode)
    {
        case modeDensity:   return { KTDice::densityMin, KTDice::densityMax };
        case modeDuration:  return { KTDice::durationMin, KTDice::durationMax };
        default:            return { KTDice::volumeMin, KTDice::volumeMax };
    }
}

int KTSequencerSlider::fieldOf (const KTStep& s, KTMode mode) noexcept
{
    switch (mode)
    {
        case modeDuration:  return s.duration;
        case modeDensity:   return s.density;
        default:            return s.volume;
    }
}

int KTSequencerSlider::defaultOf (KTMode mode) noexcept
{
    return fieldOf (KTStep(), mode);
}

// Ignores steps outside the riff. The value is limited before it is narrowed to eight bits, and
// the step is copied, changed in one field and written back whole, which leaves its other values
// and its locks as they were.
void KTSequencerSlider::writeStep (int step, int value)
{
    if (step < 0 || step >= riff.getStepsCount())
        return;

    const auto mode = riff.getMode();
    const auto limits = valueRange (mode);
    const auto v = (uint8_t) juce::jlimit (limits.getStart(), limits.getEnd(), value);
    auto s = riff.getStep (step);

    switch (mode)
    {
        case modeDuration:  s.duration = v; break;
        case modeDensity:   s.density = v;  break;
        case modeVelocity:  s.volume = v;   break;
        case modePitch:     return;
    }

    riff.setStep ((uint8_t) step, s);
}

//==============================================================================
void KTSequencerSlider::updateValueArea()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    valueArea = { w * 0.1f, h * 0.01f, std::max (w - w * 0.2f, 0.0f), std::max (h - h * 0.02f, 0.0f) };
}

// The top of the area counts as 1 and the bottom as 0, and a pointer above or below it takes the
// nearer end. Density spreads this over 1 to 8: a quarter of the way up gives 0.25 * 7 + 1 = 2.75,
// so 3.
int KTSequencerSlider::valueAt (float y) const
{
    const auto v = valueArea.getHeight() > 0.0f ? juce::jlimit (0.0f, 1.0f, 1.0f - (y - valueArea.getY()) / valueArea.getHeight())
                                                : 0.0f;
    const auto mode = riff.getMode();

    if (mode == modeDensity)
        return juce::roundToInt (v * 7.0f + 1.0f);

    // A duration of 0 would be a note that never sounds: the bottom is the shortest note.
    return std::max (juce::roundToInt (v * 100.0f), valueRange (mode).getStart());
}

bool KTSequencerSlider::editsAllowed (const juce::MouseEvent& e) const
{
    return manager.getLockMode() == lockModeNone && e.mods.isLeftButtonDown();
}

void KTSequencerSlider::mouseDown (const juce::MouseEvent& e)
{
    if (riff.getMode() == modePitch)
        return;

    const auto cell = view.cellAt (e);
    lastStep = cell.column;

    if (cell.column < 0)
        return;

    manager.getUndoManager().startUndoableAction();     // closed by mouseUp

    if (! editsAllowed (e))
        return;

    // Set only when the press may edit, so a Shift drag after a locked press finds no value to
    // copy.
    anchorStep = cell.column;

    // Under Shift, mouseDrag would copy the pressed step's value onto itself, so the pointer's
    // value is written here first and later drags spread it.
    if (e.mods.isShiftDown())
        writeStep (cell.column, valueAt (e.position.y));
    else
        mouseDrag (e);
}

void KTSequencerSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (riff.getMode() == modePitch || lastStep < 0)
        return;

    const auto lastIndex = (int) riff.getStepsCount() - 1;
    auto c = view.cellAt (e).column;

    // Past either end the nearest step is used, and once it has been reached, further movement out
    // there changes nothing.
    if (c < 0 || c > lastIndex)
    {
        c = juce::jlimit (0, lastIndex, c);

        if (lastStep == c)
            return;
    }

    // The column is still followed while editing is barred, so a line drawn later starts here and
    // not at an old position.
    if (! editsAllowed (e))
    {
        lastStep = c;
        return;
    }

    const auto mode = riff.getMode();
    const auto from = std::min (lastStep, lastIndex);
    const auto direction = c >= from ? 1 : -1;

    if (e.mods.isShiftDown() && anchorStep < 0)
    {
        // Shift copies the pressed step's value: without a pressed step there is none.
        lastStep = c;
        return;
    }

    const auto pointerValue = valueAt (e.position.y);
    // Read before the loop writes anything. The line starts from the value stored in the step last
    // reached, not from the pointer's earlier height.
    const auto base = fieldOf (riff.getStep (from), mode);
    const auto anchorValue = anchorStep >= 0 ? fieldOf (riff.getStep (anchorStep), mode) : 0;

    // Runs from the last step to the current one, both included, in either direction. With 20
    // stored at step 3 and the pointer at 60 over step 7, step 5 gets 20 + 40 * 2 / 4 = 40. The
    // case c == from is taken before the division, whose divisor would be 0.
    for (int i = from;; i += direction)
    {
        int value;

        if (e.mods.isCommandDown())
            value = defaultOf (mode);
        else if (e.mods.isShiftDown())
            value = anchorValue;
        else if (c == from)
            value = pointerValue;
        else if (i == from)
            value = base;
        else
            value = base + (pointerValue - base) * std::abs (i - from) / std::abs (c - from);

        writeStep (i, value);

        if (i == c)
            break;
    }

    lastStep = c;
}

void KTSequencerSlider::mouseUp (const juce::MouseEvent&)
{
    manager.getUndoManager().endUndoableAction();
    anchorStep = lastStep = -1;
}

void KTSequencerSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    const auto mode = riff.getMode();

    if (mode == modePitch)
        return;

    box->openEntry (fieldOf (riff.getStep (index), mode));
}

//==============================================================================
void KTSequencerSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (index == riff.getStepsCount() - 1)
        KTSequencerView::clipToLastColumn (g, w, h, h * 0.01f);

    g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x80));

    const auto& step = riff.getStep (index);
    const auto inRange = view.isInLoopRange (index);
    const auto mode = riff.getMode();
    const auto& dice = riff.getDice();

    g.setColour (step.initialized && inRange ? KTColours::notes : KTColours::notesPaused);
    updateValueArea();
    auto area = valueArea;

    switch (mode)
    {
        case modeDuration:
        case modeDensity:
        {
            // Density 1 to 8 maps to 0 to 100 percent, so 1 has no height and 8 fills the area; a
            // duration already serves as a percentage.
            const auto percent = mode == modeDuration ? (float) step.duration : (float) (step.density - 1) * 100.0f / 7.0f;
            const auto top = area.getY() + area.getHeight() * (100.0f - percent) / 100.0f;
            g.fillRect (area.withTop (top));
            break;
        }

        case modeVelocity:
        {
            knobSize = std::min (w * 0.5f, h * 0.07f);
            // The knob's size is taken off its travel, so volume 100 touches the top and volume 0
            // rests on the bottom without leaving the area.
            const auto top = area.getY() + (area.getHeight() - knobSize) * (100.0f - (float) step.volume) / 100.0f;
            g.fillEllipse (area.getCentreX() - knobSize * 0.5f, top, knobSize, knobSize);
            area = area.reduced (0.0f, knobSize * 0.5f);
            const auto stem = std::min (w * 0.04f, h * 0.003f);
            g.fillRect (area.getCentreX() - stem * 0.5f, area.getY(), stem, area.getHeight());
            break;
        }

        case modePitch:
            break;
    }

    const auto locked = (mode == modeDuration && (step.lockDuration || dice.getLockDuration()))
                     || (mode == modeVelocity && (step.lockVolume || dice.getLockVolume()))
                     || (mode == modeDensity && (step.lockDensity || dice.getLockDensity()));

    if (locked)
        view.paintLockBars (g, w, h, index);

    // Painted last so that it dims the lock bars as well.
    if (! active)
        g.fillAll (KTColours::greyText.withAlpha ((juce::uint8) 0x4C));
}

void KTSequencerSlider::resized()
{
    updateValueArea();
    const auto w = getWidth();
    box->setBounds (0, (getHeight() - w) / 2, w, w);
}

//==============================================================================
void KTSequencerSlider::sliderBoxChanged (KTSliderBox* changed)
{
    if (changed != box.get())
        return;

    // The grid on screen is always the selected riff's.
    auto& target = manager.getSelectedSequencer();
    // Limited before narrowing: 300 would otherwise wrap to 44.
    const auto value = (uint8_t) juce::jlimit (0, 255, box->getValue());

    switch (riff.getMode())
    {
        case modeDuration:  target.setDurationForOneStep (index, value); break;
        case modeVelocity:  target.setVolumeForOneStep (index, value);   break;
        case modeDensity:   target.setDensityForOneStep (index, value);  break;
        case modePitch:     break;
    }

    repaint();
}

void KTSequencerSlider::modeChanged (uint8_t, KTMode mode)
{
    box->setRange (valueRange (mode));
}

void KTSequencerSlider::setRiffActive (bool on)
{
    active = on;
    repaint();
}
