#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tip in which the editor tells the user something at a control: that an action did
    nothing, or that a save failed. It lies inside the editor, above its panels, in the
    look of the program's tips, and takes no clicks.

    What it tells must be read: for a reading time that grows with the text it stays,
    whatever the user does; a click or the pointer leaving the program's windows meanwhile
    takes it away when that time is up. After it, the next click takes it away, and so
    does the pointer leaving. Message thread only. */
class KTNoticeTip : public juce::Component,
                    private juce::Timer
{
public:
    KTNoticeTip();
    ~KTNoticeTip() override;

    /** Shows text level with a point of the parent, beside it towards the parent's middle
        (the look's place for a tip), inside the parent. */
    void show (const juce::String& text, juce::Point<int> at);
    void hide();

    /** The text shown; empty while hidden. */
    juce::String getText() const;

    /** How long a text stays whatever the user does, in milliseconds: a couple of
        seconds, longer for a longer text. */
    static double readingTimeMs (const juce::String& text);

    /** The clock of the reading time, in milliseconds (the system's; tests set one of
        their own). */
    std::function<double()> clock;

    void paint (juce::Graphics&) override;

    // Heard from every component of the program, as a global mouse listener.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void timerCallback() override;
    void userAskedItAway();
    bool isBeingRead() const;
    static bool pointerIsOutsideTheProgram();

    juce::String text;
    double shownAt = 0.0;
    bool askedAway = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTNoticeTip)
};
