/*
 * Draws the step grid of one riff and keeps its cells, value bars and overlays matched to it.
 * resized() derives the label width, column width, row height and row count; painting, hit testing
 * and the overlays all read those shared numbers, so a change of step count or pitch range lays
 * out again before it repaints. Other changes keep the layout. Playback arrives through no
 * callback: a timer polls it and repaints single columns, which is why paint() limits its loops to
 * the clip.
 */
#include "KTSequencerView.h"
#include "KTSequencerStepView.h"
#include "KTSequencerSlider.h"
#include "KTColours.h"
#include "KTFonts.h"

#include <cmath>

namespace
{
    const juce::Colour blackKeyLabel { 0xff666666 };   // also the lock bars outside the loop range
    const juce::Colour whiteKeyLabel { 0xffe6e6e6 };
    const juce::Colour blackKeyText  { 0xffe6e6e6 };
    const juce::Colour whiteKeyText  { 0xff1a1a1a };
    const juce::Colour gridLines     { 0xffb2b2b2 };

    /** Steps shaded together: three for triplet lengths, four for all others. */
    int beatGroup (KTNoteLength length) noexcept
    {
        switch (length)
        {
            case noteLength1_2T: case noteLength1_4T: case noteLength1_8T:
            case noteLength1_16T: case noteLength1_32T:
                return 3;
            default:
                return 4;
        }
    }

    // An even group inside the range has grey 0.96, an odd one 0.86, and a black key's row is 0.1
    // darker: odd and black gives 0.76 * 255 = 193.8, so level 194. Outside the range groups are
    // not told apart.
    juce::Colour cellColour (bool inRange, bool oddGroup, bool blackKey) noexcept
    {
        auto grey = inRange ? (oddGroup ? 0.86f : 0.96f) : 0.6f;

        if (blackKey)
            grey -= 0.1f;

        const auto level = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (grey * 255.0f));
        return juce::Colour (level, level, level);
    }

    bool inRange (const KTSequencerRange& r, int step) noexcept
    {
        return step >= (int) r.start && step <= (int) r.end;
    }
}

//==============================================================================
KTSequencerView::KTSequencerView (KTManager& m, uint8_t index)
    : riffIndex (index),
      manager (m),
      riff (&m.getRiff (index)),
      dice (&riff->getDice()),
      midiManager (&m.getMidiManager())
{
    // The order of adding is the stacking order: cells at the bottom, then grid lines, ties, value
    // bars, and the play column on top. Moving a block changes what covers what and, since a
    // visible value bar lies over its step's cell, also what gets the mouse.
    for (int i = 0; i < KTGlobal::maxSteps; ++i)
    {
        stepViews[(size_t) i] = std::make_unique<KTSequencerStepView> (manager, *riff, *this, (uint8_t) i);
        addAndMakeVisible (*stepViews[(size_t) i]);
    }

    grid = std::make_unique<Grid> (*this);
    addAndMakeVisible (*grid);
    ties = std::make_unique<Ties> (*this, *riff);
    addAndMakeVisible (*ties);

    for (int i = 0; i < KTGlobal::maxSteps; ++i)
    {
        sliders[(size_t) i] = std::make_unique<KTSequencerSlider> (manager, *riff, *this, (uint8_t) i);
        addChildComponent (*sliders[(size_t) i]);
    }

    position = std::make_unique<Position> (*this);
    addAndMakeVisible (*position);
    position->startTimer (5);

    // Called by hand with the view's own index, so the index test inside passes and the bars,
    // added hidden, show if the mode needs them.
    modeChanged (riffIndex, riff->getMode());

    // A riff that is already off shows dimmed from the start, not only after its next
    // switch.
    activeStateChanged (riff->isActive());

    // Registered last, because the callbacks use the children and overlays created above.
    manager.addListener (this);
    riff->addListener (this);
    dice->addListener (this);
}

KTSequencerView::~KTSequencerView()
{
    position->stopTimer();
    dice->removeListener (this);
    riff->removeListener (this);
    manager.removeListener (this);
}

//==============================================================================
int KTSequencerView::pitchOfRow (int row) const noexcept
{
    return dice->getPitch().getEnd() - row;
}

