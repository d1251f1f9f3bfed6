// The look-and-feel family as the framework uses it: real controls painted into images
// and probed where a class decides by name, text or state; the combo metrics through the
// calls a combo box and its popup make.
#include "UiTestHelpers.h"

#include "KTColours.h"
#include "KTComboLAF.h"
#include "KTDefaultLAF.h"
#include "KTFastPresetComboLAF.h"
#include "KTFonts.h"
#include "KTHeaderButtonLAF.h"
#include "KTLockButtonLAF.h"
#include "KTMidiDevicesTabsLAF.h"
#include "KTMidiMappingComboLAF.h"
#include "KTModeButtonLAF.h"
#include "KTPitchScrollBarLAF.h"
#include "KTQuantizeComboLAF.h"
#include "KTRangeSliderLAF.h"
#include "KTRootNotesToggleLAF.h"
#include "KTScaleComboLAF.h"
#include "KTSliderLAF.h"
#include "KTTempoSliderLAF.h"
#include "KTTransportToggleLAF.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    const juce::Colour backdrop { 0xff102030 };   // a colour no look draws with

    // The image takes the control's size, so the control must have its bounds before this call. A
    // software image keeps the pixels in plain memory, where getPixelAt can read them back. The
    // opaque fill comes first, so whatever the look leaves unpainted reads as backdrop and
    // translucent paint has a known colour to blend with.
    juce::Image paintOnBackdrop (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (backdrop);
        // Paints the children too, so a combo box's label and its text end up in the image along
        // with the box itself.
        c.paintEntireComponent (g, false);
        return image;
    }

    // Compares red, green and blue channel by channel and leaves alpha out. The tolerance absorbs
    // the rounding of blending: with 2, a red of 100 matches 98 to 102. The channels are widened
    // to int before the subtraction, so a negative difference does not wrap.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
    {
        int n = 0;
        // Clipping to the image keeps pixels outside it from being tested as transparent black. An
        // area wholly outside becomes empty and counts 0, so a test that expects 0 needs an area
        // that really lies within the image.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }

    // The tolerance of 1 leaves out the blended pixels at the edges of glyphs and shapes, so the
    // count covers little more than fully covered pixels. That is why callers ask for "more than
    // 10" or "more than 20" and not for an exact number.
    int countExactly (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        return countPixels (image, area, [colour] (juce::Colour c) { return near (c, colour, 1); });
    }

    // The complement of countExactly: over one area the two counts add up to the number of pixels
    // in it. A result of 0 proves the area is one flat colour, which is how the tests show that no
    // icon, text or bar was drawn there.
    int countOtherThan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        return countPixels (image, area, [colour] (juce::Colour c) { return ! near (c, colour, 1); });
    }

    // Compares exactly, alpha included, with no tolerance, so 0 means pixel for pixel the same.
    // The loops follow the size of the first image; callers pass two images of equal size, since
    // extra pixels in the second would go unnoticed.
    int countDifferent (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    /** A press on a combo box: the box hears its label's clicks as a mouse listener, which
        only the framework's dispatch calls, so the press goes to the box itself. */
    void pressAsTheFrameworkDelivers (juce::ComboBox& box, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        // The box is given both as the event's component and as its originator, so the press
        // counts as one on the box and not on its label. Press position and time equal the event's
        // own, with one click and no drag, which makes it a plain single left click.
        box.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &box, &box, now, p, now, 1, false));
    }

    /** Sets a look on a control for the scope of a test and removes it before the look goes. */
    template <typename Control>
    struct Styled
    {
        template <typename... Args>
        Styled (juce::LookAndFeel& look, int w, int h, Args&&... args) : control (std::forward<Args> (args)...)
        {
            // The look is set before the bounds, so the layout caused by the resize is already
            // done by the look under test. A combo box, for one, has its label placed at that
            // moment.
            control.setLookAndFeel (&look);
            control.setBounds (0, 0, w, h);
            control.setVisible (true);
        }

        // The destructor body runs before the control member is destroyed, so the control lets go
        // of the look while both still exist. This holds as long as the look is declared before
        // the Styled object, since locals are destroyed in reverse order.
        ~Styled() { control.setLookAndFeel (nullptr); }

        Control control;
    };
}

//==============================================================================
TEST (HeaderButtonLook, FloatButtonGetsATranslucentBarelyRoundedPlate)
{
    struct Case { const char* name; bool on; juce::Colour plate; bool cornerFilled; };
    // 0x33 is 51 of 255, a fifth of full opacity. The expected colour is worked out with the same
    // blend over the backdrop that painting performs, so it follows along if the backdrop is
    // changed.
    const auto translucent = backdrop.overlaidWith (KTColours::editorBackground.withAlpha ((juce::uint8) 0x33));
    const Case cases[] = {
        { "", false, KTColours::controlBackground, false },
        { "copy", false, KTColours::controlBackground, false },
        { "floatButton", false, translucent, true },
        { "", true, KTColours::blueButtonsAndSliders, false },
        { "floatButton", true, KTColours::blueButtonsAndSliders, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.on ? " on" : " off"));
        KTHeaderButtonLAF look;
        Styled<juce::TextButton> button (look, 100, 40);
        // Just the component name is set, not the button text. The plate is chosen by that name,
        // and with no text there are no glyphs to fall on the probed pixels.
        button.control.setName (c.name);
        button.control.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintOnBackdrop (button.control);

        // The plate leaves a strip of 10% of the height above and below it.
        EXPECT_TRUE (near (image.getPixelAt (50, 1), backdrop));
        // With a height of 40 the strip is 4 pixels, so the plate covers rows 4 to 35. Rows 1 and
        // 38 lie well inside the strips, clear of the blended edge.
        EXPECT_TRUE (near (image.getPixelAt (50, 38), backdrop));
        EXPECT_TRUE (near (image.getPixelAt (10, 20), c.plate));
        // Just inside the plate's top left corner: filled only with the small radius.
        EXPECT_EQ (near (image.getPixelAt (1, 5), c.plate), c.cornerFilled);
    }
}

