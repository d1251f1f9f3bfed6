/*
 * Turns mouse gestures on a riff button into selecting, switching or copying a riff. mouseDown,
 * mouseDrag and mouseUp share dragStarted, which separates a click from a drag. A drag carries the
 * description text that riffIndexFromDescription reads back on the target button, and the drop
 * copies the riff it finds through the manager. The on or off state comes back from the riff
 * through activeStateChanged, so painting uses riffActive rather than asking the riff.
 */
#include "KTRiffSelectorButton.h"

#include "KTColours.h"
#include "KTFonts.h"
#include "KTManager.h"

KTRiffSelectorButton::KTRiffSelectorButton (KTManager& m, KTSequencer* r, uint8_t i)
    : juce::Button (juce::String()), manager (m), riff (r), index (i)
{
    setRadioGroupId (radioGroup);

    if (riff != nullptr)
    {
        riffActive = riff->isActive();
        riff->addListener (this);
    }
}

KTRiffSelectorButton::~KTRiffSelectorButton()
{
    if (riff != nullptr)
        riff->removeListener (this);
}

int KTRiffSelectorButton::riffIndexFromDescription (const juce::var& description)
{
    const auto text = description.toString();

    if (! text.startsWith ("rd"))
        return -1;

    // Only "rd" and one or two digits: anything else dropped here is not a riff.
    const auto digits = text.substring (2);

    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789"))
        return -1;

    const auto riffIndex = digits.getIntValue();
    // Two digits pass the check above but still have to name a riff: with four riffs "rd2" gives 2
    // and "rd12" gives -1.
    return riffIndex >= 0 && riffIndex < KTGlobal::numRiffs ? riffIndex : -1;
}

//==============================================================================
// These replace the button's own click handling: no click callbacks, no pressed state.
void KTRiffSelectorButton::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
}

void KTRiffSelectorButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || dragStarted)
        return;

    // Movement inside the button stays a click; the drag starts only once the pointer has left it.
    if (getLocalBounds().contains (e.getPosition()))
        return;

    dragStarted = true;
    startRiffDrag();
}

void KTRiffSelectorButton::mouseUp (const juce::MouseEvent& e)
{
    // A release after a drag is no click; without this check, dropping a riff would also select or
    // switch the dragged one.
    if (! isEnabled() || dragStarted || riff == nullptr)
        return;

    if (! e.mods.isCommandDown() && ! getToggleState())
    {
        manager.setSelectedRiff (index);
        return;
    }

    auto& undo = manager.getUndoManager();
    undo.startUndoableAction();
    riff->setActive (! riff->isActive());
    undo.endUndoableAction();
}

void KTRiffSelectorButton::startRiffDrag()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // Places the image so that the pointer sits at half its width and four fifths of its height: a
    // 60 by 50 button gives (-30, -40).
    const juce::Point<int> offset ((int) ((float) getWidth() * -0.5f), (int) ((float) getHeight() * -0.8f));
    container->startDragging (dragDescription (index), this, juce::ScaledImage (createDragImage()), false, &offset);
}

juce::Image KTRiffSelectorButton::createDragImage() const
{
    // At least one pixel each way keeps the image valid, and clearing it leaves the corners round
    // the ellipse transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    juce::Graphics g (image);

    // 0x4c is 76 of 255, about 30 percent opaque.
    g.setColour (KTColours::panelBackground.withAlpha ((juce::uint8) 0x4c));
    g.fillEllipse (image.getBounds().toFloat());
    g.setColour (KTColours::whiteText);
    g.setFont (KTFonts::extrabold ((float) getHeight() * 0.4f, 0.1f));
    g.drawText (getName(), image.getBounds(), juce::Justification::centred, false);
    return image;
}

//==============================================================================
bool KTRiffSelectorButton::isInterestedInDragSource (const SourceDetails& details)
{
    // A button refuses its own riff, so dragging back onto it neither lights it nor copies.
    const auto source = riffIndexFromDescription (details.description);
    return source >= 0 && source != index;
}

void KTRiffSelectorButton::itemDragEnter (const SourceDetails&)
{
    setDragOver (true);
}

void KTRiffSelectorButton::itemDragExit (const SourceDetails&)
{
    setDragOver (false);
}

void KTRiffSelectorButton::itemDropped (const SourceDetails& details)
{
    const auto source = riffIndexFromDescription (details.description);

    // Only a riff from another button is copied; anything else dropped here is ignored.
    if (source >= 0 && source != index && riff != nullptr)
    {
        auto& undo = manager.getUndoManager();
        undo.startUndoableAction();
        riff->copyFromOther (&manager.getRiff (source));
        undo.endUndoableAction();
    }

    // A drop comes without a drag exit, so the highlight is cleared here, also when nothing was
    // copied.
    setDragOver (false);
}

void KTRiffSelectorButton::setDragOver (bool over)
{
    dragOver = over;
    repaint();
}

void KTRiffSelectorButton::activeStateChanged (bool on)
{
    riffActive = on;
    repaint();
}

//==============================================================================
void KTRiffSelectorButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto W = getWidth();
    const auto H = getHeight();

    if (dragOver)
    {
        g.setColour (KTColours::gradientLeft);
        g.fillEllipse (getLocalBounds().toFloat());
    }

    g.setColour (riffActive ? KTColours::whiteText : KTColours::greyText);
    g.setFont (KTFonts::bold ((float) H * 0.27f, 0.1f));
    g.drawFittedText (getName(), { 2, 2, juce::jmax (0, W - 4), juce::jmax (0, H - 4) },
                      juce::Justification::centred, 1, 0.8f);
}
