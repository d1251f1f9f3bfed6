#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The tip in which the editor tells the user something at a control: that an action did
    nothing, or that a save failed. It lies inside the editor, above its panels, in the
    look of the program's tips, and takes no clicks.

    It shows its whole text at every size of the editor: in the editor's proportions, in
    as many lines as the text needs, beside its control and never past the editor's
    edges. It stays at its control when the control or the editor is laid out again.

    What it tells must be read: for a reading time that grows with the text it stays,
    whatever the user does; a click or the pointer leaving the program's windows meanwhile
    takes it away when that time is up. After it, the next click takes it away, and so
    does the pointer leaving. The press that made it tell is not one of those clicks.
    Message thread only. */
class KTNoticeTip : public juce::Component,
                    private juce::Timer
{
public:
    KTNoticeTip();
    ~KTNoticeTip() override;

    /** Shows text level with a control inside the parent, beside it towards the parent's
        middle (the look's place for a tip), inside the parent. */
    void show (const juce::String& text, juce::Component& control);
    void hide();

    /** The text shown; empty while hidden. */
    juce::String getText() const;

    /** The control the text is shown at; nullptr while hidden. */
    juce::Component* getControl() const;

    /** The text as it is drawn, in the tip's own coordinates: every character of it, in
        the lines it is broken into. */
    const juce::GlyphArrangement& getLaidOutText() const noexcept     { return laidOutText; }

    /** How long a text stays whatever the user does, in milliseconds: a couple of
        seconds, longer for a longer text. */
    static double readingTimeMs (const juce::String& text);

    /** The clock of the reading time, in milliseconds (the system's; tests set one of
        their own). */
    std::function<double()> clock;

    void paint (juce::Graphics&) override;
    void parentSizeChanged() override;

    // Heard from every component of the program, as a global mouse listener.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    /** Hears the control move or change size, itself or with any component it lies in. */
    class ControlWatcher;

    void timerCallback() override;
    void userAskedItAway();
    bool isBeingRead() const;
    static bool pointerIsOutsideTheProgram();

    /** Lays the text out for the parent's current size and puts the tip at its control. */
    void placeAtControl();

    juce::String text;
    juce::Component::SafePointer<juce::Component> control;
    std::unique_ptr<ControlWatcher> controlWatcher;
    juce::Rectangle<int> controlArea;       // where the control was last seen, in the parent
    juce::GlyphArrangement laidOutText;
    double shownAt = 0.0;
    bool askedAway = false;
    juce::Time pressThatTold;               // the press during which it was told, if any

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTNoticeTip)
};
