/*
 * Builds a small popup with one text field and one button, and sends both ways of confirming down
 * one path. Return clicks the button, the button's handler passes the text to the subclass's
 * confirm() and then clicks the hidden close button, whose listener does the hiding. Sizes are
 * percentages of the popup, so resized() also has to restyle the text.
 */
#include "KTEntryPopup.h"

#include "KTColours.h"
#include "KTDrawing.h"
#include "KTFonts.h"

KTEntryPopup::KTEntryPopup (KTManager& m, const juce::String& buttonText, juce::Rectangle<float> area)
    : manager (m), fieldArea (area)
{
    textField.setJustification (juce::Justification::centred);
    textField.setColour (juce::TextEditor::backgroundColourId, KTColours::editorBackground);
    textField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::textColourId, KTColours::whiteText);
    textField.setColour (juce::CaretComponent::caretColourId, KTColours::whiteText);
    textField.setColour (juce::TextEditor::highlightColourId, KTColours::gradientLeft);
    textField.onReturnKey = [this] { confirmButton.triggerClick(); };
    addAndMakeVisible (textField);

    confirmButton.setButtonText (buttonText);
    confirmButton.setLookAndFeel (&buttonLookAndFeel);
    confirmButton.onClick = [this]
    {
        confirm (textField.getText());
        // Clicked whatever confirm() made of the text, so a subclass that rejects an entry still
        // closes the popup. JUCE posts a triggered click as a message, so confirm() has returned
        // before the close button's listeners hear it.
        closeButton.triggerClick();
    };
    addAndMakeVisible (confirmButton);

    addChildComponent (closeButton);
}

KTEntryPopup::~KTEntryPopup()
{
    // The look is declared after the button and so is destroyed before it; the button must let go
    // of it first.
    confirmButton.setLookAndFeel (nullptr);
}

void KTEntryPopup::paint (juce::Graphics& g)
{
    KTDrawing::fillRounded (g, getLocalBounds().toFloat(), KTDrawing::percent (getWidth(), 2.0f),
                            KTColours::controlBackground);
}

void KTEntryPopup::resized()
{
    const auto W = getWidth(), H = getHeight();

    textField.setBounds (KTDrawing::area (KTDrawing::pixels (W, fieldArea.getX()), KTDrawing::pixels (H, fieldArea.getY()),
                                          KTDrawing::pixels (W, fieldArea.getWidth()), KTDrawing::pixels (H, fieldArea.getHeight())));
    confirmButton.setBounds (KTDrawing::area (KTDrawing::pixels (W, 20.0f), KTDrawing::pixels (H, 58.0f),
                                              KTDrawing::pixels (W, 60.0f), KTDrawing::pixels (H, 24.0f)));

    const auto font = KTFonts::extrabold (KTDrawing::percent (textField.getHeight(), 53.0f), 0.1f);
    textField.setFont (font);
    // setFont alone styles only text entered later; this restyles what is already in the field.
    textField.applyFontToAllText (font);
    // The top indent centres the line: a field 40 high with a font 20 high gets (40 - 20) / 2 =
    // 10. A font taller than the field gets 0.
    textField.setIndents (4, juce::jmax (0, (int) ((float) textField.getHeight() - font.getHeight()) / 2));

    // Re-placing the caret scrolls the text so that it stays in view at the new size.
    textField.setCaretPosition (textField.getCaretPosition());
}
