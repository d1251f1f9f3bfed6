#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The close button of the side panels: named "close", the close icon (darker while
    pressed) inset by 30 % of the button's height on every side. The editor listens to
    it and slides its panel out. */
class KTPanelCloseButton : public juce::DrawableButton
{
public:
    KTPanelCloseButton();
    ~KTPanelCloseButton() override;

    juce::Rectangle<float> getImageBounds() const override;

private:
    JUCE_DECLARE_NON_COPYABLE (KTPanelCloseButton)
};
