// Contact-sheet sections for the look-and-feel family: each class draws a real control in
// every state a user can see, at two sizes, one row per control.
#include "ContactSheet.h"
#include "UiTestHelpers.h"

#include "KTAllRiffAtonceButtonLAF.h"
#include "KTBevelButtonLAF.h"
#include "KTBottomButtonLAF.h"
#include "KTColours.h"
#include "KTComboLAF.h"
#include "KTDefaultLAF.h"
#include "KTFastPresetComboLAF.h"
#include "KTFastPresetsToggleLAF.h"
#include "KTFonts.h"
#include "KTHeaderButtonLAF.h"
#include "KTImages.h"
#include "KTLabelModeButtonLAF.h"
#include "KTLockButtonLAF.h"
#include "KTMidiDevicesTabsLAF.h"
#include "KTMidiMappingComboLAF.h"
#include "KTModeButtonLAF.h"
#include "KTOctaveButtonLAF.h"
#include "KTPanelButtonLAF.h"
#include "KTPitchScrollBarLAF.h"
#include "KTQuantizeComboLAF.h"
#include "KTRangeSliderLAF.h"
#include "KTResetNotesButtonLAF.h"
#include "KTReverseButtonLAF.h"
#include "KTRootNotesToggleLAF.h"
#include "KTScaleComboLAF.h"
#include "KTSliderLAF.h"
#include "KTTempoLabelLAF.h"
#include "KTTempoSliderLAF.h"
#include "KTTransportToggleLAF.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{
    // Paints contact-sheet images that show controls under the project's look-and-feel classes in
    // seven states and at two sizes. The small factory templates each return a function that
    // builds one control for a given state, and the tables in paintButtons and
    // paintCombosAndSliders pair such functions with a caption, a size and a background. paintRows
    // measures a table first, then builds, sizes, paints and destroys a fresh control for each
    // cell. One Looks object per image is shared by its controls and must outlive them.
    // paintPopups calls the menu and title-bar drawing methods directly, since those need no
    // control. The section objects at the end hand the three painters over under a name.
    enum State { normal, hover, pressed, on, onPressed, disabled, disabledOn, numStates };
    // Indexed by State, so the order must match the enum. The array is sized by numStates: a state
    // added without a name here would compile and leave a null pointer to be drawn as a caption.
    const char* const stateNames[numStates] = { "normal", "hover", "pressed", "on", "on+pressed", "disabled", "disabled+on" };

    constexpr int labelWidth = 190;
    constexpr int margin = 8;
    constexpr int captionHeight = 12;

    /** One instance of every class, alive while the controls that use them are painted. */
    struct Looks
    {
        KTTempoLabelLAF tempoLabel;
        KTHeaderButtonLAF header;
        KTTempoSliderLAF tempoSlider;
        KTBevelButtonLAF bevel;
        KTAllRiffAtonceButtonLAF allRiffs;
        KTReverseButtonLAF reverse;
        KTResetNotesButtonLAF resetNotes;
        KTScaleComboLAF scaleCombo;
        KTLockButtonLAF lock;
        KTRangeSliderLAF rangeSlider;
        KTRootNotesToggleLAF rootNotes;
        KTPitchScrollBarLAF pitchScrollBar;
        KTSliderLAF slider;
        KTQuantizeComboLAF quantizeCombo;
        KTComboLAF combo;
        KTLabelModeButtonLAF labelMode;
        KTModeButtonLAF mode;
        KTTransportToggleLAF transport;
        KTBottomButtonLAF bottom;
        KTOctaveButtonLAF octave;
        KTPanelButtonLAF panel;
        KTMidiDevicesTabsLAF tabs;
        KTMidiMappingComboLAF midiMappingCombo;
        KTFastPresetComboLAF fastPresetCombo;
        KTFastPresetsToggleLAF fastPresetsToggle;
        KTDefaultLAF defaultLook;
    };

    using Factory = std::function<std::unique_ptr<juce::Component> (Looks&, State)>;

    // One table line of a sheet. Width and height are the size at scale 1, and paintRows doubles
    // both for the second group. It calls make 14 times per row, once for each of the seven states
    // at each size.
    struct Row
    {
        juce::String name;
        int width, height;
        juce::Colour background;
        Factory make;
    };

    // Disabled+on counts as on, so a factory shows its "on" value in three of the seven columns.
    bool isOn (State s)        { return s == on || s == onPressed || s == disabledOn; }
    bool isPressed (State s)   { return s == pressed || s == onPressed; }
    bool isDisabled (State s)  { return s == disabled || s == disabledOn; }

    // Puts a button into a state without a mouse and without telling listeners. The state is
    // forced last because JUCE's Button works out its own state again when its enablement changes,
    // which would undo a forced hover or press.
    void applyButtonState (juce::Button& b, State s)
    {
        b.setToggleState (isOn (s), juce::dontSendNotification);
        b.setEnabled (! isDisabled (s));
        // Only hover, pressed and on+pressed leave the normal state. On, disabled and disabled+on
        // fall through to buttonNormal and differ by the toggle and enabled flags set above.
        b.setState (isPressed (s) ? juce::Button::buttonDown : s == hover ? juce::Button::buttonOver : juce::Button::buttonNormal);
    }

    // Takes a pointer to a member of Looks, not a look itself, because the tables are written
    // before paintRows creates its Looks. The returned function applies that pointer to the object
    // it is given. Everything is captured by value, so the factory can outlive this call.
    template <typename Look>
    Factory textButton (Look Looks::* look, juce::String text, juce::String name = {})
    {
        return [=] (Looks& looks, State s) -> std::unique_ptr<juce::Component>
        {
            auto b = std::make_unique<juce::TextButton> (text);
            // The constructor used the text as the component name too. This replaces the name
            // only, with an empty string by default, so the visible text stays and a look that
            // checks the name sees just what the row asked for, such as "floatButton".
            b->setName (name);
            b->setLookAndFeel (&(looks.*look));
            applyButtonState (*b, s);
            return b;
        };
    }

    // Captures the image as a bare pointer, so the drawable must still exist when paintRows runs
    // the factory. It must not be null either, as JUCE's DrawableButton requires a normal image.
    template <typename Look>
    Factory drawableButton (Look Looks::* look, juce::String name, const juce::Drawable* image)
    {
        return [=] (Looks& looks, State s) -> std::unique_ptr<juce::Component>
        {
            auto b = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
            // Only the normal image is given. DrawableButton falls back to it for the other
            // states, so differences between the cells come from the look and the button's state,
            // not from another picture.
            b->setImages (image);
            b->setLookAndFeel (&(looks.*look));
            applyButtonState (*b, s);
            return b;
        };
    }

    /** "on" opens the popup the way a click does (the popup window itself is not shown). */
    template <typename Look>
    Factory comboBox (Look Looks::* look, juce::StringArray items, int normalIndex, int onIndex)
    {
        // Hover and pressed give the same box as normal, because only the selection and the
        // enabled flag depend on the state. Opening the popup is left to openPopupIfOn, which
        // needs the box to have its bounds first.
        return [=] (Looks& looks, State s) -> std::unique_ptr<juce::Component>
        {
            auto box = std::make_unique<juce::ComboBox>();
            // Item ids start at 1 because JUCE reserves 0 for "nothing selected". The two indices
            // passed to the factory are positions in the list and start at 0.
            box->addItemList (items, 1);
            box->setLookAndFeel (&(looks.*look));
            box->setSelectedItemIndex (isOn (s) ? onIndex : normalIndex, juce::dontSendNotification);
            box->setEnabled (! isDisabled (s));
            return box;
        };
    }

    // Covers one-value and two-value styles with the same arguments. For a two-value style, value
    // and onValue are the upper thumb, and the lower thumb is worked out from the state.
    template <typename Look>
    Factory slider (Look Looks::* look, juce::Slider::SliderStyle style, double min, double max, double value, double onValue)
    {
        return [=] (Looks& looks, State s) -> std::unique_ptr<juce::Component>
        {
            auto sl = std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox);
            sl->setRange (min, max);
            sl->setLookAndFeel (&(looks.*look));
            sl->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

            // JUCE wants setMinAndMaxValues, not setValue, for two-value styles. With the range 0
            // to 127, value 96 and onValue 127, an "off" cell shows 48 to 96 and an "on" cell the
            // full 0 to 127. Halving the value suits a range that starts at 0; with a higher start
            // the lower thumb could fall below the minimum.
            if (sl->isTwoValue())
                sl->setMinAndMaxValues (isOn (s) ? min : value * 0.5, isOn (s) ? onValue : value, juce::dontSendNotification);
            else
                sl->setValue (isOn (s) ? onValue : value, juce::dontSendNotification);

            sl->setEnabled (! isDisabled (s));
            return sl;
        };
    }

    // Does nothing for controls that are not combo boxes. The press lands in the middle of the
    // local bounds, so call it after setBounds. A disabled box is left closed, which makes
    // disabled+on show the second selection without an open popup.
    void openPopupIfOn (juce::Component& c, State s)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c); box != nullptr && isOn (s) && box->isEnabled())
            zotune::test::MouseGesture (*box).press (box->getLocalBounds().getCentre().toFloat());
    }

    // Works in two passes over the rows, because the image must have its final size before
    // anything is drawn. The sums in the first pass have to follow the steps of x and y in the
    // second, or cells would run off the image or leave a gap.
    juce::Image paintRows (const std::vector<Row>& rows)
    {
        int width = labelWidth;
        // Both sizes stand side by side, seven cells each. A control 110 wide needs 190 + 7 * 118
        // + 7 * 228 = 2612 pixels, and the widest row sets the width for the sheet.
        for (const auto& r : rows)
            width = juce::jmax (width, labelWidth + numStates * (r.width + margin) + numStates * (2 * r.width + margin));

        int height = margin;
        // A control 28 high takes 12 + 56 + 24 = 92 pixels. The drawing loop reaches the same
        // number as a rowHeight of 84 plus one margin.
        for (const auto& r : rows)
            height += captionHeight + 2 * r.height + 3 * margin;

        // The software image type keeps the pixels in ordinary memory instead of a platform's
        // native image, and the image starts out cleared.
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (KTColours::panelBackground.darker (0.6f));
        g.setFont (KTFonts::book (12.0f, 0.0f));

        // Declared outside the loops, so it is destroyed after the last control that points into
        // it. The rows share these instances, so anything a look remembers from one cell is still
        // there in the next.
        Looks looks;
        int y = margin;

        for (const auto& row : rows)
        {
            // Leaves room for the double-size cells. The single-size cells start at the same top
            // edge and have empty space below them.
            const auto rowHeight = captionHeight + 2 * row.height + 2 * margin;
            g.setColour (KTColours::sliderInactive);
            g.setFont (KTFonts::book (12.0f, 0.0f));
            g.drawFittedText (row.name, { 6, y, labelWidth - 12, rowHeight }, juce::Justification::centredLeft, 3);

            // Not set back between the two sizes, so the double-size group continues to the right
            // of the first.
            int x = labelWidth;

            for (int scale = 1; scale <= 2; ++scale)
            {
                for (int s = 0; s < numStates; ++s)
                {
                    // The larger size comes from larger bounds, not from a scaled Graphics. The
                    // look has to lay itself out again at double size, which shows any measure
                    // that does not grow with the control.
                    const juce::Rectangle<int> cell (x, y + captionHeight, row.width * scale, row.height * scale);

                    g.setColour (KTColours::sliderInactive);
                    g.setFont (KTFonts::book (9.0f, 0.0f));
                    // The caption gets only the cell's width, so on a narrow control such as the
                    // 16 pixel scroll bar a long state name is cut off with an ellipsis.
                    g.drawText (stateNames[s], x, y, cell.getWidth(), captionHeight, juce::Justification::centredLeft, true);

                    g.setColour (row.background);
                    g.fillRect (cell);

                    // A new control for each cell keeps toggle, selection and popup state from
                    // reaching the next one.
                    auto control = row.make (looks, (State) s);
                    control->setBounds (0, 0, cell.getWidth(), cell.getHeight());
                    openPopupIfOn (*control, (State) s);

                    {
                        juce::Graphics::ScopedSaveState saved (g);
                        // The clip is set before the origin moves because cell is in image
                        // coordinates. It keeps a look that draws outside its bounds from painting
                        // over neighbouring cells.
                        g.reduceClipRegion (cell);
                        g.setOrigin (cell.getPosition());
                        // Paints the control and its children straight into the sheet, with no
                        // window or parent. The false keeps the component's own alpha in effect.
                        control->paintEntireComponent (g, false);
                    }

                    // Destroys the control while looks is still alive. A combo box that was opened
                    // dismisses its menu in its destructor, before the next cell is built.
                    control = nullptr;
                    x += cell.getWidth() + margin;
                }
            }

            y += rowHeight + margin;
        }

        return image;
    }

    // Several rows share one class and differ only in text, component name or image, to show how
    // the class reacts to each. A class that gains another special text needs a row of its own
    // here.
    juce::Image paintButtons()
    {
        // The rows keep raw pointers from these image holders until paintRows returns, so the
        // images must stay loaded for that long.
        const auto& im = KTImages::images();

        return paintRows ({
            { "KTTempoLabelLAF \"120.00 BPM\"", 110, 28, KTColours::editorBackground, textButton (&Looks::tempoLabel, "120.00 BPM") },
            { "KTHeaderButtonLAF \"Copy\"", 80, 28, KTColours::editorBackground, textButton (&Looks::header, "Copy") },
            { "KTHeaderButtonLAF floatButton", 80, 28, KTColours::editorBackground, textButton (&Looks::header, "Float", "floatButton") },
            { "KTHeaderButtonLAF key \"C#\"", 40, 28, KTColours::panelBackground, textButton (&Looks::header, "C#") },
            { "KTHeaderButtonLAF drawable \"synth\"", 60, 28, KTColours::panelBackground, drawableButton (&Looks::header, "synth", im.synthInactive.get()) },
            { "KTHeaderButtonLAF drawable other", 60, 28, KTColours::panelBackground, drawableButton (&Looks::header, "save", im.save.get()) },
            { "KTBevelButtonLAF (dice)", 46, 46, KTColours::panelBackground, drawableButton (&Looks::bevel, "dice", im.dice.get()) },
            { "KTAllRiffAtonceButtonLAF \"ALL\"", 50, 40, KTColours::panelBackground, textButton (&Looks::allRiffs, "ALL") },
            { "KTReverseButtonLAF \"R\"", 30, 30, KTColours::panelBackground, textButton (&Looks::reverse, "R") },
            { "KTResetNotesButtonLAF", 40, 30, KTColours::panelBackground, textButton (&Looks::resetNotes, {}) },
            { "KTLockButtonLAF \"Notes\"", 110, 34, KTColours::panelBackground, textButton (&Looks::lock, "Notes") },
            { "KTLockButtonLAF \"Steps\"", 110, 34, KTColours::panelBackground, textButton (&Looks::lock, "Steps") },
            { "KTLockButtonLAF other text", 110, 34, KTColours::panelBackground, textButton (&Looks::lock, "Other") },
            { "KTRootNotesToggleLAF", 110, 24, KTColours::panelBackground, textButton (&Looks::rootNotes, "ignored") },
            { "KTLabelModeButtonLAF", 90, 30, KTColours::panelBackground, textButton (&Looks::labelMode, "Velocity") },
            { "KTModeButtonLAF \"Pitch\"", 44, 36, KTColours::panelBackground, textButton (&Looks::mode, "Pitch") },
            { "KTModeButtonLAF \"Duration\"", 44, 36, KTColours::panelBackground, textButton (&Looks::mode, "Duration") },
            { "KTModeButtonLAF \"Velocity\"", 44, 36, KTColours::panelBackground, textButton (&Looks::mode, "Velocity") },
            { "KTModeButtonLAF \"Density\"", 44, 36, KTColours::panelBackground, textButton (&Looks::mode, "Density") },
            { "KTModeButtonLAF other text", 44, 36, KTColours::panelBackground, textButton (&Looks::mode, "Other") },
            { "KTTransportToggleLAF \"Play\"", 90, 34, KTColours::panelBackground, textButton (&Looks::transport, "Play") },
            { "KTBottomButtonLAF", 70, 30, KTColours::panelBackground, textButton (&Looks::bottom, "Shift") },
            { "KTOctaveButtonLAF", 44, 30, KTColours::panelControl, textButton (&Looks::octave, "+12") },
            { "KTPanelButtonLAF", 90, 28, KTColours::popupBackground, textButton (&Looks::panel, "Save") },
            { "KTFastPresetsToggleLAF", 100, 26, KTColours::editorBackground, textButton (&Looks::fastPresetsToggle, "Presets") },
            { "KTDefaultLAF", 90, 28, KTColours::editorBackground, textButton (&Looks::defaultLook, "Cancel") },
        });
    }

    // Here "on" has no single meaning: it opens a combo box, moves a slider or scroll bar, brings
    // the second tab to the front or changes the editor's text. Captions spell it out where it is
    // not obvious. Controls without a ready factory use a lambda in the table.
    juce::Image paintCombosAndSliders()
    {
        return paintRows ({
            { "KTScaleComboLAF (on = open)", 150, 30, KTColours::panelBackground,
              comboBox (&Looks::scaleCombo, { "Major", "Natural Minor", "Harmonic Minor" }, 0, 1) },
            { "KTQuantizeComboLAF (on = open)", 80, 30, KTColours::panelBackground,
              comboBox (&Looks::quantizeCombo, { "1/4", "1/8", "1/16" }, 2, 1) },
            { "KTComboLAF (on = open)", 150, 30, KTColours::popupBackground,
              comboBox (&Looks::combo, { "All MIDI inputs", "Device 2" }, 0, 1) },
            { "KTMidiMappingComboLAF \"-\" / on: CC 74", 60, 26, KTColours::popupBackground,
              comboBox (&Looks::midiMappingCombo, { "-", "CC 1", "CC 74" }, 0, 2) },
            { "KTFastPresetComboLAF \"-\" / on: slot 3", 50, 26, KTColours::popupBackground,
              comboBox (&Looks::fastPresetCombo, { "-", "1", "2", "3" }, 0, 3) },
            { "KTTempoSliderLAF 120 / on 200 BPM", 160, 20, KTColours::editorBackground,
              slider (&Looks::tempoSlider, juce::Slider::LinearHorizontal, 20.0, 300.0, 120.0, 200.0) },
            { "KTSliderLAF 30 / on 80", 120, 18, KTColours::panelBackground,
              slider (&Looks::slider, juce::Slider::LinearBar, 0.0, 100.0, 30.0, 80.0) },
            { "KTRangeSliderLAF two-value", 20, 80, KTColours::panelBackground,
              slider (&Looks::rangeSlider, juce::Slider::TwoValueVertical, 0.0, 127.0, 96.0, 127.0) },
            { "KTRangeSliderLAF one value", 20, 80, KTColours::panelBackground,
              slider (&Looks::rangeSlider, juce::Slider::LinearVertical, 0.0, 127.0, 64.0, 127.0) },
            { "KTPitchScrollBarLAF", 16, 90, KTColours::panelBackground,
              [] (Looks& looks, State s) -> std::unique_ptr<juce::Component>
              {
                  auto bar = std::make_unique<juce::ScrollBar> (true);
                  bar->setLookAndFeel (&looks.pitchScrollBar);
                  // The limits come first because setCurrentRange constrains the thumb to them,
                  // and a new scroll bar only spans 0 to 1.
                  bar->setRangeLimits (0.0, 128.0, juce::dontSendNotification);
                  // The thumb covers 32 of 128 units, a quarter of the track. It sits at 60 to 92
                  // normally and at 0 to 32, against one end, when on.
                  bar->setCurrentRange (isOn (s) ? 0.0 : 60.0, 32.0, juce::dontSendNotification);
                  bar->setEnabled (! isDisabled (s));
                  return bar;
              } },
            { "KTMidiDevicesTabsLAF (on: 2nd front)", 260, 28, KTColours::popupBackground,
              [] (Looks& looks, State s) -> std::unique_ptr<juce::Component>
              {
                  auto bar = std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop);
                  bar->setLookAndFeel (&looks.tabs);
                  // The tabs must exist before one is chosen, since JUCE treats an index without a
                  // tab as no selection. The index -1 appends, so "MIDI Outputs" becomes tab 1.
                  for (auto name : { "MIDI CC Inputs", "MIDI Outputs" })
                      bar->addTab (name, KTColours::controlBackground, -1);
                  bar->setCurrentTabIndex (isOn (s) ? 1 : 0, false);
                  bar->setEnabled (! isDisabled (s));
                  return bar;
              } },
            { "KTDefaultLAF text editor", 140, 28, KTColours::popupBackground,
              [] (Looks& looks, State s) -> std::unique_ptr<juce::Component>
              {
                  auto editor = std::make_unique<juce::TextEditor>();
                  editor->setLookAndFeel (&looks.defaultLook);
                  // A colour set on the component itself wins over the look's, so these two lines
                  // fix the background and hide the plain outline whatever the look defines.
                  editor->setColour (juce::TextEditor::backgroundColourId, KTColours::controlBackground);
                  editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
                  editor->setText (isOn (s) ? "My riff" : "Preset name");
                  editor->setEnabled (! isDisabled (s));
                  return editor;
              } },
        });
    }

    /** Popup menus as the framework draws them: background, then items (plain, under the
        mouse, ticked, separator, inactive, menu-coloured), at the item heights each class
        asks for, at two sizes. */
    juce::Image paintPopups()
    {
        Looks looks;
        // The pointers refer to members of looks above, so looks has to stay alive until the last
        // menu is drawn.
        struct Menu { const char* name; juce::LookAndFeel* look; };
        const Menu menus[] = { { "KTScaleComboLAF", &looks.scaleCombo }, { "KTQuantizeComboLAF", &looks.quantizeCombo },
                               { "KTComboLAF", &looks.combo }, { "KTMidiMappingComboLAF", &looks.midiMappingCombo },
                               { "KTFastPresetComboLAF", &looks.fastPresetCombo } };

        constexpr int menuWidth = 170;
        // Each menu takes 170 + 20 pixels at size 1 and 340 + 20 at size 2, which is 3 * 170 + 40
        // = 550. Five menus and the left border make 2770, and another entry in menus widens the
        // sheet by itself. The height of 440 is fixed.
        const int width = 20 + (int) std::size (menus) * (3 * menuWidth + 40);
        juce::Image image (juce::Image::ARGB, width, 440, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (KTColours::panelBackground.darker (0.6f));

        int x = 20;
        for (const auto& menu : menus)
        {
            for (int scale = 1; scale <= 2; ++scale)
            {
                // The standard height handed to the class is 22, then 44. The class answers with
                // its own height for each, so the two sizes show whether it follows the request.
                const auto standard = 22 * scale;
                const auto w = menuWidth * scale;
                int itemHeight = 0, separatorHeight = 0, ignored = 0;
                // The method returns its results through the last two arguments. The ideal width
                // is dropped, because the menus are drawn at a common width to make them easy to
                // compare.
                menu.look->getIdealPopupMenuItemSize ("Item", false, standard, ignored, itemHeight);
                menu.look->getIdealPopupMenuItemSize ({}, true, standard, ignored, separatorHeight);

                const auto red = juce::Colours::red;
                // A null colour means the item has none of its own. The pointer in the last item
                // refers to the local red, which lives as long as the array.
                struct Item { juce::String text; bool separator, active, highlighted, ticked; const juce::Colour* colour; };
                // "Inactive" is also highlighted, to show what a class does when the mouse is over
                // an item that can't be chosen.
                const Item items[] = { { "Major", false, true, false, false, nullptr },
                                       { "Under mouse", false, true, true, false, nullptr },
                                       { "Ticked", false, true, false, true, nullptr },
                                       { {}, true, false, false, false, nullptr },
                                       { "Inactive", false, false, true, false, nullptr },
                                       { "Menu colour", false, true, false, false, &red } };

                // The menu's height is five items and one separator. If a class answered 22 and
                // 10, the total would be 5 * 22 + 10 = 120. The background and the clip use this
                // sum, so it must be taken over the same items as the drawing below.
                int total = 0;
                for (const auto& item : items)
                    total += item.separator ? separatorHeight : itemHeight;

                g.setColour (KTColours::whiteText);
                g.setFont (KTFonts::book (12.0f, 0.0f));
                g.drawText (menu.name, x, 6, w, 18, juce::Justification::centredLeft, true);

                {
                    juce::Graphics::ScopedSaveState saved (g);
                    // The origin moves first here, so the clip rectangle and the item positions
                    // are relative to the menu's own top left corner.
                    g.setOrigin ({ x, 30 });
                    g.reduceClipRegion (0, 0, w, total);
                    menu.look->drawPopupMenuBackground (g, w, total);

                    int y = 0;
                    for (const auto& item : items)
                    {
                        const auto h = item.separator ? separatorHeight : itemHeight;
                        menu.look->drawPopupMenuItem (g, { 0, y, w, h }, item.separator, item.active, item.highlighted, item.ticked,
                                                      false, item.text, {}, nullptr, item.colour);
                        y += h;
                    }
                }

                x += w + 20;
            }
        }

        // The standalone window's title bar, inactive (a window without a desktop peer is never active).
        juce::DocumentWindow window ("Zotune", KTColours::editorBackground, 0, false);
        for (int scale = 1; scale <= 2; ++scale)
        {
            juce::Graphics::ScopedSaveState saved (g);
            // The bars lie at y = 300 and y = 360 and the second ends at 404, inside the fixed
            // height. Menus start at y = 30, so one taller than 270 pixels at the left would be
            // painted over.
            g.setOrigin ({ 20, 300 + (scale - 1) * 60 });
            g.reduceClipRegion (0, 0, 400 * scale, 22 * scale);
            // The title gets the space from x = 40 with 120 pixels held back in total: 280 wide at
            // size 1 and 680 at size 2. There is no icon, and the last argument asks for a title
            // that is not forced to the left.
            looks.defaultLook.drawDocumentWindowTitleBar (window, g, 400 * scale, 22 * scale, 40, 400 * scale - 120, nullptr, false);
        }

        return image;
    }

    // Built during static initialisation, so it is given a function to call and not a finished
    // image.
    const ContactSheetSection buttonsSection { "laf-buttons", [] { return paintButtons(); } };
    const ContactSheetSection combosSection { "laf-combos-sliders", [] { return paintCombosAndSliders(); } };
    const ContactSheetSection popupsSection { "laf-popups", [] { return paintPopups(); } };
}
