#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's default look: text buttons, text editors, the standalone window's
    title bar, and the windows the framework opens for the program (the file dialog and
    its alert windows: the overwrite question, the new-folder question and its notice). */
class KTDefaultLAF : public juce::LookAndFeel_V4
{
public:
    KTDefaultLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The face at 43 % of the height given: the framework asks with the height a button
        is about to get, before it has it, to size the button to its text. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** The whole text in the face it is drawn with, and half the height at each end,
        where the pill's round ends leave no room for text. */
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The colour of a text button's label: white while on or pressed, and for a button
        that acts when clicked; a toggle that is off, or a disabled button, is dimmed. */
    static juce::Colour getTextButtonLabelColour (const juce::TextButton&, bool shouldDrawButtonAsDown);

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    //==============================================================================
    /** Alert windows in the program's faces: the window lays its text out with these,
        so it is as wide as its text in them. */
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    /** The program's popup colour in a plain frame, and the icon inside the frame: the
        framework's own look lets it reach past the window's top left corner. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    /** Where an alert window's icon goes: inside the window, in the column that the
        window keeps free for it left of the text. Empty for an alert without an icon. */
    static juce::Rectangle<float> getAlertIconArea (const juce::AlertWindow&);
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;

    /** Tips (a learn box's command) in the program's bold face on its popup colour, one
        line, level with the point and beside it towards the middle. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The ground and frame of the program's tips: the framework's tooltips and the
        editor's notices alike. */
    static void fillTipBackground (juce::Graphics&, int width, int height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTDefaultLAF)
};
