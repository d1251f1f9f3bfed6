/*
 * Fills the whole component with one flat colour on each paint.
 */
#include "KTTopMaskArea.h"

#include "KTColours.h"

KTTopMaskArea::KTTopMaskArea() = default;

KTTopMaskArea::~KTTopMaskArea() = default;

void KTTopMaskArea::paint (juce::Graphics& g)
{
    g.fillAll (KTColours::editorBackground);
}
