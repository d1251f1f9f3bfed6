#include "KTColours.h"
#include "KTFonts.h"
#include "KTLook.h"
#include "KTBinaryData.h"
#include "KTGlobal.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace
{
    juce::Image renderText (const juce::Font& font, const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 400, 60, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
        return image;
    }

    int countDifferentPixels (const juce::Image& a, const juce::Image& b)
    {
        int different = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++different;

        return different;
    }

    int countInkedPixels (const juce::Image& image)
    {
        int inked = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++inked;

        return inked;
    }

    const juce::String sampleText ("Pitch 1/16T -24 C#3 RANGE");
}

TEST (ThemeColours, RolesThatShareAValueStaySeparateButEqual)
{
    EXPECT_EQ (KTColours::editorBackground.getARGB(), 0xff29303au);
    EXPECT_EQ (KTColours::greyText.getARGB(), 0xff545d67u);
    EXPECT_EQ (KTColours::savePresetButton.getARGB(), 0xff333c48u);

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
        EXPECT_TRUE (a.isOpaque());
    }
}

TEST (ThemeLabels, TablesHaveTheirSizesAndEntries)
{
    ASSERT_EQ (KTLook::quantizationStrings.size(), 12);
    EXPECT_EQ (KTLook::quantizationStrings[noteLength1_1], "1/1");
    EXPECT_EQ (KTLook::quantizationStrings[noteLength1_4T], "1/4T");
    EXPECT_EQ (KTLook::quantizationStrings[7], "1/16");
    EXPECT_EQ (KTLook::quantizationStrings[noteLength1_64], "1/64");

    ASSERT_EQ (KTLook::octaveButtons.size(), 5);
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
    EXPECT_EQ (fonts.bookFont.getTypefaceName(), fonts.semiBold.getTypefaceName());

    EXPECT_EQ (fonts.extraBold.getTypefaceName(), "Inter");
    EXPECT_EQ (fonts.extraBold.getTypefaceStyle(), "Extra Bold");
    EXPECT_EQ (fonts.boldFont.getTypefaceStyle(), "Bold");
    EXPECT_EQ (fonts.semiBold.getTypefaceStyle(), "Semi Bold");
}

TEST (ThemeFonts, AccessorsSetHeightAndKerningWithoutTouchingTheStoredFonts)
{
    const auto storedHeight = KTFonts::fonts().extraBold.getHeight();
    const auto font = KTFonts::extrabold (23.0f, 0.1f);

    EXPECT_FLOAT_EQ (font.getHeight(), 23.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
    EXPECT_FLOAT_EQ (KTFonts::fonts().extraBold.getHeight(), storedHeight);
    EXPECT_FLOAT_EQ (KTFonts::fonts().extraBold.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (KTFonts::bold (0.0f, 0.0f).getHeight(), 0.1f);
}

TEST (ThemeFonts, BookRendersExactlyLikeTheSemiBoldFace)
{
    juce::Font semiBold (juce::Typeface::createSystemTypefaceFor (KTBinaryData::InterSemiBold_otf,
                                                                   (size_t) KTBinaryData::InterSemiBold_otfSize));

    for (auto [height, kerning] : { std::pair { 18.0f, 0.1f }, std::pair { 31.5f, 0.0f } })
    {
        const auto book = renderText (KTFonts::book (height, kerning), sampleText);
        const auto reference = renderText (semiBold.withHeight (height).withExtraKerningFactor (kerning), sampleText);

        EXPECT_GT (countInkedPixels (book), 200);
        EXPECT_EQ (countDifferentPixels (book, reference), 0);

        // The comparison can tell faces apart.
        EXPECT_GT (countDifferentPixels (book, renderText (KTFonts::extrabold (height, kerning), sampleText)), 50);
    }
}