// The name has to match exactly, case included: "Synth" gets no plate although "synth" does.
// "floatButton" is in the table because it changes a text button's plate but must do nothing for a
// drawable button.
TEST (HeaderButtonLook, OnlySynthAndMidiInModeDrawableButtonsGetARoundPlate)
{
    struct Case { const char* name; bool plate; };
    const Case cases[] = { { "synth", true }, { "midiInMode", true }, { "Synth", false }, { "floatButton", false }, { "", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KTHeaderButtonLAF look;
        // No images are given to the button, so whatever differs from the backdrop can only have
        // been painted as its background.
        Styled<juce::DrawableButton> button (look, 60, 30, c.name, juce::DrawableButton::ImageFitted);
        const auto image = paintOnBackdrop (button.control);

        EXPECT_EQ (near (image.getPixelAt (30, 15), KTColours::editorBackground), c.plate);
        // Compares two truths and so checks both directions: a button without a plate must leave
        // the whole image untouched, and one with a plate must not.
        EXPECT_EQ (countOtherThan (image, image.getBounds(), backdrop) == 0, ! c.plate);
    }
}

//==============================================================================
TEST (LockButtonLook, IconAndTextColourFollowTheTextAndState)
{
    // text1 is the expected colour of the text. It is read just for rows with an icon, so the rows
    // without one leave it as an empty colour.
    struct Case { const char* text; bool on; bool hasIcon; juce::Colour text1; };
    const Case cases[] = {
        { "Notes", true, true, KTColours::greenActive },
        { "Notes", false, true, KTColours::controlInactive },
        { "Steps", true, true, KTColours::gradientLeft },
        { "Steps", false, true, KTColours::controlInactive },
        { "Lock", true, false, {} },
        { "notes", false, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.on ? " on" : " off"));
        KTLockButtonLAF look;
        Styled<juce::TextButton> button (look, 200, 40, c.text);
        button.control.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintOnBackdrop (button.control);

        // Inside the pill, away from its rounded ends: the icon sits left, the text ends at 85%.
        const juce::Rectangle<int> iconArea (20, 8, 70, 24), textArea (95, 4, 80, 32);
        EXPECT_EQ (countOtherThan (image, iconArea, KTColours::controlBackground) > 0, c.hasIcon);

        // For a text the look does not know, neither icon nor text may appear, so the text area
        // has to be plain pill. The remaining checks need drawn text and are skipped for these
        // rows.
        if (! c.hasIcon)
        {
            EXPECT_EQ (countOtherThan (image, textArea, KTColours::controlBackground), 0);
            continue;
        }

        EXPECT_GT (countExactly (image, textArea, c.text1), 10);
        // 85% of 200 is 170, so the strip starts at 171, one pixel further on, to stay clear of a
        // blended glyph edge. It ends at 180, before the rounded end of the pill.
        EXPECT_EQ (countOtherThan (image, { 171, 4, 10, 32 }, KTColours::controlBackground), 0) << "text ends at 85% of the width";
    }
}

TEST (LockButtonLook, NotesOnShowsItsOwnKeyWhileBothOffShowTheSameGreyKey)
{
    KTLockButtonLAF look;
    // Cuts out the icon area alone, the same one as in the test above. Without the cut, the
    // different words "Notes" and "Steps" would count as differences and hide whether the icons
    // agree.
    auto iconOf = [&look] (const char* text, bool on)
    {
        Styled<juce::TextButton> button (look, 200, 40, text);
        button.control.setToggleState (on, juce::dontSendNotification);
        return paintOnBackdrop (button.control).getClippedImage ({ 20, 8, 70, 24 });
    };

    EXPECT_EQ (countDifferent (iconOf ("Notes", false), iconOf ("Steps", false)), 0);
    // These two checks back up the one above: if the look drew one icon for everything, the zero
    // there would still hold, but the counts here would be 0 as well and fail.
    EXPECT_GT (countDifferent (iconOf ("Notes", true), iconOf ("Steps", true)), 0);
    EXPECT_GT (countDifferent (iconOf ("Notes", true), iconOf ("Notes", false)), 0);
}

