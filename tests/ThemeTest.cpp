/*
 * Checks that the theme's colours, label tables, fonts and images keep their agreed values, and
 * that fonts and images are shared by the whole process. Values are compared directly where
 * possible. Where only the drawn result counts, a font or drawable is painted into an in-memory
 * image that starts transparent, and its pixels are counted or compared. The image tests walk a
 * hand-kept list of resource names in step with the loaded set, so the list's order matters as
 * much as its contents.
 */
#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"
#include "KTLook.h"
#include "KTBinaryData.h"
#include "KTGlobal.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
    // Draws white text on a transparent canvas of fixed size, so two fonts given the same text can
    // be compared pixel by pixel and a pixel with any alpha belongs to a glyph.
    juce::Image renderText (const juce::Font& font, const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 400, 60, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        // The last argument turns off the ellipsis, so text that is too wide is cut off instead of
        // gaining dots.
        g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
        return image;
    }

    // Walks the area of a only, so both images should have the same size; those from renderText
    // do.
    int countDifferentPixels (const juce::Image& a, const juce::Image& b)
    {
        int different = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++different;

        return different;
    }

    // Counts faint antialiased edge pixels too, and is meaningful only for an image that was
    // cleared to transparent before drawing.
    int countInkedPixels (const juce::Image& image)
    {
        int inked = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++inked;

        return inked;
    }

    // Mixes capitals, lower case, digits, a slash, a minus and a sharp sign, so a difference
    // between faces has many glyph shapes to show up in.
    const juce::String sampleText ("Pitch 1/16T -24 C#3 RANGE");
}

TEST (ThemeColours, RolesThatShareAValueStaySeparateButEqual)
{
    EXPECT_EQ (KTColours::editorBackground.getARGB(), 0xff29303au);
    EXPECT_EQ (KTColours::greyText.getARGB(), 0xff545d67u);
    EXPECT_EQ (KTColours::savePresetButton.getARGB(), 0xff333c48u);

    // Each pair names two roles that must have the same value now. Changing one role alone fails
    // here, so a deliberate split means removing its pair as well.
    const std::pair<juce::Colour, juce::Colour> twins[] = {
        { KTColours::panelBackground, KTColours::headerSeparator },
        { KTColours::notes, KTColours::controlBackground },
        { KTColours::gradientLeft, KTColours::transportPlay },
        { KTColours::blueButtonsAndSliders, KTColours::activePresetButton },
        { KTColours::controlWhite, KTColours::whiteText },
        { KTColours::sliderInactive, KTColours::fastPresetsInactive },
    };

    for (const auto& [a, b] : twins)
    {
        EXPECT_EQ (a, b);
        // Testing a is enough, because the line before requires b to be equal to it.
        EXPECT_TRUE (a.isOpaque());
    }
}

TEST (ThemeLabels, TablesHaveTheirSizesAndEntries)
{
    // The size is asserted first because the entries below are read by index, so a table of the
    // wrong length ends the test here.
    ASSERT_EQ (KTLook::quantizationStrings.size(), 12);
    // The note length constants serve as indices into this table, so their order and the order of
    // the strings have to change together.
    EXPECT_EQ (KTLook::quantizationStrings[noteLength1_1], "1/1");
    EXPECT_EQ (KTLook::quantizationStrings[noteLength1_4T], "1/4T");
    // A plain number instead of a constant pins the position itself: the eighth entry must be 1/16
    // even if the constants are renumbered.
    EXPECT_EQ (KTLook::quantizationStrings[7], "1/16");
    EXPECT_EQ (KTLook::quantizationStrings[noteLength1_64], "1/64");

    ASSERT_EQ (KTLook::octaveButtons.size(), 5);
    // Joining the entries checks all five texts and their order in one comparison.
    EXPECT_EQ (KTLook::octaveButtons.joinIntoString (" "), "-24 -12 0 +12 +24");
    EXPECT_EQ (KTLook::octaveButtons[2], "0");
}

