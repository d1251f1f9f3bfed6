// Paints every KTImages drawable at two sizes on the editor's background, plus a few
// of them the way the controls use them, into a PNG for a person to look at, and every
// registered section (controls, panels) into a PNG of its own in the same folder:
//     zotune_contact_sheet [output.png]
#include "ContactSheet.h"
#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace
{
    // Labels for drawCell, looked up by the same index as KTImages::images().all(), so the order
    // here must follow the order of that list.
    const char* const names[] = { "dice", "diceDown", "infinityActive", "infinityInactive", "lockDiceActive", "lockDiceInactive", "logo", "metronome", "erase", "eraseDown", "stepperDec", "stepperDecDown", "stepperInc", "stepperHDec", "stepperHDecDown", "stepperHInc", "stepperHIncDown", "save", "saveDown", "settings", "settingsDown", "close", "closeDown", "collapseActive", "collapseInactive", "checkActive", "checkInactive", "plus", "minus", "plusDown", "minusDown", "notes", "scale", "scaleDown", "scaleHover", "lockStepsActive", "lockStepsInactive", "lockNotesActive", "resetLock", "resetLockDown", "arrowLeft", "arrowRight", "arrowDown", "arrowUp", "remove", "removeDown", "listArrow", "fastPresetsInactive", "fastPresetsActive", "pitchActive", "pitchInactive", "durationActive", "durationInactive", "velocityActive", "velocityInactive", "midiExport", "midiExportDown", "synthInactive", "forwardArrow", "forwardArrowDown", "backwardsArrow", "backwardsArrowDown", "pingPongArrows", "pingPongArrowsDown", "densityOff", "densityOn", "stepCount", "whiteGlow", "greenGlow", "bulbButton", "keyboardModeOff", "keyboardModeOn", "presetExport", "presetExportDown", "removeMapping",  };
    // Only the count is checked at compile time. Two names swapped would still build and put wrong
    // labels under the icons.
    static_assert (std::size (names) == KTImages::numImages);

    // With the 75 names above, the grid is 6 x 210 = 1260 pixels wide and 13 rows x 92 = 1196
    // high, the last row holding 3 cells. The context strip adds 190 below it.
    constexpr int columns = 6;
    constexpr int cellWidth = 210;
    constexpr int cellHeight = 92;
    constexpr int smallSize = 22;
    constexpr int largeSize = 56;
    constexpr int contextHeight = 190;

    // Scales the artwork up or down to fit the area, keeping its proportions and centring it, so
    // an area of another shape leaves empty bands and does not stretch the icon.
    void drawFitted (juce::Graphics& g, const juce::Drawable& d, juce::Rectangle<float> area, float opacity = 1.0f)
    {
        d.drawWithin (g, area, juce::RectanglePlacement::centred, opacity);
    }

    // The faint outline shows the area an icon was given, which makes its fit and centring
    // visible.
    void drawBox (juce::Graphics& g, juce::Rectangle<float> box)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRect (box, 1.0f);
    }

    // Draws one drawable in a small and a large box with its index and name below. The index must
    // lie in 0 to numImages - 1, as it is used unchecked in both lists.
    void drawCell (juce::Graphics& g, int index, juce::Rectangle<int> cell)
    {
        const auto& drawable = *KTImages::images().all()[(size_t) index];
        const auto bounds = drawable.getDrawableBounds();
        // More than 2.5 times as wide as high counts as wide: 100 x 30 does (100 > 75), 70 x 30
        // does not (70 < 75).
        const auto wide = bounds.getWidth() > bounds.getHeight() * 2.5f;

        // Wide artwork (logo, bulb) gets wide boxes, as the controls give it.
        const auto small = juce::Rectangle<float> (8.0f, 8.0f, wide ? smallSize * 3.0f : (float) smallSize, (float) smallSize)
                               + cell.getPosition().toFloat();
        // Square artwork has its large box to the right of the small one, at x 52. A wide small
        // box is 66 pixels across and would run into that, so the wide large box goes underneath,
        // at y 36, and is 190.4 x 44.8.
        const auto large = juce::Rectangle<float> (wide ? 8.0f : 52.0f, wide ? 36.0f : 8.0f,
                                                   wide ? largeSize * 3.4f : (float) largeSize, (float) largeSize * (wide ? 0.8f : 1.0f))
                               + cell.getPosition().toFloat();
        drawBox (g, small);
        drawBox (g, large);
        drawFitted (g, drawable, small);
        drawFitted (g, drawable, large);

        g.setColour (KTColours::sliderInactive);
        g.setFont (KTFonts::book (11.0f, 0.0f));
        // The label takes the bottom 18 pixels of the cell, starting at y 74, and is cut with an
        // ellipsis if the name is too long.
        g.drawText (juce::String (index) + " " + names[index], cell.withTrimmedTop (cellHeight - 18).withTrimmedLeft (8),
                    juce::Justification::centredLeft, true);
    }

    void drawModeButton (juce::Graphics& g, juce::Rectangle<float> b, const juce::Drawable& icon, bool on)
    {
        g.setColour (on ? KTColours::blueButtonsAndSliders : KTColours::editorBackground);
        g.fillRoundedRectangle (b, b.getHeight() * 0.2f);
        // The margin is cut to whole pixels: a 62 x 40 button gives 13.2, so 13, and leaves 36 x
        // 14 for the icon.
        const auto e = (float) (int) (b.getHeight() * 0.33f);
        const auto inset = b.reduced (e);
        drawFitted (g, icon, inset);
        // The glow is painted over the icon and may spill past the button. For 62 x 40 its area is
        // 76 x 54, 7 pixels beyond each edge, which still fits the gaps of 8 and 10 that
        // drawContext leaves between buttons.
        if (on)
            drawFitted (g, *KTImages::images().whiteGlow, inset.expanded (b.getHeight() * 0.5f), 0.9f);
    }

    // A radius of half the height makes the ends full semicircles, provided the box is at least as
    // wide as it is high.
    void drawPill (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
    {
        g.setColour (c);
        g.fillRoundedRectangle (b, b.getHeight() * 0.5f);
    }

    // A few controls as their look-and-feel classes draw them, to judge the icons in place.
    void drawContext (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& im = KTImages::images();
        g.setColour (KTColours::panelBackground);
        g.fillRect (area);
        const auto x0 = (float) area.getX() + 16.0f;
        const auto y0 = (float) area.getY() + 16.0f;

        // Each pair is the active icon, then the inactive one. The loop below relies on that order
        // when it picks index 0 or 1.
        const juce::Drawable* modes[][2] = { { im.pitchActive.get(), im.pitchInactive.get() },
                                             { im.durationActive.get(), im.durationInactive.get() },
                                             { im.velocityActive.get(), im.velocityInactive.get() },
                                             { im.densityOn.get(), im.densityOff.get() } };
        for (int i = 0; i < 4; ++i)
        {
            // In the upper row only the first button is on, with its active icon. The lower row is
            // all off, so the pitch button can be compared in both states.
            drawModeButton (g, { x0 + (float) i * 70.0f, y0, 62.0f, 40.0f }, *modes[i][i == 0 ? 0 : 1], i == 0);
            drawModeButton (g, { x0 + (float) i * 70.0f, y0 + 50.0f, 62.0f, 40.0f }, *modes[i][1], false);
        }

        // "ALL" toggle on, and a switch with its dot on the left.
        const juce::Rectangle<float> all (x0 + 300.0f, y0, 70.0f, 40.0f);
        drawFitted (g, *im.greenGlow, all);
        g.setColour (KTColours::greenActive);
        g.setFont (KTFonts::extrabold (40.0f * 0.27f, 0.1f));
        g.drawFittedText ("ALL", all.toNearestInt(), juce::Justification::centred, 1);

        const juce::Rectangle<float> sw (x0 + 300.0f, y0 + 50.0f, 70.0f, 34.0f);
        drawPill (g, sw, KTColours::controlBackground);
        const auto k = sw.getWidth() * 0.3f;
        const juce::Rectangle<float> dotArea (sw.getX(), sw.getCentreY(), k, sw.getHeight() * 0.5f);
        // Glow and dot are both centred on dotArea, so they stay concentric if the switch is
        // resized. Here the glow's area is 27.8 x 23.8 and the dot 2.8 across.
        drawFitted (g, *im.greenGlow, dotArea.expanded (sw.getHeight() * 0.1f));
        g.setColour (KTColours::gradientRight);
        const auto dot = sw.getWidth() * 0.04f;
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (dotArea.getCentre()));

        // Lock-mode buttons.
        auto lockButton = [&] (juce::Rectangle<float> b, const juce::Drawable& icon, const juce::String& text, juce::Colour c)
        {
            drawPill (g, b, KTColours::controlBackground);
            const auto W = b.getWidth(), H = b.getHeight();
            // All measures are fractions of the button, so the layout scales with it. At 110 x 34
            // the icon's area starts 17.3 from the left and 8.5 from the top and is 27 x 17.
            drawFitted (g, icon, { b.getX() + 0.25f * H + 0.08f * W, b.getY() + 0.25f * H, 0.4f * W - 0.5f * H, 0.5f * H });
            g.setColour (c);
            g.setFont (KTFonts::extrabold (0.45f * H, 0.1f));
            // Moving the whole box left by 0.15 W makes the right-aligned text end that far before
            // the button's edge, 16.5 pixels at a width of 110.
            g.drawText (text, b.translated (-0.15f * W, 0.0f), juce::Justification::centredRight, false);
        };
        lockButton ({ x0 + 390.0f, y0, 110.0f, 34.0f }, *im.lockNotesActive, "Notes", KTColours::greenActive);
        lockButton ({ x0 + 390.0f, y0 + 44.0f, 110.0f, 34.0f }, *im.lockStepsActive, "Steps", KTColours::gradientLeft);
        lockButton ({ x0 + 510.0f, y0, 110.0f, 34.0f }, *im.lockStepsInactive, "Notes", KTColours::controlInactive);

        // Scale combo with its arrow, closed.
        const juce::Rectangle<float> combo (x0 + 510.0f, y0 + 44.0f, 150.0f, 30.0f);
        drawPill (g, combo, KTColours::controlBackground);
        const auto s = combo.getHeight();
        // The arrow sits in a square at the right end, as wide as the combo is high. Taking 0.37
        // of the side off each edge leaves 7.8 of the 30 pixels.
        drawFitted (g, *im.stepperDecDown, juce::Rectangle<float> (combo.getRight() - s, combo.getY(), s, s).reduced (0.37f * s));
        g.setColour (KTColours::whiteText);
        g.setFont (KTFonts::extrabold (0.4f * s, 0.1f));
        g.drawText ("Major", combo.withTrimmedLeft (0.5f * s), juce::Justification::centredLeft, false);

        // Bevel buttons of the control panel with their icons.
        const juce::Drawable* bevels[] = { im.dice.get(), im.erase.get(), im.scale.get(), im.resetLock.get(), im.infinityActive.get() };
        for (int i = 0; i < 5; ++i)
        {
            const juce::Rectangle<float> b (x0 + 680.0f + (float) i * 56.0f, y0, 46.0f, 46.0f);
            g.setColour (KTColours::editorBackground);
            g.fillEllipse (b);
            // 46 less 12 on each side leaves 22 pixels, the same as smallSize in the grid.
            drawFitted (g, *bevels[i], b.reduced (12.0f));
        }

        // Header strip: metronome, logo, keyboard mode and the header buttons.
        const juce::Rectangle<float> header (x0, y0 + 100.0f, 1000.0f, 50.0f);
        g.setColour (KTColours::editorBackground);
        g.fillRect (header);
        drawFitted (g, *im.logo, { header.getX() + 10.0f, header.getY() + 10.0f, 130.0f, 30.0f });
        drawFitted (g, *im.keyboardModeOn, { header.getX() + 200.0f, header.getY() + 12.0f, 30.0f, 26.0f });
        drawFitted (g, *im.metronome, { header.getX() + 250.0f, header.getY() + 14.0f, 22.0f, 22.0f });
        const juce::Drawable* headerIcons[] = { im.save.get(), im.settings.get(), im.collapseInactive.get(), im.synthInactive.get(), im.midiExport.get() };
        for (int i = 0; i < 5; ++i)
            drawFitted (g, *headerIcons[i], { header.getX() + 700.0f + (float) i * 50.0f, header.getY() + 13.0f, 24.0f, 24.0f });

        // Bulb behind a riff button.
        const juce::Rectangle<float> bulbArea (header.getX() + 320.0f, header.getY() - 10.0f, 140.0f, 140.0f);
        drawFitted (g, *im.bulbButton, bulbArea);
        // Painted after the bulb and around the same centre, so the disc lies on top of the
        // artwork.
        g.setColour (KTColours::gradientLeft);
        g.fillEllipse (juce::Rectangle<float> (30.0f, 30.0f).withCentre (bulbArea.getCentre()));

        // Preset row on a popup background, with its wedge, export and remove buttons.
        const juce::Rectangle<float> row (header.getX() + 500.0f, header.getY() + 5.0f, 180.0f, 40.0f);
        g.setColour (KTColours::popupBackground);
        g.fillRect (row);
        const auto h = row.getHeight(), w = row.getWidth();
        juce::Rectangle<float> wedgeBox (row.getX() + 0.19f * w, row.getY() + 0.35f * h, 0.5f * h, 0.3f * h);
        const auto wb = im.listArrow->getDrawableBounds();
        // The wedge is never enlarged: its natural bounds, centred on the box, are cut to the box.
        // Artwork of 8 x 6 is drawn at that size in the 20 x 12 box, while 40 x 6 gets an area of
        // 20 x 6 and shrinks to half.
        drawFitted (g, *im.listArrow, wb.withCentre (wedgeBox.getCentre()).getIntersection (wedgeBox));
        const auto side = 0.5f * h;
        const juce::Rectangle<float> removeBox (row.getRight() - 0.03f * w - side, row.getY() + 0.25f * h, side, side);
        drawFitted (g, *im.remove, removeBox);
        // The export icon is the remove box moved left by its own side plus a gap of 0.02 w, here
        // 20 + 3.6 pixels.
        drawFitted (g, *im.presetExport, removeBox.translated (-(0.02f * w + side), 0.0f));
    }
}

