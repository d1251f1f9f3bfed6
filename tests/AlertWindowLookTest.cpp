// The alert windows the program can show, as the framework lays them out under the
// program's default look: the save dialog's overwrite question, its new-folder question
// and the notice that a folder could not be made.
#if ZOTUNE_HAS_UI

#include "FrameworkSaveDialog.h"
#include "UiTestHelpers.h"

#include "KTColours.h"
#include "KTDefaultLAF.h"
#include "KTSharedDefaultLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace zotune::test;

namespace
{
    /** WCAG's relative luminance of an sRGB colour. */
    double luminance (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const auto s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };

        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    }

    /** WCAG's contrast ratio, 1 to 21. */
    double contrast (juce::Colour a, juce::Colour b)
    {
        const auto la = luminance (a), lb = luminance (b);
        return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
    }

    juce::Image snapshotOf (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    }

    /** A painted button's label against its face: the face is read in the middle of the
        button's top edge, the label is the pixel of the text area that stands out most
        from it (the glyphs' stems are solid at the sizes drawn). */
    double labelContrast (juce::TextButton& button)
    {
        const auto image = snapshotOf (button);
        const auto face = image.getPixelAt (image.getWidth() / 2, 2);
        double best = 1.0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = image.getHeight() / 2; x < image.getWidth() - image.getHeight() / 2; ++x)
                best = juce::jmax (best, contrast (face, image.getPixelAt (x, y)));

        return best;
    }

    /** The alert's outermost ring of pixels is its frame alone: nothing drawn over it. */
    bool frameIsWhole (juce::AlertWindow& alert)
    {
        const auto image = snapshotOf (alert);
        const auto frame = image.getPixelAt (image.getWidth() / 2, 0);
        const auto w = image.getWidth(), h = image.getHeight();

        for (int x = 0; x < w; ++x)
            if (image.getPixelAt (x, 0) != frame || image.getPixelAt (x, h - 1) != frame)
                return false;

        for (int y = 0; y < h; ++y)
            if (image.getPixelAt (0, y) != frame || image.getPixelAt (w - 1, y) != frame)
                return false;

        return true;
    }

    juce::Array<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
    {
        juce::Array<juce::TextButton*> buttons;

        for (auto* child : alert.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.add (b);

        return buttons;
    }

    class AlertWindowLook : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! windowSystemReady())
                GTEST_SKIP() << "needs an X display with a window manager's atoms";

            folder = juce::File::createTempFile ("alerts");
            ASSERT_TRUE (folder.createDirectory());
            existing = folder.getChildFile ("riffs.mid");
            ASSERT_TRUE (existing.replaceWithText ("a file of the user's"));
        }

        void TearDown() override
        {
            folder.deleteRecursively();
            folder.deleteFile();
        }

        juce::File folder, existing;
    };
}

/** Every alert window is drawn whole in the program's look: its icon inside its frame,
    every button as wide as its whole text in the face the button draws it with, and
    every label readable on its button (WCAG's 4.5:1 for text; the program draws 13.5:1,
    its white on its control colour). */
TEST_F (AlertWindowLook, EveryAlertTheProgramCanShowIsDrawnWhole)
{
    const KTSharedDefaultLook look;   // as while an editor is open
    FrameworkSaveDialog dialog (existing);

    struct Case
    {
        const char* name;
        std::function<juce::AlertWindow*()> open;
        juce::StringArray buttons;
        bool hasIcon;
    };

    // The last one replaces the folder shown with a file.
    const Case cases[] {
        { "overwrite question",  [&] { return dialog.askToOverwrite (existing); },   { "Overwrite", "Cancel" },     true },
        { "new folder question", [&] { return dialog.askForNewFolder(); },           { "Create Folder", "Cancel" }, false },
        { "folder not made",     [&] { return dialog.failToMakeFolder (folder); },   { "OK" },                      true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* alert = c.open();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (&alert->getLookAndFeel(), &look.get());

        const auto buttons = buttonsOf (*alert);
        ASSERT_EQ (buttons.size(), c.buttons.size());

        for (auto* b : buttons)
        {
            SCOPED_TRACE (b->getButtonText().toStdString());
            EXPECT_TRUE (c.buttons.contains (b->getButtonText()));
            EXPECT_TRUE (alert->getLocalBounds().contains (b->getBounds()));

            // Between the pill's round ends, in the face the button's text is drawn with.
            const auto font = look.get().getTextButtonFont (*b, b->getHeight());
            EXPECT_LE (std::ceil (font.getStringWidthFloat (b->getButtonText())), b->getWidth() - b->getHeight());

            EXPECT_GE (labelContrast (*b), 4.5);
        }

        EXPECT_TRUE (frameIsWhole (*alert));
        const auto icon = KTDefaultLAF::getAlertIconArea (*alert);
        EXPECT_EQ (! icon.isEmpty(), c.hasIcon);

        if (c.hasIcon)
        {
            EXPECT_TRUE (alert->getLocalBounds().reduced (1).toFloat().contains (icon));

            // Drawn there, in the program's warning colour.
            const auto image = snapshotOf (*alert);
            int drawn = 0;

            for (int y = (int) icon.getY(); y < (int) icon.getBottom(); ++y)
                for (int x = (int) icon.getX(); x < (int) icon.getRight(); ++x)
                    drawn += image.getPixelAt (x, y) == KTColours::transportStop ? 1 : 0;

            EXPECT_GT (drawn, (int) (icon.getWidth() * icon.getHeight() * 0.2f));
        }

        dialog.closeAlerts();
    }
}

/** The framework sizes a button to its text before the button has its height: the
    width it asks for holds the text in the face that height gives. */
TEST (DefaultLook, ATextButtonIsSizedForItsTextBeforeItHasItsHeight)
{
    KTDefaultLAF look;
    juce::TextButton button ("Cancel");
    button.setLookAndFeel (&look);
    ASSERT_EQ (button.getHeight(), 0);

    button.changeWidthToFitText (40);
    const auto font = look.getTextButtonFont (button, 40);
    EXPECT_NEAR (font.getHeight(), 40 * 0.43f, 0.01f);
    EXPECT_GE (button.getWidth(), (int) std::ceil (font.getStringWidthFloat ("Cancel")) + 40);

    button.setLookAndFeel (nullptr);
}

#endif
