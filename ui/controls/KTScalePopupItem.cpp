#include "KTScalePopupItem.h"

#include "KTImages.h"
#include "KTManager.h"
#include "KTScaleComboLAF.h"

KTScalePopupItem::KTScalePopupItem (KTManager& m, const KTScaleType& shownScale, juce::ComboBox* c, KTScaleComboLAF* l)
    : juce::PopupMenu::CustomComponent (false), manager (m), shown (shownScale), combo (c), laf (l)
{
    auto& images = KTImages::images();
    removeButton = std::make_unique<juce::DrawableButton> ("remove", juce::DrawableButton::ImageFitted);
    removeButton->setImages (images.remove.get(), nullptr, images.removeDown.get());
    removeButton->onClick = [this] { postRemoval(); };
    addAndMakeVisible (*removeButton);
}

KTScalePopupItem::~KTScalePopupItem() = default;

void KTScalePopupItem::postRemoval()
{
    if (getItem() == nullptr)
        return;

    // Posted, so the button's own click handling ends before the menu is rebuilt. By the
    // time it runs the menu, the control panel or the whole editor may be gone: then the
    // user no longer sees the entry they asked to remove, and nothing is done.
    juce::Component::SafePointer<KTScalePopupItem> self (this);
    juce::Component::SafePointer<juce::ComboBox> owner (combo);
    juce::WeakReference<KTManager> weakManager (&manager);

    juce::MessageManager::callAsync ([self, owner, weakManager, seen = shown, onFailure = onRemovalFailed, onDone = onRemoved]
    {
        if (self != nullptr && self->isInOpenMenu() && owner != nullptr)
        {
            if (auto* m = weakManager.get())
            {
                const auto result = m->removeUserScale (seen);

                if (result.failed())
                {
                    if (onFailure != nullptr)
                        onFailure (result.getErrorMessage());
                }
                else if (onDone != nullptr)
                {
                    onDone();
                }
            }
        }
    });
}

bool KTScalePopupItem::isInOpenMenu() const
{
    // A closed menu hides its window at once and deletes it later.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return true;
}

void KTScalePopupItem::mouseDown (const juce::MouseEvent&)
{
    // Presses on the remove button go to the button; any other press chooses the scale.
    triggerMenuItem();
    setHighlighted (false);
    repaint();
}

void KTScalePopupItem::paint (juce::Graphics& g)
{
    if (laf == nullptr)
        return;

    const auto W = getWidth();
    const auto H = getHeight();
    laf->drawPopupMenuBackground (g, W, H);

    if (const auto* item = getItem())
        laf->drawPopupMenuItem (g, { 0, 0, juce::jmax (W - H, 0), H }, item->isSeparator, item->isEnabled,
                                isItemHighlighted(), item->isTicked, false, item->text, {}, nullptr,
                                item->colour != juce::Colour() ? &item->colour : nullptr);
}

void KTScalePopupItem::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto s = juce::jmin (W, H);
    const auto m = (int) ((float) H * 0.22f);
    removeButton->setBounds (W + m - s, m, juce::jmax (s - 2 * m, 0), juce::jmax (H - 2 * m, 0));
}

void KTScalePopupItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto* item = getItem();
    const auto text = item != nullptr ? item->text : juce::String();
    const auto standardHeight = combo != nullptr ? combo->getHeight() : 0;

    idealWidth = 0;
    idealHeight = standardHeight;

    if (laf != nullptr)
        laf->getIdealPopupMenuItemSize (text, false, standardHeight, idealWidth, idealHeight);

    // Room for the remove square at the right end.
    idealWidth += idealHeight;
}