TEST (ThemeFonts, AreOneProcessWideInstanceWithEmbeddedFaces)
{
    auto& fonts = KTFonts::fonts();
    EXPECT_EQ (&fonts, &KTFonts::fonts());

    // A second caller gets copies of the very same typefaces, not freshly parsed ones.
    EXPECT_EQ (KTFonts::extrabold (20.0f, 0.1f).getTypefacePtr(), fonts.extraBold.getTypefacePtr());
    EXPECT_EQ (KTFonts::bold (20.0f, 0.1f).getTypefacePtr(), fonts.boldFont.getTypefacePtr());
    EXPECT_EQ (KTFonts::book (20.0f, 0.1f).getTypefacePtr(), fonts.bookFont.getTypefacePtr());

    // book is a second typeface object of the SemiBold face.
    EXPECT_NE (fonts.bookFont.getTypefacePtr(), fonts.semiBold.getTypefacePtr());
    // The name holds only the family: extraBold below is named Inter and has its weight in the
    // style. Equal names therefore don't prove equal weight; the pixel comparison in the rendering
    // test does that.
    EXPECT_EQ (fonts.bookFont.getTypefaceName(), fonts.semiBold.getTypefaceName());

    EXPECT_EQ (fonts.extraBold.getTypefaceName(), "Inter");
    EXPECT_EQ (fonts.extraBold.getTypefaceStyle(), "Extra Bold");
    EXPECT_EQ (fonts.boldFont.getTypefaceStyle(), "Bold");
    EXPECT_EQ (fonts.semiBold.getTypefaceStyle(), "Semi Bold");
}

TEST (ThemeFonts, AccessorsSetHeightAndKerningWithoutTouchingTheStoredFonts)
{
    // Read before the accessor is called, so that a change the accessor made to the shared font
    // would show in the comparison below.
    const auto storedHeight = KTFonts::fonts().extraBold.getHeight();
    const auto font = KTFonts::extrabold (23.0f, 0.1f);

    EXPECT_FLOAT_EQ (font.getHeight(), 23.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
    EXPECT_FLOAT_EQ (KTFonts::fonts().extraBold.getHeight(), storedHeight);
    EXPECT_FLOAT_EQ (KTFonts::fonts().extraBold.getExtraKerningFactor(), 0.0f);
    // juce::Font limits heights to at least 0.1, so asking for 0 yields 0.1 and not an empty font.
    EXPECT_FLOAT_EQ (KTFonts::bold (0.0f, 0.0f).getHeight(), 0.1f);
}

TEST (ThemeFonts, BookRendersExactlyLikeTheSemiBoldFace)
{
    // The reference is built straight from the embedded font data, without KTFonts, so a wrong
    // face behind book can't also slip into the reference.
    juce::Font semiBold (juce::Typeface::createSystemTypefaceFor (KTBinaryData::InterSemiBold_otf,
                                                                   (size_t) KTBinaryData::InterSemiBold_otfSize));

    // Covers a whole height with kerning and a fractional height without it.
    for (auto [height, kerning] : { std::pair { 18.0f, 0.1f }, std::pair { 31.5f, 0.0f } })
    {
        const auto book = renderText (KTFonts::book (height, kerning), sampleText);
        const auto reference = renderText (semiBold.withHeight (height).withExtraKerningFactor (kerning), sampleText);

        // Two blank images would also be equal, so a minimum of drawn pixels is required before
        // the comparison means anything.
        EXPECT_GT (countInkedPixels (book), 200);
        EXPECT_EQ (countDifferentPixels (book, reference), 0);

        // The comparison can tell faces apart.
        EXPECT_GT (countDifferentPixels (book, renderText (KTFonts::extrabold (height, kerning), sampleText)), 50);
    }
}

//==============================================================================
namespace
{
    // The artwork frame an image declares: an SVG's viewBox, a PNG's pixel size.
    juce::Rectangle<float> declaredFrame (const char* resourceName)
    {
        int size = 0;
        // The call fills in size, which both branches below need to read the data.
        const auto* data = KTBinaryData::getNamedResource (resourceName, size);

        // The resource name ends in the file's extension with an underscore in place of the dot,
        // and that ending decides how the frame is read.
        if (juce::String (resourceName).endsWith ("_png"))
        {
            const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            return image.getBounds().toFloat();
        }

        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        // Splits at every space or comma, so a viewBox of "0 0 812 196" gives four tokens and the
        // frame x 0, y 0, width 812, height 196. Exactly one separator may stand between numbers:
        // a comma followed by a space would add an empty token and shift the rest.
        const auto box = juce::StringArray::fromTokens (xml->getStringAttribute ("viewBox"), " ,", "");
        return { box[0].getFloatValue(), box[1].getFloatValue(), box[2].getFloatValue(), box[3].getFloatValue() };
    }

    // The resource behind each member, in declaration order.
    const char* const imageResources[] = {
        "dice_svg", "dicedown_svg", "infinityactive_svg", "infinityinactive_svg", "lockdiceactive_svg",
        "lockdiceinactive_svg", "ZotuneLogo3Ok_svg", "metronome_svg", "erase_svg", "erasedown_svg",
        "stepperdec_svg", "stepperdecdown_svg", "stepperinc_svg", "stepperhdec_svg", "stepperhdecdown_svg",
        "stepperhinc_svg", "stepperhincdown_svg", "save_svg", "savedown_svg", "settings_svg",
        "settingsdown_svg", "close_svg", "closedown_svg", "collapseactive_svg", "collapseinactive_svg",
        "checkactive_svg", "checkinactive_svg", "plus_svg", "minus_svg", "plusdown_svg",
        "minusdown_svg", "notes_svg", "scale_svg", "scaledown_svg", "scalehover_svg",
        "lockstepsactive_svg", "lockstepsinactive_svg", "locknotesactive_svg", "resetlock_svg", "resetlockdown_svg",
        "arrowleft_svg", "arrowright_svg", "arrowdown_svg", "arrowup_svg", "remove_svg",
        "removedown_svg", "listarrow_svg", "fastpresetsinactive_svg", "fastpresetsactive_svg", "pitchactive_svg",
        "pitchinactive_svg", "durationactive_svg", "durationinactive_svg", "velocityactive_svg", "velocityinactive_svg",
        "midiexport_svg", "midiexportdown_svg", "synthinactive_svg", "forwardarrow_svg", "forwardarrowdown_svg",
        "backwardsarrow_svg", "backwardsarrowdown_svg", "pingpongarrows_svg", "pingpongarrowsdown_svg", "denstiyOff_svg",
        "densityOn_svg", "stepcount_svg", "WhiteGlow_png", "greenGlow_png", "bulbButton_svg",
        "keyboardMode_Off_svg", "keyboardMode_On_svg", "presetexport_svg", "presetexportdown_svg", "removemapping_svg",
    };
    // Catches an image added on one side only, but not a changed order. Swapped names show up in
    // the frame comparison only if their frames differ.
    static_assert (std::size (imageResources) == KTImages::numImages);

    int countVisiblePixels (const juce::Drawable& drawable)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true, juce::SoftwareImageType());
        {
            // The inner scope ends the Graphics before the pixels are read, so drawing is finished
            // by then.
            juce::Graphics g (image);
            // Centred placement keeps the proportions: artwork of 812 by 196 becomes 48 wide and
            // about 11.6 high in this square.
            drawable.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        return countInkedPixels (image);
    }
}

