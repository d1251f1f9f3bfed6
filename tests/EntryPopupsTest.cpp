/*
 * Drives the tempo, user scale and info panels as a user would, with key presses and clicks, and
 * checks what they hand over and whether they close. The two fixtures each build a harness, a
 * panel on its manager and a counter on the panel's close button, so closing is seen as a click on
 * that button. Those clicks are awaited with pumpUntil, and what a popup delivered is read after
 * that wait. User scales live in one shared instance, which the scale fixture empties before each
 * test.
 */
#include "KTInfoPanel.h"
#include "KTTempoPanel.h"
#include "KTUserScalePanel.h"
#include "KTScale.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zotune::test;

namespace
{
    // Sends one key press per character, carrying just the text and no key code, so the field can
    // refuse characters one by one. The letter and length cases rely on this.
    void type (juce::TextEditor& field, const juce::String& text)
    {
        for (auto c : text)
            pressKey (field, juce::KeyPress (0, juce::ModifierKeys(), c));
    }

    void pressReturn (juce::TextEditor& field)
    {
        pressKey (field, juce::KeyPress (juce::KeyPress::returnKey));
    }

    class TempoPopup : public ::testing::Test
    {
    protected:
        TempoPopup()
        {
            panel.setBounds (0, 0, 256, 115);
            panel.onTempoSet = [this] (double bpm) { received = bpm; };
        }

        // The order matters: the panel is built on h.manager and the counter on the panel's
        // button, and destruction runs in reverse.
        ManagerHarness h;
        KTTempoPanel panel { h.manager };
        ClickCounter closed { panel.closeButton };
        // Empty until the callback runs, which tells "not called" apart from the 0.0 an empty
        // field delivers.
        std::optional<double> received;
    };
}

TEST_F (TempoPopup, ReturnHandsTheTypedNumberToTheCallbackAndClosesThePopup)
{
    struct Case { const char* typed; double expected; };

    const Case cases[] = {
        { "120.5", 120.5 },
        { "", 0.0 },                        // the callback applies its own lower limit
        { "1.2.3", 1.2 },                   // reading stops where the number ends
        { "1x3y0", 130.0 },                 // letters never reach the field
        { "99999999999999999", 9999999999999.0 },   // the 14th character and later are refused
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // One panel serves all cases, so text and result are reset here, while the click count
        // keeps growing and is compared with its value before the case.
        panel.textField.clear();
        received.reset();
        const auto closesBefore = closed.clicks;

        type (panel.textField, c.typed);
        pressReturn (panel.textField);

        ASSERT_TRUE (pumpUntil ([&] { return closed.clicks > closesBefore; }));
        // Has to be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE (received.has_value());
        EXPECT_DOUBLE_EQ (*received, c.expected);
        EXPECT_LE (panel.textField.getText().length(), KTTempoPanel::maxCharacters);
    }
}

TEST_F (TempoPopup, SetClosesThePopupAlsoWithoutCallback)
{
    // Calling an empty std::function throws, so the panel must reach its close step without
    // calling it.
    panel.onTempoSet = nullptr;
    type (panel.textField, "140");
    panel.confirmButton.triggerClick();

    EXPECT_TRUE (pumpUntil ([&] { return closed.clicks == 1; }));
    EXPECT_FALSE (panel.closeButton.isVisible());
    EXPECT_EQ (panel.confirmButton.getButtonText(), "Set");
}

TEST_F (TempoPopup, LaysOutFieldAndButtonInProportion)
{
    panel.setBounds (0, 0, 256, 115);
    // Of the width 256, 51 is about a fifth and 153 about three fifths, in whole pixels.
    EXPECT_EQ (panel.textField.getBounds(), juce::Rectangle<int> (51, 17, 153, 34));
    EXPECT_EQ (panel.confirmButton.getBounds(), juce::Rectangle<int> (51, 66, 153, 27));
}

//==============================================================================
namespace
{
    class UserScalePopup : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            KTUserScales::getInstance().clear();
            panel.setBounds (0, 0, 256, 115);

            // What the editor installs.
            panel.onSaveScale = [this] (juce::String name) { h.manager.saveUserScale (name); };
        }

        bool hasScaleNamed (const juce::String& name) const
        {
            for (const auto& s : KTUserScales::getInstance().getScales())
                if (s.name == name)
                    return true;

            return false;
        }

        // Declared first, so it is constructed before SetUp clears the shared scales and destroyed
        // after the panel and harness.
        const zotune::test::ScopedUserScales keptUserScales;
        ManagerHarness h;
        KTUserScalePanel panel { h.manager };
        ClickCounter closed { panel.closeButton };
    };
}

TEST_F (UserScalePopup, ReturnSavesTheScaleByItsNameAndSelectsItForTheSelectedRiff)
{
    auto& riff = h.manager.getSelectedSequencer();
    type (panel.textField, "Mine (2)");
    pressReturn (panel.textField);

    ASSERT_TRUE (pumpUntil ([&] { return closed.clicks == 1; }));
    ASSERT_TRUE (hasScaleNamed ("Mine (2)"));
    // The list started empty, so index 0 is the scale just saved; the ASSERT above ensures there
    // is one.
    EXPECT_EQ (riff.getScale().getType(), KTUserScales::getInstance().getIdAt (0));
    EXPECT_EQ (panel.textField.getText(), "Mine (2)");     // texts persist between openings
}

TEST_F (UserScalePopup, AnEmptyNameSavesNothingAndStillCloses)
{
    panel.confirmButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([&] { return closed.clicks == 1; }));
    EXPECT_EQ (KTUserScales::getInstance().size(), 0);
}

TEST_F (UserScalePopup, NamesAreNotRestricted)
{
    type (panel.textField, "Hijaz: 1 b2 3 4 5 b6 b7 and more than thirteen");
    EXPECT_EQ (panel.textField.getText(), "Hijaz: 1 b2 3 4 5 b6 b7 and more than thirteen");
    EXPECT_EQ (panel.confirmButton.getButtonText(), "Save");
    // Wider than the tempo field: margins of about a tenth of 256 instead of a fifth, with the
    // same top and height.
    EXPECT_EQ (panel.textField.getBounds(), juce::Rectangle<int> (25, 17, 204, 34));
}

//==============================================================================
TEST (InfoPanel, EveryPointOfThePanelLandsOnTheCoveringButton)
{
    KTInfoPanel panel;
    panel.setBounds (0, 0, 478, 452);
    // getComponentAt finds visible components only, so the panel must be shown first.
    panel.setVisible (true);
    ClickCounter closed { panel.transparentButton };

    for (auto p : { juce::Point<int> (1, 1), { 239, 60 }, { 239, 300 }, { 476, 450 } })
        EXPECT_EQ (panel.getComponentAt (p), &panel.transparentButton) << p.toString();

    MouseGesture (panel).click ({ 100.0f, 400.0f });
    EXPECT_TRUE (pumpUntil ([&] { return closed.clicks == 1; }));
}
