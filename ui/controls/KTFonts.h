#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's typefaces, built once per process from the fonts compiled into the
    binary, so text looks the same whatever fonts the machine has.

    The stored fonts are never changed: the accessors hand out copies at the height and
    extra kerning factor the caller needs. Every editor of every plug-in instance in the
    process shares this one object.

    The embedded family is Inter (SIL Open Font License) at ExtraBold, Bold and
    SemiBold.
*/
class KTFonts
{
public:
    /** The one instance, created on first use. */
    static KTFonts& fonts();

    static juce::Font extrabold (float height, float kerning);
    static juce::Font bold (float height, float kerning);

    /** Draws in the SemiBold face: there is no lighter face. */
    static juce::Font book (float height, float kerning);

    // The members carry a Font suffix where the accessor of the same role already
    // owns the plain name.
    juce::Font extraBold;
    juce::Font boldFont;
    juce::Font semiBold;
    juce::Font bookFont;

private:
    KTFonts();

    JUCE_DECLARE_NON_COPYABLE (KTFonts)
};