TEST (ThemeImages, EveryMemberLoadsWithItsWholeArtworkFrameAndDrawsSomething)
{
    const auto all = KTImages::images().all();

    for (int i = 0; i < KTImages::numImages; ++i)
    {
        SCOPED_TRACE (imageResources[i]);
        const auto* drawable = all[(size_t) i];
        // A fatal check, because the lines below dereference the pointer.
        ASSERT_NE (drawable, nullptr);

        const auto bounds = drawable->getDrawableBounds();
        EXPECT_FALSE (bounds.isEmpty());

        // Controls fit a drawable by these bounds, so they must be the frame the artwork
        // was drawn in, not just its ink: that keeps margins and stroke weights alike.
        const auto frame = declaredFrame (imageResources[i]);
        EXPECT_NEAR (bounds.getX(), frame.getX(), 0.01f);
        EXPECT_NEAR (bounds.getY(), frame.getY(), 0.01f);
        EXPECT_NEAR (bounds.getWidth(), frame.getWidth(), 0.01f);
        EXPECT_NEAR (bounds.getHeight(), frame.getHeight(), 0.01f);

        // The limit is low, 10 of 2304 pixels, so that thin line icons and wide, flat artwork
        // still pass.
        EXPECT_GT (countVisiblePixels (*drawable), 10);
    }
}