// 0x54A has bits 1, 3, 6, 8 and 10 set, the black keys counted from C. The double modulo keeps
// negative pitches in 0 to 11: -2 becomes 10, a black key.
bool KTSequencerView::isBlackKey (int pitch) noexcept
{
    return ((0x54A >> (((pitch % 12) + 12) % 12)) & 1) != 0;
}

KTSequencerView::Cell KTSequencerView::cellAt (const juce::MouseEvent& e) const
{
    const auto p = e.getEventRelativeTo (const_cast<KTSequencerView*> (this)).position;
    Cell cell;

    // Once the view has a size, only the vertical position can make a cell invalid; beside the
    // grid it stays valid. The size tests also keep the divisions below from dividing by zero.
    if (p.y < 0.0f || p.y >= (float) getHeight() || getWidth() <= 0 || columnWidth <= 0.0f || rowHeight <= 0.0f)
        return cell;

    // Far outside the grid the column is still the true one (limited only to what an
    // int holds): callers limit it to the steps, never wrap it.
    const auto column = std::floor ((p.x - labelWidth) / columnWidth);
    // Because of the floor, half a column left of the grid is -1, not 0. The limit must come
    // before the cast, since converting a float that an int cannot hold is undefined.
    cell.column = (int) juce::jlimit (-1.0e6f, 1.0e6f, column);
    cell.pitch = pitchOfRow ((int) std::floor (p.y / rowHeight));
    cell.valid = true;
    return cell;
}

// Narrows the context's clip without restoring it, so whatever the caller draws afterwards is cut
// too. The flags round the two right corners only.
void KTSequencerView::clipToLastColumn (juce::Graphics& g, float width, float height, float radius)
{
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.0f, width, height, radius, radius, false, true, false, true);
    g.reduceClipRegion (p);
}

bool KTSequencerView::isInLoopRange (int step) const noexcept
{
    return inRange (riff->getRange(), step);
}

void KTSequencerView::paintLockBars (juce::Graphics& g, float width, float height, int step) const
{
    const auto& s = riff->getStep (step);
    // A fifth of a row, but at least 1% of the height so that thin rows keep a visible bar: at
    // height 600, 13 rows give about 9.2 pixels, while 128 rows would give 0.9 and get 6.
    const auto h = std::min (std::max (rowHeight * 0.2f, height * 0.01f), height);
    const auto allLocked = s.lockPitch && s.lockDuration && s.lockVolume && s.lockDensity;

    if (! isInLoopRange (step))
        g.setColour (blackKeyLabel);
    else
        g.setColour (allLocked ? KTColours::gradientLeft : KTColours::gradientRight);

    g.fillRect (0.0f, 0.0f, width, h);
    g.fillRect (0.0f, height - h, width, h);
}

//==============================================================================
void KTSequencerView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    labelWidth = w * 0.05f;
    // The overlays start at the first column, so they place step i at i * columnWidth without the
    // label width.
    const auto stepArea = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (labelWidth), 0, juce::roundToInt (w), getHeight());
    grid->setBounds (stepArea);
    ties->setBounds (stepArea);
    position->setBounds (stepArea);

    // At least one step and one row, so neither division can be by zero. Both ends of the pitch
    // range count: 48 to 60 makes 13 rows.
    visibleSteps = std::max<uint8_t> (riff->getStepsCount(), 1);
    columnWidth = std::max (w - labelWidth, 0.0f) / (float) visibleSteps;
    const auto pitch = dice->getPitch();
    rows = (uint8_t) juce::jlimit (1, 128, pitch.getEnd() - pitch.getStart() + 1);
    rowHeight = h / (float) rows;

    auto x = labelWidth;

    for (int i = 0; i < KTGlobal::maxSteps; ++i)
    {
        juce::Rectangle<int> bounds;

        if (i < visibleSteps)
        {
            const auto width = std::min (columnWidth, std::max (w - x, 0.0f));
            // Both edges are rounded from the exact running position, so neighbours share an edge
            // and no error adds up. At width 1000 with 16 steps a column is 59.375 wide: the first
            // cell spans 50 to 109, the second 109 to 169.
            bounds = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (x), 0, juce::roundToInt (x + width), getHeight());
            x += width;
        }

        // Steps past the visible count get empty bounds, which hides them without destroying them.
        stepViews[(size_t) i]->setBounds (bounds);
        sliders[(size_t) i]->setBounds (bounds);
    }
}

