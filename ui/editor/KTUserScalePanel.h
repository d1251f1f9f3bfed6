#pragma once

#include "KTEntryPopup.h"

#include <functional>

/** The popup for naming a new user scale, confirmed with "Save". The editor's callback
    saves the scale; an empty name reaches it and saves nothing. */
class KTUserScalePanel : public KTEntryPopup
{
public:
    explicit KTUserScalePanel (KTManager& manager);
    ~KTUserScalePanel() override;

    /** Receives the name as typed; installed by the editor. */
    std::function<void (juce::String)> onSaveScale;

private:
    void confirm (const juce::String& text) override;

    JUCE_DECLARE_NON_COPYABLE (KTUserScalePanel)
};
