/*
 * Draws a toggle as one of two shared images, chosen by the toggle state alone; hover and press
 * change nothing in the picture.
 */
#include "KTInfinityButton.h"

#include "KTImages.h"

KTInfinityButton::KTInfinityButton()
    : juce::Button ("infinity")
{
}

KTInfinityButton::~KTInfinityButton() = default;

void KTInfinityButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto& images = KTImages::images();
    const auto& image = getToggleState() ? *images.infinityActive : *images.infinityInactive;
    image.drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
