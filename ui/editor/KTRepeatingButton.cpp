/*
 * Repeats a text button's action while it is held: the press starts a timer, drags record whether
 * the pointer is still over the button, and each tick may run the action until the release.
 */
#include "KTRepeatingButton.h"

KTRepeatingButton::KTRepeatingButton (int firstRepeat, int interval)
    : firstRepeatMs (firstRepeat), intervalMs (interval)
{
}

KTRepeatingButton::~KTRepeatingButton()
{
    stopTimer();
}

void KTRepeatingButton::mouseDown (const juce::MouseEvent& e)
{
    held = true;
    pointerOver = true;
    startTimer (firstRepeatMs);
    juce::TextButton::mouseDown (e);
}

void KTRepeatingButton::mouseDrag (const juce::MouseEvent& e)
{
    pointerOver = getLocalBounds().contains (e.getPosition());
    juce::TextButton::mouseDrag (e);
}

void KTRepeatingButton::mouseUp (const juce::MouseEvent& e)
{
    held = false;
    stopTimer();
    juce::TextButton::mouseUp (e);
}

void KTRepeatingButton::clicked()
{
    if (onAction != nullptr)
        onAction();
}

void KTRepeatingButton::timerCallback()
{
    if (! held || ! isEnabled())
    {
        stopTimer();
        return;
    }

    if (pointerOver && onAction != nullptr)
        onAction();

    // With 400 and 50, ticks come at 400, 450 and 500 ms: only the first one restarts the timer.
    if (getTimerInterval() != intervalMs)
        startTimer (intervalMs);
}