TEST (ThemeImages, FixedProportionsAndKindsOfArtwork)
{
    auto& images = KTImages::images();

    EXPECT_EQ (images.logo->getDrawableBounds(), juce::Rectangle<float> (0, 0, 812, 196));
    EXPECT_EQ (images.bulbButton->getDrawableBounds(), juce::Rectangle<float> (0, 0, 200, 70));
    EXPECT_EQ (images.whiteGlow->getDrawableBounds(), juce::Rectangle<float> (0, 0, 315, 300));
    EXPECT_EQ (images.greenGlow->getDrawableBounds(), juce::Rectangle<float> (0, 0, 369, 369));

    // The drawable's class shows how it was loaded: a PNG becomes a DrawableImage, while an SVG
    // becomes a DrawableComposite.
    EXPECT_NE (dynamic_cast<juce::DrawableImage*> (images.whiteGlow.get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::DrawableImage*> (images.greenGlow.get()), nullptr);
    EXPECT_NE (dynamic_cast<juce::DrawableComposite*> (images.dice.get()), nullptr);

    for (auto* wide : { images.stepperDec.get(), images.stepperDecDown.get(), images.stepperInc.get() })
        EXPECT_GE (wide->getDrawableBounds().getAspectRatio(), 2.0f);
}

TEST (ThemeImages, AreOneProcessWideSetOfDrawables)
{
    auto& first = KTImages::images();
    const auto before = first.all();

    // What a second editor or plug-in instance asks for.
    auto& second = KTImages::images();
    EXPECT_EQ (&first, &second);
    // Compares the pointers one by one, so reloading any drawable on the second request would fail
    // even if it looked the same.
    EXPECT_EQ (second.all(), before);
}

TEST (ThemeImages, EveryEmbeddedImageIsOneOfTheMembers)
{
    // An image file added to the resources but never loaded is a mistake either way.
    std::set<juce::String> used (std::begin (imageResources), std::end (imageResources));
    // A set drops duplicates, so a name listed twice would make it smaller than numImages.
    EXPECT_EQ (used.size(), (size_t) KTImages::numImages);

    for (int i = 0; i < KTBinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (KTBinaryData::namedResourceList[i]);
        // Other embedded resources, such as the font files, are passed over.
        if (name.endsWith ("_svg") || name.endsWith ("_png"))
        {
            EXPECT_EQ (used.count (name), 1u) << name;
        }
    }
}

TEST (ThemeImages, IconsAreDrawnInThePaletteOfTheControlsBesideThem)
{
    auto& im = KTImages::images();

    // An icon in its off state matches the grey text beside it; on states use the
    // colour of the text they light up with.
    const std::pair<const juce::Drawable*, juce::Colour> cases[] = {
        { im.infinityInactive.get(), KTColours::greyText },
        { im.lockDiceInactive.get(), KTColours::greyText },
        { im.lockDiceActive.get(), KTColours::greenActive },
        { im.erase.get(), KTColours::greyText },
        { im.eraseDown.get(), KTColours::controlWhite },
        { im.pitchInactive.get(), KTColours::greyText },
        { im.durationInactive.get(), KTColours::controlInactive },
        { im.lockStepsInactive.get(), KTColours::controlInactive },
        { im.lockStepsActive.get(), KTColours::gradientLeft },
        { im.lockNotesActive.get(), KTColours::gradientRight },
        { im.scaleDown.get(), KTColours::gradientRight },
        { im.scaleHover.get(), KTColours::sliderInactive },
        { im.fastPresetsInactive.get(), KTColours::fastPresetsInactive },
        { im.stepCount.get(), KTColours::greyText },
        { im.removeMapping.get(), KTColours::controlWhite },
    };

    for (const auto& [drawable, colour] : cases)
    {
        juce::Image image (juce::Image::ARGB, 96, 96, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }

        // Where antialiased edges of two shapes overlap, blending may be off by one step.
        auto near = [colour = colour] (juce::Colour pixel)
        {
            // The channels are promoted to int, so the differences can be negative before abs. For
            // greyText, whose red is 0x54 or 84, red values from 82 to 86 pass.
            return std::abs (pixel.getRed() - colour.getRed()) <= 2
                && std::abs (pixel.getGreen() - colour.getGreen()) <= 2
                && std::abs (pixel.getBlue() - colour.getBlue()) <= 2;
        };

        int opaque = 0, offPalette = 0;

        // Only fully opaque pixels are judged. Translucent edge pixels are left out, since their
        // stored colour is rounded by the alpha.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.isOpaque())
                {
                    ++opaque;
                    offPalette += near (pixel) ? 0 : 1;
                }

        // Without this minimum, an icon that draws nothing opaque would pass with zero pixels off
        // the palette. The colour is added to the message to show which case failed.
        EXPECT_GT (opaque, 50) << colour.toString();
        EXPECT_EQ (offPalette, 0) << colour.toString();
    }
}
