#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Slides one panel with the framework's process-wide component animator: 150 ms,
    eased at both ends, ending at full opacity.

    A slide can move an image of the panel instead of the panel itself: the panel then
    waits hidden and appears at the target when the image arrives. The image is our own
    (not the animator's), so that a slide stopped half-way never leaves the panel hidden:
    the panel shows where its image stopped.

    Message thread only. */
class KTPanelSlide
{
public:
    static constexpr int durationMs = 150;

    explicit KTPanelSlide (juce::Component& panel);
    ~KTPanelSlide();

    /** Starts a slide from where the panel is (or where its image is) to target. */
    void slideTo (juce::Rectangle<int> target, bool asImage);

    /** Stops this panel's slide where it is. */
    void stop();

    bool isSliding() const;

    /** Stops every running animation of the process where it is, as the animator's own
        cancel does, then shows every panel that was moving as an image where the image
        stopped. */
    static void stopAll();

private:
    class Image;

    juce::Component::SafePointer<juce::Component> panel;
    std::unique_ptr<Image> image;

    void showPanelAt (juce::Rectangle<int> bounds);
    void settleWhereTheImageIs();

    JUCE_DECLARE_NON_COPYABLE (KTPanelSlide)
};
