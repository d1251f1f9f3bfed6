/*
 * Draws a static title card at half the default editor size, with the product name above the
 * version and both scaled from the current bounds.
 */
#include "KTPlainEditor.h"

KTPlainEditor::KTPlainEditor (KTProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setSize (KTGlobal::editorDefaultWidth / 2, KTGlobal::editorDefaultHeight / 2);
}

KTPlainEditor::~KTPlainEditor() = default;

void KTPlainEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1f24));
    g.setColour (juce::Colours::white);

    auto area = getLocalBounds().reduced (getWidth() / 10, getHeight() / 4);
    // removeFromTop also shrinks area, leaving the version the lower third: a 300-pixel-high
    // editor gives 150 after the inset, split 100 and 50.
    const auto nameArea = area.removeFromTop (area.getHeight() * 2 / 3);

    g.setFont (juce::Font ((float) nameArea.getHeight() * 0.6f, juce::Font::bold));
    g.drawFittedText (KTGlobal::productName, nameArea, juce::Justification::centred, 1);

    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (juce::Font ((float) area.getHeight() * 0.5f));
    g.drawFittedText (juce::String ("Version ") + KTGlobal::versionString, area, juce::Justification::centred, 1);
}
