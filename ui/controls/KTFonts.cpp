/*
 * Builds the embedded typefaces once and hands out sized copies of them. An accessor reaches the
 * shared instance through fonts(), which constructs it on the first call, and passes the stored
 * font to resized().
 */
#include "KTFonts.h"

#include "KTBinaryData.h"

namespace
{
    juce::Font makeFont (const char* data, int size)
    {
        // The font is left at its default height, which is why the accessors set height and
        // kerning before handing it out.
        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
    }

    juce::Font resized (const juce::Font& font, float height, float kerning)
    {
        return font.withHeight (height).withExtraKerningFactor (kerning);
    }
}

KTFonts::KTFonts()
    : extraBold (makeFont (KTBinaryData::InterExtraBold_otf, KTBinaryData::InterExtraBold_otfSize)),
      boldFont (makeFont (KTBinaryData::InterBold_otf, KTBinaryData::InterBold_otfSize)),
      semiBold (makeFont (KTBinaryData::InterSemiBold_otf, KTBinaryData::InterSemiBold_otfSize)),
      // No lighter face is embedded: book is a second typeface of the SemiBold data.
      bookFont (makeFont (KTBinaryData::InterSemiBold_otf, KTBinaryData::InterSemiBold_otfSize))
{
}

KTFonts& KTFonts::fonts()
{
    // C++ initialises a local static once even when several threads arrive together, so the
    // typefaces are not built twice.
    static KTFonts instance;
    return instance;
}

juce::Font KTFonts::extrabold (float height, float kerning)
{
    return resized (fonts().extraBold, height, kerning);
}

juce::Font KTFonts::bold (float height, float kerning)
{
    return resized (fonts().boldFont, height, kerning);
}

juce::Font KTFonts::book (float height, float kerning)
{
    return resized (fonts().bookFont, height, kerning);
}
