#pragma once

#include "KTEntryPopup.h"

#include <functional>

/** The popup for typing a tempo in beats per minute, confirmed with "Set". It only
    reads the number; the editor's callback checks its range and applies it. */
class KTTempoPanel : public KTEntryPopup
{
public:
    explicit KTTempoPanel (KTManager& manager);
    ~KTTempoPanel() override;

    /** Receives the typed number (0 for an empty field); installed by the editor. */
    std::function<void (double)> onTempoSet;

    static constexpr int maxCharacters = 13;

private:
    void confirm (const juce::String& text) override;

    JUCE_DECLARE_NON_COPYABLE (KTTempoPanel)
};
