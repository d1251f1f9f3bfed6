#pragma once

#include "KTScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KTManager;
class KTScaleComboLAF;

/** A user scale's entry in the scale menu: the scale's name, drawn by the scale combo's
    look, and a remove button at its right end.

    A press on the entry chooses the scale, as any menu entry does; the remove button
    removes the scale while the menu stays open (the control panel then rebuilds it). The
    entry keeps the scale it shows: another copy of the program may have removed it since
    and given its id to a new scale, which must not go in its place. */
class KTScalePopupItem : public juce::PopupMenu::CustomComponent
{
public:
    /** shown: the scale the entry shows, which its remove button removes. */
    KTScalePopupItem (KTManager& manager, const KTScaleType& shown, juce::ComboBox* combo, KTScaleComboLAF* laf);
    ~KTScalePopupItem() override;

    juce::Button& getRemoveButton() noexcept     { return *removeButton; }

    /** Called with what the user must be told when the removal could not be saved (the
        scale then stays). The entry may be gone by then: the call is kept apart from it. */
    std::function<void (const juce::String& text)> onRemovalFailed;

    /** Called when the scale was removed and the removal saved; kept apart from the entry
        in the same way. */
    std::function<void()> onRemoved;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    KTManager& manager;
    const KTScaleType shown;
    juce::ComboBox* combo;
    KTScaleComboLAF* laf;
    std::unique_ptr<juce::DrawableButton> removeButton;

    void postRemoval();
    bool isInOpenMenu() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTScalePopupItem)
};
