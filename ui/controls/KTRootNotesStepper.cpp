/*
 * Paints and lays out a stepper whose count starts with a range from 0 to the given number of
 * steps; KTStepper supplies the value and the two arrow buttons. Sizes are percentages of the
 * component, so nothing is fixed in pixels.
 */
#include "KTRootNotesStepper.h"

#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"

namespace
{
    int pct (int size, float percent) noexcept    { return (int) ((float) size * percent * 0.01f); }
}

KTRootNotesStepper::KTRootNotesStepper (uint8_t stepsCount)
    : KTStepper (0, stepsCount, *KTImages::images().stepperHIncDown, *KTImages::images().stepperHDecDown)
{
}

KTRootNotesStepper::~KTRootNotesStepper() = default;

void KTRootNotesStepper::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto side = pct (W, 3.0f);

    g.setColour (KTColours::controlBackground);
    g.fillRoundedRectangle ((float) side, 0.0f, (float) juce::jmax (0, W - 2 * side), (float) H, (float) H * 0.2f);

    // Thirty percent on each side matches the arrow width in resized, so the number stays between
    // the arrows: a width of 100 leaves 40 for it.
    const auto textInset = pct (W, 30.0f);
    g.setColour (KTColours::greyText);
    g.setFont (KTFonts::bold ((float) H * 0.6f, 0.1f));
    g.drawFittedText (juce::String (value), { textInset, 0, juce::jmax (0, W - 2 * textInset), H },
                      juce::Justification::centred, 1, 0.8f);
}

void KTRootNotesStepper::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto b = juce::jmin (pct (W, 30.0f), W);
    const auto m = pct (H, 10.0f);
    const auto height = juce::jmax (0, H - 2 * m);

    incButton->setBounds (W - b, m, b, height);
    decButton->setBounds (0, m, juce::jmin (pct (W, 30.0f), W - b), height);
    incButton->setEdgeIndent (pct (H, 90.0f));
    decButton->setEdgeIndent (pct (H, 90.0f));
}