//==============================================================================
TEST (ModeButtonLook, OnlyTheFourModeTextsGetAnIconAndTheGlow)
{
    struct Case { const char* text; bool on; bool hasIcon; };
    const Case cases[] = {
        { "Pitch", false, true }, { "Pitch", true, true }, { "Duration", true, true }, { "Velocity", false, true },
        { "Density", true, true }, { "Mode", true, false }, { "pitch", false, false }, { "", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.on ? " on" : " off"));
        KTModeButtonLAF look;
        Styled<juce::TextButton> button (look, 60, 60, c.text);
        button.control.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintOnBackdrop (button.control);
        // The background goes with the toggle state alone, so rows with an unknown text expect the
        // same plate. That makes any pixel of another colour in the probed areas a sign of an icon
        // or a glow.
        const auto plate = c.on ? KTColours::blueButtonsAndSliders : KTColours::editorBackground;

        // The icon lies within the button inset by a third of its height; the glow reaches
        // half the height beyond that, so the ring between shows it.
        EXPECT_EQ (countOtherThan (image, { 19, 19, 22, 22 }, plate) > 0, c.hasIcon);
        // On a 60 pixel button the icon starts at 20. The strip covers columns 13 to 16, left of
        // the icon, so it can differ from the plate just through the glow, which needs both a
        // known text and the on state.
        EXPECT_EQ (countOtherThan (image, { 13, 13, 4, 34 }, plate) > 0, c.hasIcon && c.on);
    }
}

//==============================================================================
TEST (ComboLooks, UnassignedMappingAndFastSlotBoxesAreDrawnDark)
{
    KTMidiMappingComboLAF mapping;
    KTFastPresetComboLAF fastSlot;

    struct Case { juce::LookAndFeel* look; juce::StringArray items; int selectedIndex; juce::Colour box; };
    // The rows come in pairs that tell two rules apart. The mapping look goes dark when the
    // selected text is "-", wherever it stands in the list. The fast slot look goes dark for index
    // 0 whatever its text, and also for -1, where nothing is selected.
    const Case cases[] = {
        { &mapping, { "-", "1", "74" }, 0, KTColours::controlBackground },
        { &mapping, { "-", "1", "74" }, 2, KTColours::gradientLeft },
        { &mapping, { "1", "-", "74" }, 1, KTColours::controlBackground },   // by text, not position
        { &mapping, { "1", "-", "74" }, 0, KTColours::gradientLeft },
        { &fastSlot, { "-", "1", "2" }, 0, KTColours::controlBackground },
        { &fastSlot, { "-", "1", "2" }, -1, KTColours::controlBackground },
        { &fastSlot, { "-", "1", "2" }, 1, KTColours::gradientLeft },
        { &fastSlot, { "7", "1", "2" }, 0, KTColours::controlBackground },   // by position, not text
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.items.joinIntoString (",") + " selected " + juce::String (c.selectedIndex));
        Styled<juce::ComboBox> box (*c.look, 120, 30);
        // Item ids start at 1 because the framework keeps 0 for "nothing selected". The item at
        // index i therefore has the id i + 1, while the selection below goes by index.
        box.control.addItemList (c.items, 1);
        box.control.setSelectedItemIndex (c.selectedIndex, juce::dontSendNotification);
        const auto image = paintOnBackdrop (box.control);

        EXPECT_TRUE (near (image.getPixelAt (22, 15), c.box));   // beside the centred text
        EXPECT_TRUE (near (image.getPixelAt (1, 1), backdrop));  // the pill's rounded corner
    }
}