// Only stores the painter. Static sections are constructed before main has started JUCE, so
// nothing may be painted here.
ContactSheetSection::ContactSheetSection (const char* name, Painter painter)
{
    all().push_back ({ name, std::move (painter) });
}

std::vector<ContactSheetSection::Entry>& ContactSheetSection::all()
{
    // A static inside the function is created on first use, so sections defined in other source
    // files can register whatever order their statics are initialised in.
    static std::vector<Entry> sections;
    return sections;
}

static bool writePng (const juce::Image& image, const juce::File& out)
{
    // FileOutputStream appends to an existing file, so an earlier picture has to go first or the
    // new data would land behind it.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

int main (int argc, char** argv)
{
    // Must outlive all painting, as the sections use components and the message loop. The variable
    // does not hide the namespace: a name before :: is never looked up as a variable.
    juce::ScopedJuceInitialiser_GUI juce;

    // Rounds up, so a partly filled last row still gets its height.
    const auto rows = (KTImages::numImages + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cellWidth, rows * cellHeight + contextHeight, true);

    {
        // The block ends the Graphics before writePng reads the sheet.
        juce::Graphics g (sheet);
        g.fillAll (KTColours::editorBackground);

        for (int i = 0; i < KTImages::numImages; ++i)
            drawCell (g, i, { (i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight });

        drawContext (g, { 0, rows * cellHeight, sheet.getWidth(), contextHeight });
    }

    // An absolute argument is taken as it is, a relative one from the working directory.
    const juce::File out (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                   : juce::File::getCurrentWorkingDirectory().getChildFile ("contact-sheet.png"));
    auto ok = writePng (sheet, out);

    auto sections = ContactSheetSection::all();
    // Registration order across source files is not fixed, so sorting makes the run repeatable.
    // Names must be unique, or the later section replaces the earlier one's file.
    std::sort (sections.begin(), sections.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });

    // The write stands before "&& ok", so one failure does not stop the remaining sections but
    // still makes the exit code 1.
    for (const auto& section : sections)
        ok = writePng (section.paint(), out.getSiblingFile ("contact-" + section.name + ".png")) && ok;

    return ok ? 0 : 1;
}
