#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text button whose action repeats while it is held: once on the press or on the
    release (as the button triggers), and from firstRepeatMs after the press every
    intervalMs while the pointer stays down over it.

    The repeat follows the mouse events the button receives, not the system's global
    mouse state, so it holds for any press the button was given. */
class KTRepeatingButton : public juce::TextButton,
                          private juce::Timer
{
public:
    KTRepeatingButton (int firstRepeatMs, int intervalMs);
    ~KTRepeatingButton() override;

    /** Runs on every click of the button and on every repeat. */
    std::function<void()> onAction;

    bool isHeld() const noexcept              { return held; }
    int getFirstRepeatMs() const noexcept     { return firstRepeatMs; }
    int getRepeatIntervalMs() const noexcept  { return intervalMs; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void clicked() override;

private:
    const int firstRepeatMs, intervalMs;
    bool held = false;
    bool pointerOver = false;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTRepeatingButton)
};