TEST (ComboLooks, AnOpenPopupSquaresTheBoxBottomCornersExceptForMidiMapping)
{
    KTScaleComboLAF scale;
    KTQuantizeComboLAF quantize;
    KTComboLAF combo;
    KTMidiMappingComboLAF mapping;
    KTFastPresetComboLAF fastSlot;

    // The corner is a point near the bottom left that is backdrop while the corner is round and
    // takes the fill colour once it is squared. The quantize box is probed two pixels further in
    // than the others, at (3, 36).
    struct Case { const char* name; juce::LookAndFeel* look; juce::Point<int> corner; juce::Colour fill; bool squaredWhenOpen; };
    const Case cases[] = {
        { "scale", &scale, { 1, 38 }, KTColours::controlBackground, true },
        { "quantize", &quantize, { 3, 36 }, KTColours::controlBackground, true },
        { "combo", &combo, { 1, 38 }, KTColours::controlBackground, true },
        { "fast slot", &fastSlot, { 1, 38 }, KTColours::gradientLeft, true },
        { "mapping", &mapping, { 1, 38 }, KTColours::gradientLeft, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Styled<juce::ComboBox> box (*c.look, 160, 40);
        box.control.addItemList ({ "-", "1", "2" }, 1);
        // Index 2 is neither the first item nor "-", so the mapping and fast slot boxes are in
        // their assigned colour, gradientLeft. With item 0 selected they would be dark and the
        // fill in the table would be wrong.
        box.control.setSelectedItemIndex (2, juce::dontSendNotification);

        // Mirrors the probe to the top edge of the 40 pixel box: row 38 becomes 40 - 1 - 38 = 1,
        // and row 36 becomes 3.
        const auto top = juce::Point<int> (c.corner.x, 40 - 1 - c.corner.y);
        // The closed state has to be painted before the press, since the box stays in its open
        // state from then on. It shows that both corners start out round, so a filled corner later
        // is due to the popup.
        const auto closed = paintOnBackdrop (box.control);
        EXPECT_FALSE (near (closed.getPixelAt (c.corner.x, c.corner.y), c.fill));
        EXPECT_FALSE (near (closed.getPixelAt (top.x, top.y), c.fill));

        // A click opens the popup; the popup window itself only appears once the message
        // loop runs, which it does not here.
        pressAsTheFrameworkDelivers (box.control, { 80.0f, 20.0f });
        // Stops the test here if the press did not open the popup. The second image would then
        // show a closed box, and the mapping row, which expects no change, would pass without
        // having tested anything.
        ASSERT_TRUE (box.control.isPopupActive());
        const auto open = paintOnBackdrop (box.control);
        EXPECT_EQ (near (open.getPixelAt (c.corner.x, c.corner.y), c.fill), c.squaredWhenOpen);
        EXPECT_FALSE (near (open.getPixelAt (top.x, top.y), c.fill)) << "top corners stay round";
    }
}

TEST (ComboLooks, LabelBoundsFontAndClickThrough)
{
    KTScaleComboLAF scale;
    KTQuantizeComboLAF quantize;
    KTComboLAF combo;
    KTMidiMappingComboLAF mapping;
    KTFastPresetComboLAF fastSlot;

    struct Case { const char* name; juce::LookAndFeel* look; int w, h; juce::Rectangle<int> label; float fontHeight; bool passesClicks; };
    // In the first row the label starts at 16, half of 33 truncated, and ends at 16 + 151 = 167, a
    // full height short of 200. At a width of 45 the same sum gives 45 - 33 - 16 = -4, and the
    // expected width is 0. At a width of 10 the left edge is held at 10 as well. The font heights
    // are 0.4 * 33 = 13.2 and 0.85 * 27 = 22.95.
    const Case cases[] = {
        { "scale", &scale, 200, 33, { 16, 0, 151, 33 }, 13.2f, true },
        { "scale, narrower than two heights", &scale, 45, 33, { 16, 0, 0, 33 }, 13.2f, true },
        { "scale, narrower than half its height", &scale, 10, 33, { 10, 0, 0, 33 }, 13.2f, true },
        { "combo", &combo, 200, 33, { 16, 0, 151, 33 }, 13.2f, false },
        { "quantize", &quantize, 90, 33, { 0, 0, 90, 33 }, 13.2f, true },
        { "mapping", &mapping, 60, 27, { 0, 0, 60, 27 }, 22.95f, false },
        { "fast slot", &fastSlot, 50, 27, { 0, 0, 50, 27 }, 22.95f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Styled<juce::ComboBox> box (*c.look, c.w, c.h);
        box.control.addItemList ({ "Major", "Minor" }, 1);
        // The label is the box's first child. The cast and the assert make sure of that before its
        // bounds and font are read.
        auto* label = dynamic_cast<juce::Label*> (box.control.getChildComponent (0));
        ASSERT_NE (label, nullptr);

        EXPECT_EQ (label->getBounds(), c.label);
        EXPECT_NEAR (label->getFont().getHeight(), c.fontHeight, 0.01f);
        EXPECT_TRUE (label->getJustificationType() == juce::Justification::centred);

        // A label of zero width cannot be hit by the mouse, so for the two narrow boxes there is
        // no click to test.
        if (c.label.getWidth() > 0)
        {
            zotune::test::MouseGesture gesture (box.control);
            gesture.press (c.label.getCentre().toFloat());
            // When the label lets clicks through, the press lands on the box itself. The
            // comparison works both ways, so for the other looks the test fails if the box does
            // receive the press directly.
            EXPECT_EQ (gesture.currentReceiver() == &box.control, c.passesClicks);
        }
    }
}

TEST (ComboLooks, LabelTextIsWhiteForTheThreeLooksThatSetIt)
{
    KTScaleComboLAF scale;
    KTQuantizeComboLAF quantize;
    KTComboLAF combo;

    // The element type is spelled out because the three looks are of different classes, and a
    // plain braced list of their addresses has no common type to deduce.
    for (auto* look : std::initializer_list<juce::LookAndFeel*> { &scale, &quantize, &combo })
    {
        Styled<juce::ComboBox> box (*look, 120, 30);
        // Red is a colour the look has to override. The label is laid out again after the change
        // and looked up only then, because a combo box may replace its label when its colours
        // change.
        box.control.setColour (juce::ComboBox::textColourId, juce::Colours::red);
        box.control.resized();
        auto* label = dynamic_cast<juce::Label*> (box.control.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), KTColours::whiteText);
    }
}

TEST (ComboLooks, PopupOptionsTargetTheBoxWithoutScrollingToTheSelection)
{
    KTScaleComboLAF scale;
    KTQuantizeComboLAF quantize;
    KTComboLAF combo;
    KTMidiMappingComboLAF mapping;
    KTFastPresetComboLAF fastSlot;

    struct Case { const char* name; juce::LookAndFeel* look; int columns; bool frameworkDefaults; };
    const Case cases[] = { { "scale", &scale, 6, false }, { "quantize", &quantize, 6, false }, { "combo", &combo, 6, false },
                           { "mapping", &mapping, 4, false }, { "fast slot", &fastSlot, 1, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Styled<juce::ComboBox> box (*c.look, 140, 30);
        box.control.addItemList ({ "a", "b", "c", "d" }, 1);
        box.control.setSelectedId (3, juce::dontSendNotification);
        auto& label = *dynamic_cast<juce::Label*> (box.control.getChildComponent (0));

        // The options are asked for directly, as the box does when it opens its popup, so no menu
        // has to be shown. The selection of id 3 above matters for the last check on them.
        const auto options = c.look->getOptionsForComboBoxPopupMenu (box.control, label);
        EXPECT_EQ (options.getTargetComponent(), &box.control);
        EXPECT_EQ (options.getMinimumWidth(), 140);
        EXPECT_EQ (options.getMaximumNumColumns(), c.columns);
        EXPECT_EQ (options.getStandardItemHeight(), label.getHeight());
        // This value is an item id, not an index. The fast slot look passes on the selected id 3,
        // so its menu opens with that item in view; the others leave it at 0, which asks for no
        // item to be shown.
        EXPECT_EQ (options.getItemThatMustBeVisible(), c.frameworkDefaults ? 3 : 0);

        juce::Component parent;
        // With no parent in the options the result is null, and with one it is exactly that
        // component. The look therefore adds no parent of its own and does not drop the one it was
        // given.
        EXPECT_EQ (c.look->getParentComponentForMenuOptions (options), nullptr);
        EXPECT_EQ (c.look->getParentComponentForMenuOptions (options.withParentComponent (&parent)), &parent);
    }
}

TEST (ComboLooks, IdealPopupItemSize)
{
    KTScaleComboLAF scale;
    KTQuantizeComboLAF quantize;
    KTComboLAF combo;
    KTMidiMappingComboLAF mapping;

    // fontHeight is the height the look is expected to end up with, not an input. The test uses it
    // to work out the expected width. In the low item row it is 10, since 13 / 1.3 = 10.
    struct Case { const char* name; juce::LookAndFeel* look; float fontHeight; const char* text; bool separator; int standard; int height; };
    const Case cases[] = {
        { "no standard height: from the font", &scale, 12.0f, "Major", false, 0, 16 },          // round (12 * 1.3)
        { "no standard height, mapping font", &mapping, 23.0f, "74", false, 0, 30 },             // round (29.9)
        { "standard height taken as is", &scale, 12.0f, "Major", false, 30, 30 },
        { "font shrunk to fit a low item", &scale, 10.0f, "Major", false, 13, 13 },
        { "short scale separator", &scale, 12.0f, "", true, 30, 9 },                             // int (0.3 * 30)
        { "short separator without standard", &scale, 12.0f, "", true, 0, 4 },                   // int (0.3 * 16)
        { "short quantize separator", &quantize, 12.0f, "", true, 25, 7 },
        { "settings separator as tall as an item", &combo, 12.0f, "", true, 30, 30 },
        { "mapping separator as tall as an item", &mapping, 23.0f, "", true, 30, 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both results start at -1, a size no row expects, so a value the look fails to write
        // shows up as a failure.
        int width = -1, height = -1;
        c.look->getIdealPopupMenuItemSize (c.text, c.separator, c.standard, width, height);
        EXPECT_EQ (height, c.height);

        const auto textWidth = KTFonts::extrabold (c.fontHeight, 0.1f).getStringWidthFloat (c.text);
        const auto itemHeight = c.standard < 1 ? juce::roundToInt (c.fontHeight * 1.3f) : c.standard;
        // The width is the text's width rounded up plus one item height as padding. Separators use
        // the full item height here, not their reduced one: the short scale separator with a
        // standard of 30 is 9 high but 0 + 30 = 30 wide.
        EXPECT_EQ (width, (int) std::ceil (textWidth) + itemHeight);
    }
}

TEST (ComboLooks, ScalePopupItems)
{
    KTScaleComboLAF look;
    // Paints one item with a margin of 5 pixels on every side, so drawing outside the item can be
    // seen. Item coordinates are thus shifted by 5 in the image. The text "Dorian" is passed for
    // separators too, so the checks for an empty result also show that a separator draws no text.
    auto paintItem = [&look] (int w, int h, bool separator, bool active, bool highlighted, bool ticked, const juce::Colour* colour)
    {
        juce::Image image (juce::Image::ARGB, w + 10, h + 10, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (backdrop);
        look.drawPopupMenuItem (g, { 5, 5, w, h }, separator, active, highlighted, ticked, false, "Dorian", {}, nullptr, colour);
        return image;
    };

    // A separator is a grey bar 11 pixels in from both sides, gone for narrow items.
    {
        // For a width of 100 the bar covers item columns 11 to 88, which is 100 - 2 * 11 = 78
        // pixels. The probes sit on the first and last column of the bar and on the column just
        // beyond each end. Row 10 is in the middle of the item, while item row 2 must already be
        // clear of the bar.
        const auto bar = paintItem (100, 10, true, false, false, false, nullptr);
        EXPECT_TRUE (near (bar.getPixelAt (5 + 11, 10), KTColours::greyText));
        EXPECT_TRUE (near (bar.getPixelAt (5 + 88, 10), KTColours::greyText));
        EXPECT_TRUE (near (bar.getPixelAt (5 + 10, 10), backdrop));
        EXPECT_TRUE (near (bar.getPixelAt (5 + 89, 10), backdrop));
        EXPECT_TRUE (near (bar.getPixelAt (50, 5 + 2), backdrop));

        // At 22 the two insets use up the whole width, and at 21 the bar would be -1 wide; both
        // must draw nothing. At 23 a single column is left, which the next check looks for.
        for (int w : { 22, 21 })
            EXPECT_EQ (countOtherThan (paintItem (w, 10, true, false, false, false, nullptr), { 0, 0, w + 10, 20 }, backdrop), 0);

        EXPECT_GT (countExactly (paintItem (23, 10, true, false, false, false, nullptr), { 0, 0, 33, 20 }, KTColours::greyText), 0);
    }

    // Under the mouse an active item gets the highlight; the ticked item is blue; the menu's
    // colour is used otherwise, and an inactive item is not dimmed.
    struct Case { const char* name; bool active, highlighted, ticked; bool menuColour; juce::Colour background, text; };
    const auto red = juce::Colours::red;
    // The ticked row also passes a menu colour, which shows that the tick wins over it. The
    // inactive row is highlighted, which shows that the highlight needs an active item.
    const Case cases[] = {
        { "plain", true, false, false, false, backdrop, KTColours::whiteText },
        { "under the mouse", true, true, false, false, KTColours::popupBackground, KTColours::whiteText },
        { "inactive under the mouse", false, true, false, false, backdrop, KTColours::whiteText },
        { "ticked", true, false, true, true, backdrop, KTColours::blueText },
        { "menu colour", true, false, false, true, backdrop, red },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paintItem (120, 40, false, c.active, c.highlighted, c.ticked, c.menuColour ? &red : nullptr);
        // This point is 3 pixels inside the item's top left corner, clear of the text, so it shows
        // the item's background alone.
        EXPECT_TRUE (near (image.getPixelAt (8, 8), c.background));
        EXPECT_TRUE (near (image.getPixelAt (4, 4), backdrop)) << "outside the item";
        EXPECT_GT (countExactly (image, { 5, 5, 120, 40 }, c.text), 10);
    }
}

TEST (ComboLooks, SettingsAndMappingPopupsIgnoreTheMenuColourAndDrawNoSeparatorBar)
{
    KTComboLAF combo;
    KTQuantizeComboLAF quantize;
    KTMidiMappingComboLAF mapping;
    const auto red = juce::Colours::red;

    for (auto* look : std::initializer_list<juce::LookAndFeel*> { &combo, &quantize, &mapping })
    {
        // Both items go into one image: the normal one in rows 0 to 39 and the separator in rows
        // 50 to 89. The gap keeps the two counts apart.
        juce::Image image (juce::Image::ARGB, 140, 100, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (backdrop);
        look->drawPopupMenuItem (g, { 0, 0, 140, 40 }, false, true, false, false, false, "74", {}, nullptr, &red);
        look->drawPopupMenuItem (g, { 0, 50, 140, 40 }, true, false, false, false, false, {}, {}, nullptr, nullptr);

        EXPECT_EQ (countExactly (image, { 0, 0, 140, 40 }, red), 0);
        EXPECT_GT (countExactly (image, { 0, 0, 140, 40 }, KTColours::whiteText), 10);
        EXPECT_EQ (countOtherThan (image, { 0, 50, 140, 40 }, backdrop), 0);
    }
}

//==============================================================================
TEST (SliderLooks, ThumbRadiiAndScrollBarMetricsTruncate)
{
    KTTempoSliderLAF tempo;
    KTRangeSliderLAF range;
    KTPitchScrollBarLAF pitch;
    KTMidiDevicesTabsLAF tabs;

    juce::Slider slider;
    // Width and height differ so that the two looks can be told apart: the tempo radius comes from
    // the height and the range radius from the width. The height also separates truncating from
    // rounding, as 6.9 would round to 7.
    slider.setBounds (0, 0, 29, 23);
    EXPECT_EQ (tempo.getSliderThumbRadius (slider), 6);    // 23 * 0.3 = 6.9
    EXPECT_EQ (range.getSliderThumbRadius (slider), 10);   // 29 * 0.35 = 10.15

    juce::ScrollBar bar (true);
    bar.setBounds (0, 0, 14, 157);
    EXPECT_EQ (pitch.getMinimumScrollbarThumbSize (bar), 15);
    EXPECT_FALSE (pitch.areScrollbarButtonsVisible());

    EXPECT_EQ (tabs.getTabButtonOverlap (24), -4);          // int (-4.8): a gap, not an overlap
    // 4 * -0.2 is -0.8, which truncates towards zero, so tabs this low have no gap at all.
    EXPECT_EQ (tabs.getTabButtonOverlap (4), 0);
    juce::TabbedButtonBar tabBar (juce::TabbedButtonBar::TabsAtTop);
    tabBar.addTab ("MIDI Outputs", {}, -1);
    EXPECT_EQ (tabs.getTabButtonBestWidth (*tabBar.getTabButton (0), 24), 96);
}

TEST (SliderLooks, BarSliderFillsItsValueAsAPercentageOfTheWidth)
{
    struct Case { double value; int blueUpTo; };
    // The bar is 200 wide for a range of 100, so each unit is 2 pixels: 30 fills up to 60. The
    // range is set without a step, so 55.5 is kept as it is and gives 111.
    const Case cases[] = { { 30.0, 60 }, { 0.0, 0 }, { 100.0, 200 }, { 55.5, 111 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        KTSliderLAF look;
        Styled<juce::Slider> slider (look, 200, 20, juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.control.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);   // as the panel sets it
        slider.control.setRange (0.0, 100.0);
        slider.control.setValue (c.value, juce::dontSendNotification);
        const auto image = paintOnBackdrop (slider.control);

        // The probes sit 2 pixels to either side of the fill's edge, clear of blending. Within 12
        // pixels of an end they would reach the pill's rounding or leave the image, so a value of
        // 0 is checked just on the right and 100 just on the left.
        if (c.blueUpTo > 12)
        {
            EXPECT_TRUE (near (image.getPixelAt (c.blueUpTo - 2, 10), KTColours::blueButtonsAndSliders));
        }

        if (c.blueUpTo < 188)
        {
            EXPECT_TRUE (near (image.getPixelAt (c.blueUpTo + 2, 10), KTColours::editorBackground));
        }
        EXPECT_TRUE (near (image.getPixelAt (0, 0), backdrop)) << "clipped to a pill";
    }
}

TEST (SliderLooks, RangeSliderFillsTheSpanBetweenItsValues)
{
    KTRangeSliderLAF look;

    // 20 x 200: thumb radius 7, usable length 193; the track is the middle 30% of the width.
    struct Case { const char* name; juce::Slider::SliderStyle style; double min, max; float top, bottom; };
    // Positions are measured up from the bottom edge, and the top end has the thumb radius added
    // while the bottom end does not. For 32 to 96 the top is 200 - (7 + 145.9) = 47.1 and the
    // bottom 200 - 48.6 = 151.4. For the single value 64 the top is 200 - (7 + 97.3) = 95.7, and
    // the fill runs down to the edge at 200.
    const Case cases[] = {
        { "two values", juce::Slider::TwoValueVertical, 32.0, 96.0, 200.0f - (7.0f + 96.0f / 127.0f * 193.0f), 200.0f - 32.0f / 127.0f * 193.0f },
        { "one value from the bottom", juce::Slider::LinearVertical, 0.0, 64.0, 200.0f - (7.0f + 64.0f / 127.0f * 193.0f), 200.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Styled<juce::Slider> slider (look, 20, 200, c.style, juce::Slider::NoTextBox);
        slider.control.setRange (0.0, 127.0);

        // A two-value slider takes its ends through its own call. The single-value one has just
        // one value, which the table holds in max; its min of 0 is not passed on.
        if (slider.control.isTwoValue())
            slider.control.setMinAndMaxValues (c.min, c.max, juce::dontSendNotification);
        else
            slider.control.setValue (c.max, juce::dontSendNotification);

        const auto image = paintOnBackdrop (slider.control);
        const auto middle = (int) ((c.top + c.bottom) / 2.0f);

        EXPECT_TRUE (near (image.getPixelAt (10, middle), KTColours::blueButtonsAndSliders));
        EXPECT_TRUE (near (image.getPixelAt (10, (int) c.top - 8), KTColours::editorBackground));
        // The single-value fill reaches the bottom edge, so there is no empty track below it, and
        // the probe 8 pixels lower would be outside the image.
        if (c.bottom < 190.0f)
        {
            EXPECT_TRUE (near (image.getPixelAt (10, (int) c.bottom + 8), KTColours::editorBackground));
        }
        // 30% of 20 is 6, so the centred track covers columns 7 to 12. Columns 5 and 15 lie just
        // outside it on either side.
        EXPECT_TRUE (near (image.getPixelAt (5, middle), backdrop)) << "outside the narrow track";
        EXPECT_TRUE (near (image.getPixelAt (15, middle), backdrop));
    }
}

//==============================================================================
TEST (ButtonLooks, DisabledRootNotesSwitchLooksOffEvenWhenOn)
{
    KTRootNotesToggleLAF look;
    auto paint = [&look] (bool on, bool enabled)
    {
        Styled<juce::TextButton> button (look, 160, 30, "anything");
        button.control.setToggleState (on, juce::dontSendNotification);
        button.control.setEnabled (enabled);
        return paintOnBackdrop (button.control);
    };

    // The text area starts at 46, well to the right of the 30 pixel square that is cut out for the
    // icon, so the two are judged separately.
    const juce::Rectangle<int> textArea (46, 0, 114, 30);
    EXPECT_GT (countExactly (paint (true, true), textArea, KTColours::whiteText), 10);
    EXPECT_EQ (countExactly (paint (true, false), textArea, KTColours::whiteText), 0);
    EXPECT_GT (countExactly (paint (true, false), textArea, KTColours::fastPresetsInactive), 10);

    const auto offIcon = paint (false, true).getClippedImage ({ 0, 0, 30, 30 });
    const auto disabledOnIcon = paint (true, false).getClippedImage ({ 0, 0, 30, 30 });
    const auto onIcon = paint (true, true).getClippedImage ({ 0, 0, 30, 30 });
    // A switch that is on but disabled must show the very same icon as one that is off. The check
    // after it makes sure that the on icon really differs, without which this match would prove
    // nothing.
    EXPECT_EQ (countDifferent (disabledOnIcon, offIcon), 0);
    EXPECT_GT (countDifferent (disabledOnIcon, onIcon), 0);
}

TEST (ButtonLooks, TransportToggleShowsStopWhileOnAndPlayWhileOff)
{
    KTTransportToggleLAF look;

    for (bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        Styled<juce::TextButton> button (look, 120, 40, "Play");
        button.control.setToggleState (on, juce::dontSendNotification);
        const auto image = paintOnBackdrop (button.control);
        const juce::Rectangle<int> circle (80, 0, 40, 40);

        // Each colour is tied to the state in both directions, so besides the right icon being
        // there, the other one must be missing.
        EXPECT_EQ (countExactly (image, circle, KTColours::transportStop) > 20, on);
        EXPECT_EQ (countExactly (image, circle, KTColours::transportPlay) > 20, ! on);
        EXPECT_TRUE (near (image.getPixelAt (100, 7), KTColours::controlBackground));

        // Sets the pressed state directly, without a mouse. The button is then painted afresh, as
        // the earlier image still shows it unpressed. The probe at (100, 7) is in the circle above
        // the icon, so it reads the plate's colour.
        button.control.setState (juce::Button::buttonDown);
        EXPECT_TRUE (near (paintOnBackdrop (button.control).getPixelAt (100, 7), KTColours::controlDown));
    }
}

TEST (DefaultLook, TitleIsCentredButStaysInsideTheTitleSpace)
{
    KTDefaultLAF look;
    juce::DocumentWindow window ("Zotune", KTColours::editorBackground, 0, false);
    // This has to be the font the look draws the title with, because the expected positions and
    // the right-hand limit are computed from its width.
    const auto font = KTFonts::fonts().semiBold.withHeight (21.0f).withExtraKerningFactor (0.1f);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat ("Zotune"));

    struct Case { const char* name; int titleX, titleW; bool onLeft; int expectedX; };
    // Centring is done over the whole 400 pixel bar and then limited to the title space. In the
    // third row the centred position lies left of 250 and is moved there. In the last row the
    // space ends at 40 + 100 = 140, so a text 90 wide would move from 155 back to 50.
    const Case cases[] = {
        { "centred in the bar", 40, 280, false, (400 - textWidth) / 2 },
        { "on the left", 40, 280, true, 40 },
        { "centre left of the title space", 250, 140, false, 250 },
        { "pushed back into a short title space", 40, 100, false, 140 - textWidth },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image (juce::Image::ARGB, 400, 30, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        look.drawDocumentWindowTitleBar (window, g, 400, 30, c.titleX, c.titleW, nullptr, c.onLeft);

        // Scans column by column for anything that is not bar background. The first hit is kept
        // and the last one moves along. If no title is drawn, first stays at -1 and fails the
        // lower limit below.
        int first = -1, last = -1;
        for (int x = 0; x < 400; ++x)
            if (countOtherThan (image, { x, 0, 1, 30 }, KTColours::editorBackground) > 0)
            {
                first = first < 0 ? x : first;
                last = x;
            }

        // Glyphs start a little inside the text's advance box.
        EXPECT_GE (first, c.expectedX);
        EXPECT_LE (first, c.expectedX + 3);
        EXPECT_LE (last, c.expectedX + textWidth);
        // An inactive window's title is grey.
        EXPECT_GT (countExactly (image, image.getBounds(), KTColours::greyText), 10);
    }

    // A bar of zero width must be left alone. The image starts out fully transparent, so a pixel
    // that still equals the empty colour shows that nothing was painted.
    juce::Image untouched (juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
    {
        juce::Graphics g (untouched);
        look.drawDocumentWindowTitleBar (window, g, 0, 30, 0, 0, nullptr, false);
    }
    EXPECT_EQ (untouched.getPixelAt (5, 5), juce::Colour());
}

/** A tip (a learn box's command, a panel's notice) is set in the program's own face on
    its own colours, and its box holds the whole text: the box is measured with the face
    it is drawn in. */
TEST (DefaultLook, TipsAreSetInTheProgramsFaceInABoxThatHoldsTheText)
{
    KTDefaultLAF look;
    const juce::String text ("No riff to save: all four riffs are switched off.");
    const juce::Rectangle<int> parent (0, 0, 1024, 768);

    // The point lies right of the parent's middle at 512, so the box goes to its left; the point
    // at 100 further down gets its box on the right. The box's centre may be one pixel off, since
    // an odd height cannot be halved exactly.
    const auto box = look.getTooltipBounds (text, { 800, 700 }, parent);
    EXPECT_TRUE (parent.contains (box));
    EXPECT_LT (box.getRight(), 800);      // left of a point on the right, level with it
    EXPECT_NEAR (box.getCentreY(), 700, 1);
    EXPECT_GT (look.getTooltipBounds (text, { 100, 700 }, parent).getX(), 100);

    const auto face = KTFonts::bold (14.0f, 0.1f);
    EXPECT_GE (box.getWidth(), (int) std::ceil (face.getStringWidthFloat (text)));
    EXPECT_GE (box.getHeight(), (int) std::ceil (face.getHeight()));

    // The image is exactly as large as the measured box, so text too wide for the box would run to
    // the image's edge and fail the margin checks at the end.
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        look.drawTooltip (g, text, box.getWidth(), box.getHeight());
    }

    EXPECT_TRUE (near (image.getPixelAt (box.getWidth() / 2, 2), KTColours::popupBackground));
    EXPECT_GT (countExactly (image, image.getBounds(), KTColours::whiteText), 20);

    // The text reaches across the box and no further: nothing of it is cut off.
    int first = -1, last = -1;

    for (int x = 0; x < image.getWidth(); ++x)
        if (countExactly (image, { x, 0, 1, image.getHeight() }, KTColours::whiteText) > 0)
        {
            first = first < 0 ? x : first;
            last = x;
        }

    // Together these rule out two ways to lose text: touching a side, where it would be cut off,
    // and covering only a small part of the box. Only nearly pure white columns count, so faint
    // glyph edges do not move the limits.
    EXPECT_GT (first, 2);
    EXPECT_LT (last, image.getWidth() - 3);
    EXPECT_GT (last - first, image.getWidth() / 2);
}
