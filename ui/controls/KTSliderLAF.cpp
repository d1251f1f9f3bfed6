#include "KTSliderLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

void KTSliderLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                    juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto bounds = slider.getLocalBounds().toFloat();

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (KTDrawing::pill (bounds));
    g.fillAll (KTColours::editorBackground);

    // These sliders all run from 0 to 100, so the value is the filled percentage.
    g.setColour (KTColours::blueButtonsAndSliders);
    g.fillRect (KTDrawing::area (0.0f, 0.0f, KTDrawing::percent (bounds.getWidth(), (float) slider.getValue()), bounds.getHeight()));
}
