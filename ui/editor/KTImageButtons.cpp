/*
 * Builds drawable buttons from shared icons without giving the originals away: copyOf() clones
 * each image that is there, and make() passes the clones to a new button.
 */
#include "KTImageButtons.h"

std::unique_ptr<juce::Drawable> KTImageButtons::copyOf (const std::unique_ptr<juce::Drawable>& image)
{
    return image != nullptr ? image->createCopy() : nullptr;
}

std::unique_ptr<juce::DrawableButton> KTImageButtons::make (const juce::String& name,
                                                            const std::unique_ptr<juce::Drawable>& normal,
                                                            const std::unique_ptr<juce::Drawable>& over,
                                                            const std::unique_ptr<juce::Drawable>& down,
                                                            const std::unique_ptr<juce::Drawable>& normalOn,
                                                            const std::unique_ptr<juce::Drawable>& downOn)
{
    auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
    const auto n = copyOf (normal), o = copyOf (over), d = copyOf (down), nOn = copyOf (normalOn), dOn = copyOf (downOn);
    // setImages() takes copies of its own, so the local ones can go when make() returns. The two
    // nullptr arguments are the disabled image and the over image while on.
    button->setImages (n.get(), o.get(), d.get(), nullptr, nOn.get(), nullptr, dOn.get());
    return button;
}
