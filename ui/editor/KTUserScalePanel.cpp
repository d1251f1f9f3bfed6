/*
 * Passes the popup's confirmed text unchanged to onSaveScale, or drops it when no callback is set.
 */
#include "KTUserScalePanel.h"

KTUserScalePanel::KTUserScalePanel (KTManager& m)
    : KTEntryPopup (m, "Save", { 10.0f, 15.0f, 80.0f, 30.0f })
{
}

KTUserScalePanel::~KTUserScalePanel()
{
    onSaveScale = nullptr;
}

void KTUserScalePanel::confirm (const juce::String& text)
{
    if (onSaveScale)
        onSaveScale (text);
}
