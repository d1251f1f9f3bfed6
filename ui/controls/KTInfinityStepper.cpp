/*
 * Lays out and paints a stepper limited to 1..32: resized() places the two arrow buttons at the
 * sides and paint() draws the value on a disc between them. Both derive their geometry from the
 * component's current size through pct(), so the proportions in the two methods have to be changed
 * together.
 */
#include "KTInfinityStepper.h"

#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"

namespace
{
    // The cast drops the fraction: 20% of 33 is 6.6 and gives 6.
    int pct (int size, float percent) noexcept    { return (int) ((float) size * percent * 0.01f); }
}

KTInfinityStepper::KTInfinityStepper()
    : KTStepper (1, 32, *KTImages::images().stepperHInc, *KTImages::images().stepperHDec)
{
}

KTInfinityStepper::~KTInfinityStepper() = default;

void KTInfinityStepper::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto d = pct (H, 90.0f);
    // The 18% shift centres the disc between the arrows: at 100 x 40 it shows from x 54 to 82,
    // with the arrows at 4..18 and 86..100.
    const auto x0 = pct (W, 18.0f) + (W - d) / 2;
    const auto y0 = (H - d) / 2;

    const auto inset = (float) H * 0.1f;
    const auto diameter = juce::jmax (0.0f, (float) d - (float) H * 0.2f);
    g.setColour (KTColours::controlBackground);
    g.fillEllipse ((float) x0 + inset, (float) y0 + inset, diameter, diameter);

    g.setColour (KTColours::greyText);
    g.setFont (KTFonts::extrabold ((float) H * 0.37f, 0.1f));
    g.drawFittedText (juce::String (value), { x0 + pct (W, 0.5f), y0 + pct (H, 0.5f), d, d },
                      juce::Justification::centred, 1, 0.8f);
}

void KTInfinityStepper::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto m = pct (H, 20.0f);
    const auto width = juce::jmax (0, juce::jmax (0, pct (W, 30.0f)) - 2 * m);
    const auto height = juce::jmax (0, H - 2 * m);

    decButton->setBounds (m - pct (W, 4.0f), m, width, height);
    incButton->setBounds (W - width, m, width, height);

    // The framework keeps an image inset at 30% of the button at most.
    decButton->setEdgeIndent (pct (W, 50.0f));
    incButton->setEdgeIndent (pct (W, 50.0f));
}
