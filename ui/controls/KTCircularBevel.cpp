/*
 * Layers two offset fills inside a pill-shaped clip, and takes no mouse clicks.
 */
#include "KTCircularBevel.h"

#include "KTColours.h"

KTCircularBevel::KTCircularBevel()
{
    setInterceptsMouseClicks (false, false);
}

KTCircularBevel::~KTCircularBevel() = default;

void KTCircularBevel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    juce::Path pill;
    pill.addRoundedRectangle (0.0f, 0.0f, W, H, H * 0.5f);
    g.reduceClipRegion (pill);

    g.setColour (KTColours::greyText.withAlpha ((juce::uint8) 0x66));
    g.fillRoundedRectangle (-1.0f, -1.0f, W, H, H * 0.1f);
    // Shifted one pixel right and down, this covers the light fill except along the top and left.
    g.setColour (KTColours::editorBackground);
    g.fillRoundedRectangle (1.0f, 1.0f, W, H, H * 0.5f);
}
