#include "KTBevelButtonLAF.h"

#include "KTColours.h"
#include "KTDrawing.h"

void KTBevelButtonLAF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();

    // The dark plate shifted down and right leaves a thin light edge at the top and left.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (KTDrawing::pill (bounds));
    KTDrawing::fillPill (g, bounds, KTColours::greyText.withAlpha ((juce::uint8) 0x1a));
    KTDrawing::fillPill (g, bounds.translated (0.5f, 1.0f), KTColours::editorBackground);
}
