// Paints the value boxes, the small controls and the MIDI-learn overlay in each of their
// states at two sizes, into contact-small-controls.png and contact-learn-overlay.png.
#include "ContactSheet.h"
#include "KTCircularBevel.h"
#include "KTColours.h"
#include "KTFonts.h"
#include "KTInfinityButton.h"
#include "KTInfinityStepper.h"
#include "KTMidiMappingPanel.h"
#include "KTRiffSelectorButton.h"
#include "KTRootNotesStepper.h"
#include "KTScaleComboLAF.h"
#include "KTScalePopupItem.h"
#include "KTSliderBox.h"
#include "KTSwitchButton.h"
#include "KTSwitchButtonOctave.h"
#include "StepperDividerMask.h"
#include "SheetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
    // The manager is shared by the painters below, so one that needs a known starting state has to
    // set it itself, as paintOverlay does by clearing the mapping.
    zotune::test::ManagerHarness& harness()     { return zotune::test::sheetManager(); }

    constexpr int labelWidth = 150;
    constexpr int cellGap = 14;
    constexpr int captionHeight = 14;

    /** One state of one control: how to make it and set it up. */
    struct State
    {
        juce::String name;
        // May be empty, as in the "normal" states, so paintSmallControls tests it before the call.
        // It gets the control already visible and sized.
        std::function<void (juce::Component&)> setUp;
    };

    // One line of the small-controls sheet: a kind of control, drawn once per state at smallSize
    // and again at twice that.
    struct Row
    {
        juce::String name;
        juce::Point<int> smallSize;
        // Called afresh for each state and each size, so nothing a state sets can leak into the
        // next picture.
        std::function<std::unique_ptr<juce::Component>()> make;
        std::vector<State> states;
        // Rows that leave this out get the editor's colour; those for controls drawn on a panel
        // pass the panel's.
        juce::Colour background = KTColours::editorBackground;
    };

    /** Marks a control the way learn mode shows it: its box over it, as the target, with
        controller 20 assigned. */
    void drawLearnMark (juce::Graphics& g, juce::Rectangle<int> cell)
    {
        // An alpha of 0x33 is 51 of 255, a fifth, so the control stays readable under the tint.
        g.setColour (KTColours::greenActive.withAlpha ((juce::uint8) 0x33));
        g.fillRect (cell);
        g.setColour (KTColours::transportStop);
        g.drawRect (cell, 1);
    }

    // Does nothing for a component that isn't a button, so a wrong pairing shows up as an
    // unchanged picture and not as a crash.
    void setButtonState (juce::Component& c, juce::Button::ButtonState state)
    {
        if (auto* b = dynamic_cast<juce::Button*> (&c))
            b->setState (state);
    }

    void setToggle (juce::Component& c, bool on)
    {
        // Sent without notification, so that only the look changes and no click handler or
        // listener runs.
        if (auto* b = dynamic_cast<juce::Button*> (&c))
            b->setToggleState (on, juce::dontSendNotification);
    }

    // Each state sets the toggle explicitly and doesn't rely on the control's default. Hover,
    // disabled and learn are shown switched on, pressed is shown switched off.
    std::vector<State> buttonStates()
    {
        return {
            { "off",      [] (juce::Component& c) { setToggle (c, false); } },
            { "on",       [] (juce::Component& c) { setToggle (c, true); } },
            { "hover",    [] (juce::Component& c) { setToggle (c, true); setButtonState (c, juce::Button::buttonOver); } },
            { "pressed",  [] (juce::Component& c) { setToggle (c, false); setButtonState (c, juce::Button::buttonDown); } },
            { "disabled", [] (juce::Component& c) { setToggle (c, true); c.setEnabled (false); } },
            { "learn",    [] (juce::Component& c) { setToggle (c, true); c.getProperties().set ("learn", true); } },
        };
    }

    // Note names go with the full MIDI range 0 to 127, plain numbers with 1 to 64, so the value
    // passed in has to suit the kind of box: 60 for the pitch box, 16 for a plain one.
    std::unique_ptr<KTSliderBox> sliderBox (bool noteNames, bool typedEntry, bool dark, bool icon, int value)
    {
        auto box = std::make_unique<KTSliderBox> (harness().manager, juce::Range<int> (noteNames ? 0 : 1, noteNames ? 127 : 64),
                                                  noteNames, typedEntry, dark, icon, false);
        box->setValue (value);
        return box;
    }

    std::vector<Row> rows()
    {
        // The riff row's lambda captures this by reference and runs after rows() has returned.
        // That works because the manager belongs to a function static, not to this call.
        auto& manager = harness().manager;

        // The cast is unchecked, so this state may be used only in rows whose make returns a
        // KTSliderBox.
        auto entryOpen = [] (juce::Component& c) { static_cast<KTSliderBox&> (c).openEntry (static_cast<KTSliderBox&> (c).getValue()); };
        auto disabled = [] (juce::Component& c) { c.setEnabled (false); };
        // Only sets a property on the component; paintSmallControls reads it after painting and
        // draws the mark on top.
        auto learn = [] (juce::Component& c) { c.getProperties().set ("learn", true); };

        return {
            { "value box", { 48, 22 }, [] { return sliderBox (false, true, false, false, 16); },
              { { "normal", {} }, { "entry open", entryOpen }, { "disabled", disabled }, { "learn", learn } } },
            { "value box, dark", { 48, 22 }, [] { return sliderBox (false, true, true, false, 7); },
              { { "normal", {} }, { "entry open", entryOpen }, { "learn", learn } }, KTColours::panelBackground },
            { "value box, icon", { 64, 22 }, [] { return sliderBox (false, true, false, true, 2); },
              { { "normal", {} }, { "two digits", [] (juce::Component& c) { static_cast<KTSliderBox&> (c).setValue (64); } },
                { "learn", learn } } },
            { "pitch for all", { 90, 24 }, [] { return sliderBox (true, false, false, false, 60); },
              { { "C3", {} },
                { "C-2", [] (juce::Component& c) { static_cast<KTSliderBox&> (c).setValue (0); } },
                { "G8", [] (juce::Component& c) { static_cast<KTSliderBox&> (c).setValue (127); } },
                { "+ pressed", [] (juce::Component& c) { static_cast<KTSliderBox&> (c).getIncrementButton()->setState (juce::Button::buttonDown); } },
                { "learn", learn } } },
            { "riff button", { 34, 34 },
              [&manager] { auto b = std::make_unique<KTRiffSelectorButton> (manager, &manager.getRiff (1), (uint8_t) 1); b->setName ("R2"); return b; },
              { { "active", {} },
                { "switched off", [] (juce::Component& c) { static_cast<KTRiffSelectorButton&> (c).activeStateChanged (false); } },
                { "drag over", [] (juce::Component& c) { static_cast<KTRiffSelectorButton&> (c).itemDragEnter ({ "rd0", nullptr, {} }); } },
                { "disabled", disabled }, { "learn", learn } }, KTColours::panelBackground },
            { "infinity stepper", { 90, 30 }, [] { return std::make_unique<KTInfinityStepper>(); },
              { { "1", {} },
                { "12", [] (juce::Component& c) { static_cast<KTStepper&> (c).value = 12; } },
                { "32, inc pressed", [] (juce::Component& c) { auto& s = static_cast<KTStepper&> (c); s.value = 32; s.incButton->setState (juce::Button::buttonDown); } },
                { "learn", learn } }, KTColours::panelBackground },
            { "root notes stepper", { 80, 22 }, [] { return std::make_unique<KTRootNotesStepper> ((uint8_t) 16); },
              { { "0", {} },
                { "4", [] (juce::Component& c) { static_cast<KTStepper&> (c).value = 4; } },
                { "16, dec pressed", [] (juce::Component& c) { auto& s = static_cast<KTStepper&> (c); s.value = 16; s.decButton->setState (juce::Button::buttonDown); } },
                { "learn", learn } } },
            { "infinity button", { 30, 30 }, [] { return std::make_unique<KTInfinityButton>(); }, buttonStates(), KTColours::panelBackground },
            { "switch (tie)", { 64, 34 }, [] { return std::make_unique<KTSwitchButton>(); }, buttonStates() },
            { "switch (root notes)", { 64, 34 }, [] { return std::make_unique<KTSwitchButtonOctave>(); }, buttonStates() },
            { "circular bevel", { 100, 30 }, [] { return std::make_unique<KTCircularBevel>(); }, { { "normal", {} } }, KTColours::panelBackground },
            { "stepper divider", { 10, 30 }, [] { return std::make_unique<StepperDividerMask>(); }, { { "normal", {} } } },
        };
    }

    juce::Image paintSmallControls()
    {
        // Goes through the rows twice, first to measure the sheet and then to paint it. The list
        // is built once, so both passes see the same rows.
        const auto allRows = rows();
        int width = 0, height = 0;

        for (const auto& row : allRows)
        {
            // Three times the small size holds the small copy and the double one side by side, and
            // cellGap covers the margins. A 48 x 22 box gets a cell of 158 x 80.
            const auto cell = row.smallSize * 3 + juce::Point<int> (cellGap, cellGap);
            // The widest row decides: "pitch for all" has five states in cells of 3 * 90 + 14 =
            // 284, which makes 150 + 5 * 284 = 1570.
            width = juce::jmax (width, labelWidth + (int) row.states.size() * cell.x);
            height += cell.y + captionHeight;
        }

        juce::Image sheet (juce::Image::RGB, width, height, true);
        juce::Graphics g (sheet);
        g.fillAll (KTColours::panelControl);
        int y = 0;

        for (const auto& row : allRows)
        {
            // Has to match the formula of the measuring pass, or rows would run off the sheet or
            // leave part of it empty.
            const auto cell = row.smallSize * 3 + juce::Point<int> (cellGap, cellGap);
            g.setColour (KTColours::sliderInactive);
            g.setFont (KTFonts::book (12.0f, 0.0f));
            g.drawText (row.name, 8, y, labelWidth - 8, cell.y, juce::Justification::centredLeft);

            for (size_t s = 0; s < row.states.size(); ++s)
            {
                const auto x = labelWidth + (int) s * cell.x;
                g.setColour (row.background);
                // Stops 4 pixels short on both sides, so the sheet's own colour shows as a line
                // between cells.
                g.fillRect (x, y, cell.x - 4, cell.y + captionHeight - 4);

                // Small size, then twice that beside it.
                for (const auto scale : { 1, 2 })
                {
                    // Lives for one pass of this loop, so it has to be painted before the closing
                    // brace.
                    auto control = row.make();
                    control->setVisible (true);
                    // The size is set before the state, so that a step such as opening the entry
                    // works on a control with its final bounds.
                    control->setBounds (0, 0, row.smallSize.x * scale, row.smallSize.y * scale);

                    if (row.states[s].setUp)
                        row.states[s].setUp (*control);

                    // The double copy starts 6 pixels after the small one. For a width of 48 the
                    // small copy covers x + 4 to x + 52 and the double one x + 58 to x + 154, just
                    // where the cell's background ends.
                    const juce::Point<int> at (x + 4 + (scale == 1 ? 0 : row.smallSize.x + 6), y + 4);
                    // Origin and clip are both relative to the current state, so without the
                    // matching restore each control would be shifted and clipped by all those
                    // before it.
                    g.saveState();
                    g.setOrigin (at);
                    // Painting the component directly doesn't clip it to its bounds, so this keeps
                    // it from drawing over its neighbours.
                    g.reduceClipRegion (control->getLocalBounds());
                    control->paintEntireComponent (g, true);
                    g.restoreState();

                    // A property that was never set reads as a void value, which counts as false.
                    // The mark is drawn after the restore, so its box has to be moved to the
                    // sheet's coordinates by adding at.
                    if (control->getProperties()["learn"])
                        drawLearnMark (g, control->getLocalBounds() + at);
                }

                // Set again for every caption, since the background and the learn mark have
                // changed the colour in the meantime.
                g.setColour (KTColours::sliderInactive);
                g.setFont (KTFonts::book (10.0f, 0.0f));
                g.drawText (row.states[s].name, x + 4, y + cell.y - 4, cell.x - 8, captionHeight, juce::Justification::centredLeft);
            }

            y += cell.y + captionHeight;
        }

        return sheet;
    }

    //==============================================================================
    /** A made-up editor: a few learnable controls, the overlay over them with one box
        being learned and two assigned. */
    juce::Image paintOverlay (int W, int H)
    {
        auto& manager = harness().manager;
        auto& mapping = manager.getMidiManager().getMapping();
        // The mapping belongs to the shared manager and would still hold the assignments of an
        // earlier call, so each picture starts from an empty one.
        mapping.clear();
        mapping.setCCForCommandId (41, 20);
        mapping.setCCForCommandId (0, 7);

        juce::Component editor;
        editor.setBounds (0, 0, W, H);

        // Takes position and size as fractions of the editor, so both pictures have the same
        // layout: an x of 0.3 is 150 in an editor 500 wide and 300 in one 1000 wide. The editor
        // doesn't own the control; the returned pointer has to be kept for as long as it is shown.
        auto place = [&] (std::shared_ptr<juce::Component> c, float x, float y, float w, float h)
        {
            c->setBounds ((int) (x * (float) W), (int) (y * (float) H), (int) (w * (float) W), (int) (h * (float) H));
            editor.addAndMakeVisible (*c);
            return c;
        };

        KTMidiMappingPanel layer (mapping);
        auto steps = place (sliderBox (false, true, false, false, 16), 0.05f, 0.08f, 0.08f, 0.05f);
        auto loop = place (sliderBox (false, true, false, false, 8), 0.15f, 0.08f, 0.08f, 0.05f);
        auto riff = place (std::make_shared<KTRiffSelectorButton> (manager, &manager.getRiff (0), (uint8_t) 0), 0.3f, 0.06f, 0.06f, 0.1f);
        auto tie = place (std::make_shared<KTSwitchButton>(), 0.45f, 0.07f, 0.08f, 0.07f);
        auto infinity = place (std::make_shared<KTInfinityStepper>(), 0.6f, 0.07f, 0.14f, 0.07f);
        riff->setName ("R1");

        // The ids tie each box to its control. 41 and 0 are the two given controllers above, 42 is
        // the one put into learning below, and 1 and 76 stay unassigned.
        KTMidiMappingPanel::addMappingBox (41, steps);
        KTMidiMappingPanel::addMappingBox (42, loop);
        KTMidiMappingPanel::addMappingBox (1, riff);
        KTMidiMappingPanel::addMappingBox (0, tie);
        KTMidiMappingPanel::addMappingBox (76, infinity);
        // Added after the controls, because later children are painted on top of earlier ones.
        editor.addAndMakeVisible (layer);
        layer.setBounds (editor.getLocalBounds());
        layer.setStepViewArea ({ (int) (0.05f * (float) W), (int) (0.3f * (float) H), (int) (0.9f * (float) W), (int) (0.25f * (float) H) });

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);     // the map's notices
        // Calls the click handler directly, in place of a real mouse click on the box.
        layer.buttonClicked (layer.getBox (42));                             // learning "Loop"
        for (auto id : { 41, 0 })
            layer.getBox ((uint8_t) id)->refreshController();

        juce::Image image (juce::Image::RGB, W, H, true);
        juce::Graphics g (image);
        g.fillAll (KTColours::editorBackground);
        editor.paintEntireComponent (g, true);

        layer.buttonClicked (&layer);
        // Only detaches the children; the controls belong to the shared pointers above and the
        // layer is a local.
        editor.removeAllChildren();
        return image;
    }

    juce::Image paintLearnOverlay()
    {
        // The second size is exactly twice the first, so the two pictures can be compared for
        // scaling. Stacked 10 pixels apart they need 1000 by 300 + 600 + 10 = 910.
        const auto small = paintOverlay (500, 300);
        const auto large = paintOverlay (1000, 600);
        juce::Image sheet (juce::Image::RGB, large.getWidth(), small.getHeight() + large.getHeight() + 10, true);
        juce::Graphics g (sheet);
        g.fillAll (KTColours::panelControl);
        g.drawImageAt (small, 0, 0);
        g.drawImageAt (large, 0, small.getHeight() + 10);
        return sheet;
    }

    //==============================================================================
    /** The scale menu with two user-scale entries, one highlighted, at two sizes. A menu
        places itself on a display, so without one the picture only says so. */
    juce::Image paintScaleMenu()
    {
        // Holds two parents of 360 x 400: the first at x 10, the second at 10 + 360 + 20 = 390,
        // ending at 750 and leaving a margin of 10.
        juce::Image sheet (juce::Image::RGB, 760, 420, true);
        juce::Graphics g (sheet);
        g.fillAll (KTColours::panelControl);

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            g.setColour (KTColours::whiteText);
            g.drawText ("no display: run under xvfb-run", sheet.getBounds(), juce::Justification::centred);
            return sheet;
        }

        // The scales are a shared singleton, so they are emptied here to get a menu with just the
        // two entries, and again at the end so that other sections don't find them.
        KTUserScales::getInstance().clear();
        KTUserScales::addUserScale ("My Scale", KTPitchClassSet { 0 }, 0);
        // The id is kept so that highlightSecond can pick out this entry in the open menu.
        const auto second = KTUserScales::addUserScale ("Another Scale", KTPitchClassSet { 0 }, 0);
        // Declared outside the loop because the combos and menus only point to it, so it has to
        // outlive them.
        KTScaleComboLAF laf;
        int x = 10;

        for (const auto height : { 22, 40 })
        {
            juce::Component parent;
            parent.setBounds (0, 0, 360, 400);
            parent.setVisible (true);
            juce::ComboBox combo;
            combo.setLookAndFeel (&laf);
            combo.setBounds (10, 10, 6 * height, height);
            parent.addAndMakeVisible (combo);

            juce::PopupMenu menu;
            menu.setLookAndFeel (&laf);
            for (const auto* name : { "Chromatic", "Major", "Minor" })
                menu.addItem (1 + (int) std::strlen (name), name, true, std::strcmp (name, "Minor") == 0);
            menu.addSeparator();
            for (const auto& scale : KTUserScales::getInstance().getScales())
                menu.addCustomItem (scale.id, std::make_unique<KTScalePopupItem> (harness().manager, scale, &combo, &laf), nullptr, scale.name);
            // With a parent component the menu becomes its child and not a desktop window of its
            // own, which is why painting the parent further down includes it. The call returns at
            // once, leaving the menu open for the steps that follow.
            menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&parent).withTargetComponent (&combo)
                                                          .withMinimumWidth (combo.getWidth()).withStandardItemHeight (height));

            // The second entry as the pointer shows it.
            std::function<void (juce::Component&)> highlightSecond = [&] (juce::Component& c)
            {
                // Searches the whole tree under the parent, as the entries sit some levels down
                // inside the menu. getItem() is null for a component that no menu item holds,
                // hence the test before its id is read.
                if (auto* item = dynamic_cast<KTScalePopupItem*> (&c))
                    if (item->getItem() != nullptr && item->getItem()->itemID == second)
                        item->setHighlighted (true);

                for (auto* child : c.getChildren())
                    highlightSecond (*child);
            };
            highlightSecond (parent);

            juce::Image image (juce::Image::RGB, parent.getWidth(), parent.getHeight(), true);
            {
                // The inner block ends the drawing context before the image is copied to the
                // sheet, so all drawing has reached the image by then.
                juce::Graphics pg (image);
                pg.fillAll (KTColours::editorBackground);
                parent.paintEntireComponent (pg, true);
            }
            g.drawImageAt (image, x, 10);
            x += parent.getWidth() + 20;

            // The menu is dismissed and the message loop run while combo, parent and look-and-feel
            // still exist, so the closing menu doesn't refer to destroyed objects.
            juce::PopupMenu::dismissAllActiveMenus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            // A look-and-feel has to be let go by its components before it is destroyed.
            combo.setLookAndFeel (nullptr);
        }

        KTUserScales::getInstance().clear();
        return sheet;
    }

    const ContactSheetSection scaleMenu { "scale-menu", [] { return paintScaleMenu(); } };
    const ContactSheetSection smallControls { "small-controls", [] { return paintSmallControls(); } };
    const ContactSheetSection learnOverlay { "learn-overlay", [] { return paintLearnOverlay(); } };
}
