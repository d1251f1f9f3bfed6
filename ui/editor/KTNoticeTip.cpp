#include "KTNoticeTip.h"

namespace
{
    constexpr int checkIntervalMs = 100;

    // About 16 characters a second, the pace of someone reading an unexpected message,
    // and never less than it takes to notice the tip and start reading.
    constexpr double readingMsPerCharacter = 60.0;
    constexpr double shortestReadingMs = 2500.0;
}

KTNoticeTip::KTNoticeTip()
    : juce::Component ("notice"),
      clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

KTNoticeTip::~KTNoticeTip()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    stopTimer();
}

double KTNoticeTip::readingTimeMs (const juce::String& t)
{
    return juce::jmax (shortestReadingMs, readingMsPerCharacter * (double) t.length());
}

void KTNoticeTip::show (const juce::String& t, juce::Point<int> at)
{
    text = t;
    const auto* parent = getParentComponent();
    setBounds (getLookAndFeel().getTooltipBounds (text, at, parent != nullptr ? parent->getLocalBounds()
                                                                              : juce::Rectangle<int>()));
    shownAt = clock();
    askedAway = false;
    setVisible (true);
    toFront (false);
    repaint();
    startTimer (checkIntervalMs);
}

void KTNoticeTip::hide()
{
    stopTimer();
    text.clear();
    askedAway = false;
    setVisible (false);
}

juce::String KTNoticeTip::getText() const
{
    return isVisible() ? text : juce::String();
}

void KTNoticeTip::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight());
}

void KTNoticeTip::mouseDown (const juce::MouseEvent&)
{
    userAskedItAway();
}

void KTNoticeTip::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    userAskedItAway();
}

void KTNoticeTip::userAskedItAway()
{
    if (! isVisible())
        return;

    // A click that comes before the text could be read (often the next move of a user
    // who did not expect a message) only ends it once it could.
    if (isBeingRead())
        askedAway = true;
    else
        hide();
}

bool KTNoticeTip::isBeingRead() const
{
    return clock() - shownAt < readingTimeMs (text);
}

void KTNoticeTip::timerCallback()
{
    if (isBeingRead())
        return;

    if (askedAway || pointerIsOutsideTheProgram())
        hide();
}

bool KTNoticeTip::pointerIsOutsideTheProgram()
{
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    return pointer.isTouch() || pointer.getComponentUnderMouse() == nullptr;
}
