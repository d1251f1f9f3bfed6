#include "KTTempoPanel.h"

KTTempoPanel::KTTempoPanel (KTManager& m)
    : KTEntryPopup (m, "Set", { 20.0f, 15.0f, 60.0f, 30.0f })
{
    textField.setInputRestrictions (maxCharacters, "0123456789.");
}

KTTempoPanel::~KTTempoPanel()
{
    onTempoSet = nullptr;
}

void KTTempoPanel::confirm (const juce::String& text)
{
    // The framework's reading stops at the first character that does not fit a
    // number, so "1.2.3" is 1.2 and an empty field is 0.
    if (onTempoSet)
        onTempoSet (text.getDoubleValue());
}
