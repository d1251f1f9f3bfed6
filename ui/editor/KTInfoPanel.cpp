/*
 * Paints a title above a box of centred text rows, all placed as percentages of the panel's
 * current size, so a resize has only the button's bounds to update. paint() walks the creditLines
 * table for the rows, while the transparent button lies over the result and takes the clicks.
 */
#include "KTInfoPanel.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"
#include "KTGlobal.h"

namespace
{
    // The offset counts from the top of the credits box, not of the panel, though it is scaled by
    // the panel's full height: in a panel 1000 high the box starts at 156, so an offset of 11 puts
    // the row at 266.
    struct CreditLine
    {
        const char* text;
        float offset, rowHeight, fontHeight;     // percent of the panel's height
        bool highlighted;
    };

    // The role labels and the thanks line, with the names under each role. The names
    // are the team's own choice of wording: roles, not people, so the panel never
    // goes out of date.
    const CreditLine creditLines[] = {
        { "Developers",                           6.0f,  4.0f, 3.0f, false },
        { "The Kobaltone audio engineering team", 11.0f, 5.5f, 3.5f, true },
        { "UI + Visual Design",                   26.0f, 5.5f, 3.0f, false },
        { "The Kobaltone design studio",          32.0f, 5.5f, 3.5f, true },
        { "Administrative Assistant",             47.5f, 4.0f, 3.0f, false },
        { "The Kobaltone office",                 52.5f, 5.5f, 3.5f, true },
        { "Special thanks to all Beta testers!",  63.0f, 5.5f, 3.5f, true },
    };
}

KTInfoPanel::KTInfoPanel()
{
    addAndMakeVisible (transparentButton);
}

KTInfoPanel::~KTInfoPanel() = default;

void KTInfoPanel::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    const auto corner = KTDrawing::percent (W, 1.0f);

    KTDrawing::fillRounded (g, getLocalBounds().toFloat(), corner, KTColours::editorBackground);

    // The title band ends at 15.6 percent, the same figure as boxTop below, so the two must change
    // together. The clamps keep the band's height from going negative.
    const auto titleTop = KTDrawing::pixels (H, 1.0f);
    const auto titleBottom = juce::jmin (H, KTDrawing::pixels (H, 15.6f));
    const auto title = juce::String (KTGlobal::productName) + " Version " + KTGlobal::versionString;
    KTDrawing::drawPlain (g, title, { 0, titleTop, W, juce::jmax (0, titleBottom - titleTop) },
                          KTFonts::book (KTDrawing::percent (H, 4.0f), 0.0f), KTColours::whiteText,
                          juce::Justification::centred);

    const auto margin = KTDrawing::pixels (W, 1.6f);
    const auto boxTop = KTDrawing::pixels (H, 15.6f);
    const auto box = KTDrawing::area (margin, boxTop, W - 2 * margin, H - boxTop - margin);
    KTDrawing::fillRounded (g, box.toFloat(), corner, KTColours::controlBackground);

    for (const auto& line : creditLines)
    {
        const auto row = juce::Rectangle<int> (box.getX(), box.getY() + KTDrawing::pixels (H, line.offset),
                                               box.getWidth(), KTDrawing::pixels (H, line.rowHeight))
                             .getIntersection (box);

        // Rows are cut to the box, so in a very flat panel a row below its bottom edge comes out
        // empty.
        if (! row.isEmpty())
            KTDrawing::drawPlain (g, line.text, row, KTFonts::book (KTDrawing::percent (H, line.fontHeight), 0.0f),
                                  line.highlighted ? KTColours::whiteText : KTColours::greyText,
                                  juce::Justification::centred);
    }
}

void KTInfoPanel::resized()
{
    transparentButton.setBounds (getLocalBounds());
}