//==============================================================================
void KTSequencerView::paintRowLabel (juce::Graphics& g, int pitch, juce::Rectangle<float> cell,
                                     juce::Rectangle<float> textArea, float fontHeight) const
{
    const auto black = isBlackKey (pitch);
    g.setColour (black ? blackKeyLabel : whiteKeyLabel);
    g.fillRect (cell);

    g.setColour (black ? blackKeyText : whiteKeyText);
    g.setFont (KTFonts::bold (fontHeight, 0.1f));
    g.drawFittedText (juce::MidiMessage::getMidiNoteName (pitch, true, true, 3),
                      textArea.getSmallestIntegerContainer(), juce::Justification::centred, 1);
}

void KTSequencerView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, w, h, h * 0.01f);
    g.reduceClipRegion (outline);

    const auto range = riff->getRange();
    const auto group = beatGroup (riff->getQuantization());
    const auto nameHeight = h * 0.05f;
    const auto namesFit = rowHeight > nameHeight;

    // Only the columns inside the clip: a playing column repaints a sliver, not the grid.
    const auto clip = g.getClipBounds();
    // One extra column on each side covers rounding: with labels and columns 50 wide, a clip from
    // 300 to 350 gives 5 - 1 = 4 and 6 + 1 = 7. The lower limit on the divisor avoids dividing by
    // zero before a layout.
    const auto firstColumn = std::max (0, (int) std::floor (((float) clip.getX() - labelWidth) / std::max (columnWidth, 1.0e-3f)) - 1);
    const auto lastColumn = std::min ((int) visibleSteps - 1,
                                      (int) std::floor (((float) clip.getRight() - labelWidth) / std::max (columnWidth, 1.0e-3f)) + 1);
    const auto firstRow = std::max (0, (int) std::floor ((float) clip.getY() / std::max (rowHeight, 1.0e-3f)) - 1);
    const auto lastRow = std::min ((int) rows - 1, (int) std::floor ((float) clip.getBottom() / std::max (rowHeight, 1.0e-3f)) + 1);
    const auto labelsInClip = (float) clip.getX() < labelWidth + 2.0f;

    for (int r = firstRow; r <= lastRow; ++r)
    {
        const auto y = (float) r * rowHeight;
        const auto pitch = pitchOfRow (r);
        const auto black = isBlackKey (pitch);

        if (labelsInClip)
        {
            // Labels and cells are drawn 2 pixels too wide and too high so that no gap shows at
            // fractional edges; what is drawn next to the right or below covers the excess.
            const auto cell = juce::Rectangle<float> (0.0f, y, labelWidth + 2.0f, rowHeight + 2.0f);

            if (namesFit)
            {
                const auto edgeRow = r == 0 || r == rows - 1;
                const auto fontHeight = (edgeRow ? 0.75f : 0.6f) * std::min (nameHeight, rowHeight);
                paintRowLabel (g, pitch, cell, { 0.1f * labelWidth, y, 0.8f * labelWidth, rowHeight }, fontHeight);
            }
            else
            {
                g.setColour (black ? blackKeyLabel : whiteKeyLabel);
                g.fillRect (cell);
            }
        }

        for (int i = firstColumn; i <= lastColumn; ++i)
        {
            g.setColour (cellColour (inRange (range, i), (i / group) % 2 == 1, black));
            g.fillRect (labelWidth + (float) i * columnWidth, y, columnWidth + 2.0f, rowHeight + 2.0f);
        }
    }

    if (! namesFit && labelsInClip)
    {
        // Rows too thin for names: only the top and the bottom pitch are named.
        const auto pitch = dice->getPitch();
        const auto top = juce::Rectangle<float> (0.0f, 0.0f, labelWidth, nameHeight);
        const auto bottom = juce::Rectangle<float> (0.0f, h * 0.95f, labelWidth, nameHeight);
        paintRowLabel (g, pitch.getEnd(), top, top.withTrimmedLeft (0.1f * labelWidth).withWidth (0.8f * labelWidth), 0.75f * nameHeight);
        paintRowLabel (g, pitch.getStart(), bottom, bottom.withTrimmedLeft (0.1f * labelWidth).withWidth (0.8f * labelWidth), 0.75f * nameHeight);
    }

    // Dims just what this view painted itself; children paint afterwards, so activeStateChanged()
    // tells the value bars separately.
    if (! active)
        g.fillAll (KTColours::greyText.withAlpha ((juce::uint8) 0x4C));
}

