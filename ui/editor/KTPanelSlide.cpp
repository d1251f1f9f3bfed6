/*
 * Slides a panel to new bounds, either by animating the panel itself or by hiding it and animating
 * a snapshot in its place. The snapshot notices its own arrival and hands the destination back to
 * the panel. A slide that ends early passes through settleWhereTheImageIs, which shows the panel
 * where the snapshot stopped, so a cancelled slide does not leave it hidden. All slides share the
 * desktop's animator and a list of live instances, which stopAll walks.
 */
#include "KTPanelSlide.h"

#include <algorithm>
#include <vector>

namespace
{
    juce::ComponentAnimator& animator()     { return juce::Desktop::getInstance().getAnimator(); }

    /** Every slide that exists, so that a stop in one editor also settles the images of
        another editor's slides that the animator's cancel leaves behind. */
    std::vector<KTPanelSlide*>& allSlides()
    {
        // Holds plain pointers: the constructor adds each slide and the destructor removes it.
        static std::vector<KTPanelSlide*> slides;
        return slides;
    }

    constexpr float finalAlpha = 1.0f;
    constexpr double startSpeed = 0.0, endSpeed = 0.0;
}

//==============================================================================
/** The moving picture of a panel: ignores the mouse, and hands over to the panel when
    the animator puts it at its destination. */
class KTPanelSlide::Image : public juce::Component
{
public:
    explicit Image (KTPanelSlide& ownerToUse) : owner (ownerToUse)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    void start (juce::Component& panel, juce::Rectangle<int> target)
    {
        picture = panel.createComponentSnapshot (panel.getLocalBounds(), false);
        destination = target;
        // Off while the image is put at its starting place, so the moved and resized calls from
        // that are not taken for an arrival.
        moving = false;

        if (getParentComponent() != panel.getParentComponent())
            if (auto* parent = panel.getParentComponent())
                parent->addChildComponent (this);

        setBounds (panel.getBounds());
        setVisible (true);
        // Takes the panel's place in the stacking order, so the picture is covered by whatever
        // covers the panel.
        toBehind (&panel);
        moving = true;
    }

    void stop()
    {
        moving = false;
        setVisible (false);
        picture = {};
    }

    bool isMoving() const noexcept     { return moving; }

    void paint (juce::Graphics& g) override
    {
        if (picture.isValid())
            g.drawImage (picture, getLocalBounds().toFloat());
    }

    void moved() override     { arriveWhenAtDestination(); }
    void resized() override   { arriveWhenAtDestination(); }

private:
    KTPanelSlide& owner;
    juce::Image picture;
    juce::Rectangle<int> destination;
    bool moving = false;

    void arriveWhenAtDestination()
    {
        if (moving && getBounds() == destination)
        {
            // Stops before handing over: one setBounds can call both moved and resized, and the
            // second call must find moving false.
            stop();
            owner.showPanelAt (destination);
        }
    }
};

//==============================================================================
KTPanelSlide::KTPanelSlide (juce::Component& panelToSlide)
    : panel (&panelToSlide),
      image (std::make_unique<Image> (*this))
{
    allSlides().push_back (this);
}

KTPanelSlide::~KTPanelSlide()
{
    auto& slides = allSlides();
    slides.erase (std::remove (slides.begin(), slides.end(), this), slides.end());

    // The animator must let go of the image before it is destroyed; false leaves it where it is.
    animator().cancelAnimation (image.get(), false);

    if (panel != nullptr)
        animator().cancelAnimation (panel.getComponent(), false);

    settleWhereTheImageIs();
}

void KTPanelSlide::slideTo (juce::Rectangle<int> target, bool asImage)
{
    if (panel == nullptr)
        return;

    // Comes before the comparison: stopping a running slide may put the panel where its image was,
    // and the new slide starts from there.
    stop();

    if (target == panel->getBounds())
        return;

    // A snapshot needs a non-empty panel and a parent to lie in; otherwise the panel itself is
    // animated.
    if (asImage && ! panel->getLocalBounds().isEmpty() && panel->getParentComponent() != nullptr)
    {
        image->start (*panel, target);
        // Hidden only after start has taken the snapshot and copied the panel's bounds.
        panel->setVisible (false);
        animator().animateComponent (image.get(), target, finalAlpha, durationMs, false, startSpeed, endSpeed);
    }
    else
    {
        panel->setVisible (true);
        animator().animateComponent (panel.getComponent(), target, finalAlpha, durationMs, false, startSpeed, endSpeed);
    }
}

void KTPanelSlide::stop()
{
    animator().cancelAnimation (image.get(), false);

    if (panel != nullptr)
        animator().cancelAnimation (panel.getComponent(), false);

    settleWhereTheImageIs();
}

bool KTPanelSlide::isSliding() const
{
    return image->isMoving() || (panel != nullptr && animator().isAnimating (panel.getComponent()));
}

void KTPanelSlide::stopAll()
{
    // Cancels everything the desktop's animator is moving, not only slides.
    animator().cancelAllAnimations (false);

    for (auto* slide : allSlides())
        slide->settleWhereTheImageIs();
}

void KTPanelSlide::settleWhereTheImageIs()
{
    // Nothing to settle when the panel itself was animated or the image has already arrived.
    if (! image->isMoving())
        return;

    const auto where = image->getBounds();
    image->stop();
    showPanelAt (where);
}

void KTPanelSlide::showPanelAt (juce::Rectangle<int> bounds)
{
    if (panel == nullptr)
        return;

    panel->setBounds (bounds);
    panel->setVisible (true);
}
