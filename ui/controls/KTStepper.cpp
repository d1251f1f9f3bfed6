/*
 * Turns clicks of a button pair into bounded one-unit changes of value. Both buttons funnel into
 * step, which asks KTNudge for the next number, then stores, repaints and reports it in that
 * order.
 */
#include "KTStepper.h"

#include "KTNudge.h"

namespace
{
    constexpr int firstRepeatMs = 400;
    constexpr int repeatMs = 80;
}

KTStepper::KTStepper (uint8_t lo, uint8_t hi, const juce::Drawable& incImage, const juce::Drawable& decImage)
    : minimum (lo), maximum (hi), value (lo)
{
    auto makeButton = [this] (const char* name, const juce::Drawable& image, int delta)
    {
        auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
        button->setImages (&image);
        button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        // A held button clicks again after 400 ms, then about every 80 ms, and each repeat runs
        // onClick.
        button->setRepeatSpeed (firstRepeatMs, repeatMs);
        button->onClick = [this, delta] { step (delta); };
        addAndMakeVisible (*button);
        return button;
    };

    incButton = makeButton ("inc", incImage, 1);
    decButton = makeButton ("dec", decImage, -1);
}

KTStepper::~KTStepper() = default;

void KTStepper::step (int delta)
{
    const auto next = KTNudge::nudged (value, delta, minimum, maximum);

    // No next number means no repaint and no onChange.
    if (! next.has_value())
        return;

    value = (uint8_t) *next;
    repaint();

    if (onChange != nullptr)
        onChange (value);
}
