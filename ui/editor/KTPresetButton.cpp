/*
 * Draws a slot button whose colours are worked out on timer ticks and only read when painting. One
 * timer serves both the beat pulse and the save flash, so it may stop only when the button is off
 * and the flash has run out. The mouse handlers share a flag that cuts a press short, so that its
 * remaining drag and release never reach the base button.
 */
#include "KTPresetButton.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"

const juce::String KTPresetButton::freeSlotText { "+" };

namespace
{
    constexpr int frameIntervalMs = 5;
    constexpr float flashStep = 0.02f;      // the flash fades over 50 frames

    juce::ColourGradient gradientBetween (juce::Colour from, juce::Colour to)
    {
        // The gradients serve only as colour lookups by position, so they get stops but no end
        // points.
        juce::ColourGradient gradient;
        gradient.addColour (0.0, from);
        gradient.addColour (1.0, to);
        return gradient;
    }
}

KTPresetButton::KTPresetButton (KTPlayhead& p)
    : playhead (p),
      pulseColour (KTColours::activePresetButton),
      pulseGradient (gradientBetween (KTColours::activePresetButton, KTColours::fastPresetsBlinking)),
      flashGradient (gradientBetween (juce::Colours::transparentBlack, KTColours::whiteText))
{
}

KTPresetButton::~KTPresetButton()
{
    stopTimer();
}

void KTPresetButton::flash()
{
    flashLevel = 1.0f;

    // The pulse may already be running the timer; resetting the level is then enough to restart
    // the fade.
    if (! isTimerRunning())
        startTimer (frameIntervalMs);
}

void KTPresetButton::endPressWithoutClick()
{
    pressEnded = true;
    setState (buttonNormal);
}

void KTPresetButton::clicked()
{
    // The manager's loaded-fast-preset notice then settles which slot stays on.
    setToggleState (true, juce::dontSendNotification);
}

void KTPresetButton::mouseDown (const juce::MouseEvent& e)
{
    // A flag left over from a press whose release never came must not swallow this one.
    pressEnded = false;
    juce::TextButton::mouseDown (e);
}

void KTPresetButton::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging would press the button again, and its release would then click it.
    if (! pressEnded)
        juce::TextButton::mouseDrag (e);
}

void KTPresetButton::mouseUp (const juce::MouseEvent& e)
{
    if (pressEnded)
    {
        pressEnded = false;
        setState (buttonNormal);
        return;
    }

    juce::TextButton::mouseUp (e);
}

void KTPresetButton::buttonStateChanged()
{
    if (! getToggleState())
    {
        // A flash that is still fading keeps the timer: it stops when the flash is over.
        if (! isFlashing())
            stopTimer();

        pulseColour = KTColours::fastPresetsBlinking;
    }
    else if (! isTimerRunning())
    {
        startTimer (frameIntervalMs);
    }
}

void KTPresetButton::timerCallback()
{
    if (flashLevel > 0.0f)
    {
        // The colour is taken before the step down, so the first tick shows the flash at its full
        // strength.
        flashColour = flashGradient.getColourAtPosition ((double) flashLevel);
        flashLevel -= flashStep;
    }
    else
    {
        flashColour = juce::Colours::transparentBlack;

        if (! getToggleState())
            stopTimer();
    }

    if (getToggleState())
    {
        const auto phase = juce::jlimit (0.0, 1.0, playhead.phase.load (std::memory_order_relaxed));
        // Half a sine turns the phase into a swing there and back: 0 gives position 0, 0.5 gives
        // 1, and 1 gives 0 again, so the colour does not jump when the phase wraps.
        pulseColour = pulseGradient.getColourAtPosition (std::sin (juce::MathConstants<double>::pi * phase));
    }

    repaint();
}

void KTPresetButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto isFree = getButtonText() == freeSlotText;

    // The order matters: a press shows over everything, and a free slot keeps its plain background
    // even while toggled on.
    const auto fill = isButtonDown    ? KTColours::activePresetButton
                    : isFree          ? KTColours::controlBackground
                    : getToggleState() ? pulseColour
                                      : KTColours::availablePresetButton;

    const auto corner = KTDrawing::percent (getWidth(), 20.0f);
    KTDrawing::fillRounded (g, bounds, corner, fill);

    if (! flashColour.isTransparent())
        KTDrawing::fillRounded (g, bounds, corner, flashColour);

    // Restoring the full width after the trim moves the whole box right, so the centred text
    // shifts by the trimmed amount.
    const auto textArea = bounds.withTrimmedLeft (KTDrawing::percent (getWidth(), 2.5f))
                                .withWidth (bounds.getWidth());
    g.setColour (isFree ? KTColours::greyText : KTColours::whiteText);
    g.setFont (KTFonts::extrabold (KTDrawing::percent (getHeight(), isFree ? 37.0f : 42.0f), 0.1f));
    g.drawText (getButtonText(), textArea, juce::Justification::centred, true);
}
