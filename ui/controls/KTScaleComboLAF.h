#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scale combo and its popup (the user-scale items paint through it too): the box
    joins its open popup with a straight lower edge; separators are thin grey bars. */
class KTScaleComboLAF : public juce::LookAndFeel_V4
{
public:
    KTScaleComboLAF();

    /** The same look with colours of the owner's choice (fixed from then on). */
    KTScaleComboLAF (juce::Colour labelText, juce::Colour menuBackground, juce::Colour tickedText);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    const juce::Colour labelTextColour;
    const juce::Colour menuBackgroundColour;
    const juce::Colour tickedTextColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTScaleComboLAF)
};
