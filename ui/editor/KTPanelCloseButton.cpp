/*
 * Sets up an icon button that takes no keyboard focus and draws its image inset.
 */
#include "KTPanelCloseButton.h"

#include "KTImages.h"

KTPanelCloseButton::KTPanelCloseButton()
    : juce::DrawableButton ("close", juce::DrawableButton::ImageFitted)
{
    auto& images = KTImages::images();
    setImages (images.close.get(), nullptr, images.closeDown.get());
    setWantsKeyboardFocus (false);
}

KTPanelCloseButton::~KTPanelCloseButton() = default;

juce::Rectangle<float> KTPanelCloseButton::getImageBounds() const
{
    const auto inset = (float) getHeight() * 0.3f;
    const auto bounds = getLocalBounds().toFloat();

    // A 40 by 40 button has an inset of 12, leaving 16 by 16; a very narrow one gets zero width,
    // not negative.
    return { bounds.getX() + inset, bounds.getY() + inset,
             juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset) };
}
