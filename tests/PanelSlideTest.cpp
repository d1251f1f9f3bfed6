#if ZOTUNE_HAS_UI

#include "KTPanelSlide.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::pumpUntil;

namespace
{
    using Rect = juce::Rectangle<int>;

    /** A parent with one panel parked off its right edge, as the editor parks a side panel. */
    struct SlideScene
    {
        juce::Component parent, panel;
        KTPanelSlide slide { panel };
        const Rect parked { 400, 20, 100, 200 }, shown { 290, 20, 100, 200 };

        SlideScene()
        {
            parent.setBounds (0, 0, 400, 300);
            parent.addAndMakeVisible (panel);
            panel.setBounds (parked);
            parent.setVisible (true);
        }

        /** The moving image: the parent's other child, while it shows. */
        juce::Component* image() const
        {
            for (auto* c : parent.getChildren())
                if (c != &panel && c->isVisible())
                    return c;

            return nullptr;
        }
    };

    bool animatorIdle()     { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }
}

TEST (PanelSlide, SlidesAsAnImageOrItselfToTheTarget)
{
    for (const bool asImage : { true, false })
    {
        SCOPED_TRACE (asImage ? "as image" : "itself");
        SlideScene s;
        s.slide.slideTo (s.shown, asImage);

        EXPECT_TRUE (s.slide.isSliding());
        EXPECT_EQ (s.panel.isVisible(), ! asImage);
        EXPECT_EQ (s.image() != nullptr, asImage);

        ASSERT_TRUE (pumpUntil ([&] { return ! s.slide.isSliding(); }, 5000));
        EXPECT_TRUE (s.panel.isVisible());
        EXPECT_EQ (s.panel.getBounds(), s.shown);
        EXPECT_EQ (s.image(), nullptr);
    }
}

TEST (PanelSlide, AStoppedImageSlideShowsThePanelWhereTheImageWas)
{
    // Stopped before the first step: the panel shows where it started.
    {
        SlideScene s;
        s.slide.slideTo (s.shown, true);
        KTPanelSlide::stopAll();

        EXPECT_FALSE (s.slide.isSliding());
        EXPECT_TRUE (s.panel.isVisible());
        EXPECT_EQ (s.panel.getBounds(), s.parked);
        EXPECT_EQ (s.image(), nullptr);
    }

    // Stopped part of the way: the panel shows where the image stopped. (On a very busy
    // machine the first step may already reach the end; the end then holds.)
    {
        SlideScene s;
        s.slide.slideTo (s.shown, true);
        Rect lastImageBounds = s.parked;

        pumpUntil ([&]
        {
            if (auto* image = s.image())
                lastImageBounds = image->getBounds();

            return lastImageBounds != s.parked || ! s.slide.isSliding();
        }, 5000);

        const bool arrived = ! s.slide.isSliding();
        KTPanelSlide::stopAll();
        EXPECT_TRUE (s.panel.isVisible());
        EXPECT_EQ (s.panel.getBounds(), arrived ? s.shown : lastImageBounds);
        EXPECT_EQ (s.image(), nullptr);

        // And a new slide starts from there.
        s.slide.slideTo (s.parked, true);
        ASSERT_TRUE (pumpUntil ([&] { return ! s.slide.isSliding(); }, 5000));
        EXPECT_EQ (s.panel.getBounds(), s.parked);
        EXPECT_TRUE (s.panel.isVisible());
    }
}

TEST (PanelSlide, StopAllSettlesTheSlidesOfEveryOwner)
{
    SlideScene a, b;
    a.slide.slideTo (a.shown, true);
    b.slide.slideTo (b.shown, true);

    KTPanelSlide::stopAll();

    for (auto* s : { &a, &b })
    {
        EXPECT_TRUE (s->panel.isVisible());
        EXPECT_EQ (s->image(), nullptr);
    }

    EXPECT_TRUE (animatorIdle());
}

TEST (PanelSlide, AnOwnerGoneMidSlideLeavesNothingRunning)
{
    {
        SlideScene s;
        s.slide.slideTo (s.shown, true);
    }

    EXPECT_TRUE (animatorIdle());
    pumpUntil ([] { return false; }, 50);
}

#endif
