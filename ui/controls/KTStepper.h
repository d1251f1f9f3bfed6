#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the infinity stepper and the root-notes stepper share: a number between
    minimum and maximum with a "dec" and an "inc" button.

    The owner sets value (and may move the bounds) from the model and repaints; the
    stepper reports its own changes only through onChange. Each button press moves the
    value by one, and a held button repeats, so a user can run through a range without
    clicking for every number; the value never leaves [minimum, maximum]. */
class KTStepper : public juce::Component
{
public:
    ~KTStepper() override;

    std::function<void (uint8_t)> onChange;
    uint8_t minimum = 0, maximum = 0;
    uint8_t value = 0;

    std::unique_ptr<juce::DrawableButton> incButton, decButton;

protected:
    KTStepper (uint8_t minimum, uint8_t maximum, const juce::Drawable& incImage, const juce::Drawable& decImage);

private:
    void step (int delta);

    JUCE_DECLARE_NON_COPYABLE (KTStepper)
};
