#pragma once

#include "KTPanelButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KTManager;

/** The body the small entry popups share: one text field and one confirming button.
    The button (or Return in the field) hands the typed text to confirm() and then
    clicks the close button, which is never shown: the editor listens to it and hides
    the popup. */
class KTEntryPopup : public juce::Component
{
public:
    ~KTEntryPopup() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor textField;
    juce::TextButton confirmButton;
    juce::DrawableButton closeButton { {}, juce::DrawableButton::ImageFitted };

protected:
    /** fieldArea: the field's x, y, width and height in percent of the popup's size. */
    KTEntryPopup (KTManager& manager, const juce::String& buttonText, juce::Rectangle<float> fieldArea);

    /** Called with the field's text when the button is clicked. */
    virtual void confirm (const juce::String& text) = 0;

    KTManager& manager;

private:
    KTPanelButtonLAF buttonLookAndFeel;
    const juce::Rectangle<float> fieldArea;

    JUCE_DECLARE_NON_COPYABLE (KTEntryPopup)
};
