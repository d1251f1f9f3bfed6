#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Image-fitted drawable buttons built from the shared icons: each button keeps copies
    of its images, so the process-wide icons are never handed over or changed. */
struct KTImageButtons
{
    /** Normal, over and down images, and the normal and down images while on; any of
        them may be null. */
    static std::unique_ptr<juce::DrawableButton> make (const juce::String& name,
                                                       const std::unique_ptr<juce::Drawable>& normal,
                                                       const std::unique_ptr<juce::Drawable>& over = nullptr,
                                                       const std::unique_ptr<juce::Drawable>& down = nullptr,
                                                       const std::unique_ptr<juce::Drawable>& normalOn = nullptr,
                                                       const std::unique_ptr<juce::Drawable>& downOn = nullptr);

    /** A copy of an icon, or null. */
    static std::unique_ptr<juce::Drawable> copyOf (const std::unique_ptr<juce::Drawable>& image);
};