//==============================================================================
void KTSequencerView::Grid::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto thickness = w * 0.0015f;

    g.setColour (gridLines);

    for (int i = 1; i < view.visibleSteps; ++i)
    {
        const auto x = (float) i * view.columnWidth;
        g.fillRect (x - thickness * 0.5f, 0.0f, thickness, h);
    }

    for (int r = 1; r < view.rows; ++r)
    {
        const auto y = (float) r * view.rowHeight;
        g.fillRect (0.0f, y - thickness * 0.5f, w, thickness);
    }
}

//==============================================================================
void KTSequencerView::Ties::paintBar (juce::Graphics& g, int step, int pitch, int k) const
{
    // A bar is half a column wide and straddles the border to the next step in direction k: for
    // step 3, k = 1 gives 3.75 to 4.25 columns and k = -1 gives 2.75 to 3.25. The highest pitch
    // has its middle half a row from the top.
    const auto cw = view.columnWidth;
    const auto t = view.rowHeight * 0.2f;
    const auto middle = ((float) view.dice->getPitch().getEnd() + 0.5f - (float) pitch) * view.rowHeight;
    g.fillRect (((float) step + 0.25f + 0.5f * (float) k) * cw, middle - t * 0.5f, 0.5f * cw, t);
}

void KTSequencerView::Ties::paint (juce::Graphics& g)
{
    const auto tie = riff.getTie();
    const auto sustain = riff.getSustain();

    if (! tie && ! sustain)
        return;

    const auto motion = riff.getMotion();
    // The direction of play. A motion other than forward and ping-pong counts as backward. first
    // and last follow play order, so a range of 4 to 7 played backward runs from 7 to 4.
    const auto k = motion == motionForward || (motion == motionPingPong && riff.getPingPongLeg() == 0) ? 1 : -1;
    const auto range = riff.getRange();
    const int first = k > 0 ? range.start : range.end;
    const int last = k > 0 ? range.end : range.start;
    const auto pitchRange = view.dice->getPitch();
    const auto visible = [&pitchRange] (int p) { return p >= pitchRange.getStart() && p <= pitchRange.getEnd(); };
    const auto& firstStep = riff.getStep (first);
    const auto& lastStep = riff.getStep (last);
    const auto cw = view.columnWidth;
    const auto t = view.rowHeight * 0.2f;

    g.setColour (KTColours::gradientLeft);

    // Ping-pong turns round at the ends instead of jumping from last to first, so it has no wrap
    // to draw.
    if (motion != motionPingPong)
    {
        if (tie && firstStep.sounds() && lastStep.sounds() && firstStep.pitch == lastStep.pitch && visible (firstStep.pitch))
        {
            // The loop's wrap: half a bar leaving the last step, half entering the first.
            const auto middle = ((float) pitchRange.getEnd() + 0.5f - (float) firstStep.pitch) * view.rowHeight;
            g.fillRect (((float) range.start - 0.25f) * cw, middle - t * 0.5f, 0.5f * cw, t);
            g.fillRect (((float) range.end + 0.75f) * cw, middle - t * 0.5f, 0.5f * cw, t);
        }

        if (sustain && lastStep.sounds() && ! firstStep.sounds() && visible (lastStep.pitch))
            paintBar (g, last, lastStep.pitch, k);
    }

    // Stops before last, so s + k stays inside the range, and a range of one step draws nothing
    // here. It needs start <= end, or s would never meet last.
    for (int s = first; s != last; s += k)
    {
        const auto& cur = riff.getStep (s);
        const auto& next = riff.getStep (s + k);

        if (! cur.sounds() || ! visible (cur.pitch))
            continue;

        // A tie needs a sounding next step and a sustain a silent one, so at most one of the two
        // holds for a pair.
        if ((tie && next.sounds() && next.pitch == cur.pitch) || (sustain && ! next.sounds()))
            paintBar (g, s, cur.pitch, k);
    }
}

//==============================================================================
uint8_t KTSequencerView::Position::stepToShow() const noexcept
{
    const auto& riff = *view.riff;
    const auto& playhead = view.manager.getPlayhead();

    if (playhead.playing.load() && playhead.position.load() >= 0 && riff.isActive())
        return riff.getDisplayStep();

    return none;
}

