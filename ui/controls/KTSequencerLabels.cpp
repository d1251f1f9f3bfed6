/*
 * Draws one density number per step in a strip and redraws it whenever the riff reports a change.
 * The component registers itself as a listener for its whole lifetime, and each callback merely
 * asks for a repaint, so paint() reads the riff and the view afresh and no copy of the pattern can
 * go stale.
 */
#include "KTSequencerLabels.h"
#include "KTSequencerView.h"
#include "KTColours.h"
#include "KTFonts.h"

KTSequencerLabels::KTSequencerLabels (KTSequencer& r, KTSequencerView& v)
    : riff (r), view (v)
{
    setInterceptsMouseClicks (false, false);
    riff.addListener (this);
}

KTSequencerLabels::~KTSequencerLabels()
{
    riff.removeListener (this);
}

void KTSequencerLabels::paint (juce::Graphics& g)
{
    if (riff.getMode() != modeDensity)
        return;

    const auto h = (float) getHeight();
    // The lower limit keeps the font height above zero while the strip has no size yet.
    auto font = KTFonts::fonts().semiBold.withHeight (juce::jlimit (0.1f, 10000.0f, h * 0.06f));
    font.setExtraKerningFactor (0.1f);
    g.setFont (font);

    // The width comes from the grid, so number and step stay aligned.
    const auto cw = view.getColumnWidth();

    for (int i = 0; i < riff.getStepsCount(); ++i)
    {
        g.setColour (view.isInLoopRange (i) ? KTColours::whiteText : KTColours::greyText);
        g.drawText (juce::String (riff.getStep (i).density),
                    juce::Rectangle<float> ((float) i * cw, 0.0f, cw, h),
                    juce::Justification::centredTop, true);
    }
}

void KTSequencerLabels::modeChanged (uint8_t, KTMode)           { repaint(); }
void KTSequencerLabels::patternUpdated()                        { repaint(); }
void KTSequencerLabels::stepChanged (uint8_t)                   { repaint(); }
void KTSequencerLabels::stepsCountChanged (uint8_t)             { repaint(); }
void KTSequencerLabels::rangeChanged (const KTSequencerRange&)  { repaint(); }
