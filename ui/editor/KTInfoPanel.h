#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about panel: the product's name and version over the credits box. A click
    anywhere on it lands on the covering button, which the editor listens to and closes
    the panel. */
class KTInfoPanel : public juce::Component
{
public:
    /** A button the size of the panel that draws nothing. */
    class TransparentButton : public juce::Button
    {
    public:
        TransparentButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    KTInfoPanel();
    ~KTInfoPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    TransparentButton transparentButton;

private:
    JUCE_DECLARE_NON_COPYABLE (KTInfoPanel)
};