uint8_t KTSequencerView::Position::alphaToShow() const noexcept
{
    const auto& midi = *view.midiManager;

    // In keyboard mode the column is fainter unless this riff is selected and a key is held.
    if (midi.getMidiKeyboardMode() && ! (view.riff->isSelected() && midi.isKeyHeld()))
        return 0x33;

    return 0x80;
}

void KTSequencerView::Position::repaintColumn (uint8_t step)
{
    if (step == none)
        return;

    const auto x = (float) step * view.columnWidth;
    repaint (juce::Rectangle<float> (x, 0.0f, view.columnWidth, (float) getHeight()).getSmallestIntegerContainer().expanded (1, 0));
}

void KTSequencerView::Position::timerCallback()
{
    // An unchanged look returns at once, which keeps the fast polling cheap. paint() uses the
    // stored values rather than asking again, so what it draws matches the columns marked here.
    const auto step = stepToShow();
    const auto alpha = alphaToShow();

    if (step == shownStep && alpha == shownAlpha)
        return;

    // Only the column left and the column entered change their look.
    if (step != shownStep)
        repaintColumn (shownStep);

    // Stored first, so the call below marks the column entered, or the same one when only the
    // opacity changed. When playback stops the step is none and only the old column is cleared.
    shownStep = step;
    shownAlpha = alpha;
    repaintColumn (shownStep);
}

void KTSequencerView::Position::paint (juce::Graphics& g)
{
    if (shownStep == none)
        return;

    g.setColour (KTColours::transportPlay.withAlpha (shownAlpha));
    g.fillRect ((float) shownStep * view.columnWidth, 0.0f, view.columnWidth, (float) getHeight());
}

//==============================================================================
void KTSequencerView::repaintTiesIfShown()
{
    if (riff->getTie() || riff->getSustain())
        ties->repaint();
}

void KTSequencerView::repaintStepViews()
{
    for (int i = 0; i < riff->getStepsCount(); ++i)
        stepViews[(size_t) i]->repaint();
}

void KTSequencerView::repaintSliders()
{
    for (int i = 0; i < riff->getStepsCount(); ++i)
        sliders[(size_t) i]->repaint();
}

void KTSequencerView::modeChanged (uint8_t index, KTMode mode)
{
    if (index != riffIndex)
        return;

    for (auto& s : sliders)
        s->setVisible (mode != modePitch);

    repaint();
}

void KTSequencerView::patternUpdated()
{
    repaintTiesIfShown();
    repaintStepViews();
    repaintSliders();
}

void KTSequencerView::stepChanged (uint8_t step)
{
    if (step >= KTGlobal::maxSteps)
        return;

    stepViews[step]->repaint();
    sliders[step]->repaint();
    // A step's note also decides the bars to and from its neighbours, so the whole overlay is
    // redrawn.
    repaintTiesIfShown();
}

void KTSequencerView::stepsCountChanged (uint8_t)
{
    // Called by hand: the view's size has not changed, so JUCE would not call resized() itself.
    resized();
    repaint();
}

void KTSequencerView::pitchChanged (const juce::Range<int>&)
{
    resized();
    repaint();
}

void KTSequencerView::rangeChanged (const KTSequencerRange&)    { repaint(); }
// Unlike repaintTiesIfShown() these repaint without a test: when tie or sustain was just switched
// off, its old bars still have to go.
void KTSequencerView::tieChanged (bool)                         { ties->repaint(); }
void KTSequencerView::sustainChanged (bool)                     { ties->repaint(); }
void KTSequencerView::motionChanged (KTMotion)                  { ties->repaint(); }

void KTSequencerView::lockPitchChanged (bool)
{
    if (riff->getMode() == modePitch)
        repaintStepViews();
}

void KTSequencerView::lockDurationChanged (bool)
{
    if (riff->getMode() == modeDuration)
        repaintSliders();
}

void KTSequencerView::lockVolumeChanged (bool)
{
    if (riff->getMode() == modeVelocity)
        repaintSliders();
}

void KTSequencerView::lockDensityChanged (bool)
{
    if (riff->getMode() == modeDensity)
        repaintSliders();
}

void KTSequencerView::quantizationChanged (KTNoteLength)
{
    // The panel repaints the grid after its own note-length change.
}

void KTSequencerView::activeStateChanged (bool on)
{
    active = on;

    for (auto& s : sliders)
        s->setRiffActive (on);

    repaint();
}
