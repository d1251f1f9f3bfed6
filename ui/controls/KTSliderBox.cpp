/*
 * A box that shows a whole number or note name and lets the user change it by dragging, by typing
 * or with two buttons. The constructor creates either the entry field or the buttons, not both,
 * and later code tells the kinds apart by whether entry is null. A user's change takes the same
 * path each time: open an undo step, store the value, tell the listeners, close the step. A drag
 * spreads this over several events, with mouseDown() arming it and mouseUp() closing the step.
 */
#include "KTSliderBox.h"

#include "KTColours.h"
#include "KTFonts.h"
#include "KTImages.h"
#include "KTLook.h"
#include "KTManager.h"
#include "KTNudge.h"

#include <cmath>

namespace
{
    constexpr float kerning = 0.1f;

    int pct (float size, float percent) noexcept    { return (int) (size * percent * 0.01f); }
}

KTSliderBox::KTSliderBox (KTManager& m, juce::Range<int> const& r, bool noteNames, bool typedEntry,
                          bool dark, bool icon, bool onlyEntry)
    : manager (m), range (r), showNoteNames (noteNames), darkBackground (dark), showIcon (icon), entryOnly (onlyEntry)
{
    value = range.getStart();

    if (typedEntry)
        createEntry();
    else
        createButtons();
}

KTSliderBox::~KTSliderBox()
{
    // The listener was registered only along with the entry; left in place, the desktop would call
    // a destroyed box.
    if (entry != nullptr)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void KTSliderBox::createEntry()
{
    entry = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    entry->setJustification (juce::Justification::centred);
    entry->setColour (juce::TextEditor::backgroundColourId, darkBackground ? KTColours::controlBackground : KTColours::editorBackground);
    entry->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    entry->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    entry->setColour (juce::TextEditor::textColourId, KTColours::whiteText);
    entry->setColour (juce::TextEditor::highlightColourId, KTColours::gradientLeft);
    entry->setColour (juce::CaretComponent::caretColourId, KTColours::whiteText);
    // Digits only, so a minus sign cannot be typed. The second argument makes the editor own and
    // delete the filter.
    entry->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (entryOnly ? 3 : 2, "0123456789"), true);

    // Only Return stores the number; Escape and a loss of focus close the field and leave the
    // value as it was.
    entry->onReturnKey = [this] { commitEntry(); };
    entry->onEscapeKey = [this] { closeEntry(); };
    entry->onFocusLost = [this] { closeEntry(); };

    addChildComponent (*entry);
    // In an entry-only box the field stays visible and the box itself is shown and hidden instead.
    entry->setVisible (entryOnly);

    // A press anywhere else in the program commits the typed number, as Return does.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

void KTSliderBox::createButtons()
{
    auto& images = KTImages::images();

    auto makeButton = [this] (const juce::Drawable& normal, const juce::Drawable& down, int delta)
    {
        auto button = std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted);
        button->setImages (&normal, nullptr, &down);
        button->onClick = [this, delta] { step (delta); };
        addAndMakeVisible (*button);
        return button;
    };

    incrementButton = makeButton (*images.stepperHInc, *images.stepperHIncDown, 1);
    decrementButton = makeButton (*images.stepperHDec, *images.stepperHDecDown, -1);
}

//==============================================================================
void KTSliderBox::setValue (int newValue)
{
    // Neither limits the value nor tells the listeners, so an owner can set it without being
    // called back.
    value = newValue;
    repaint();
}

int KTSliderBox::clampToRange (int v) const noexcept
{
    // Both ends are allowed values: a range of 1 to 64 lets 64 through, although juce::Range
    // itself excludes its end.
    return juce::jlimit (range.getStart(), juce::jmax (range.getStart(), range.getEnd()), v);
}

void KTSliderBox::notifyListeners()
{
    listeners.call ([this] (Listener& l) { l.sliderBoxChanged (this); });
}

// A closed entry-only box is hidden, so the visibility test also makes it ignore the presses it
// hears from the rest of the program.
bool KTSliderBox::acceptsMouse() const
{
    // isEnabled() is false as soon as any parent is disabled.
    return isEnabled() && isVisible();
}

//==============================================================================
// The box is also a global mouse listener of the desktop (when it has an entry field),
// so these run for events anywhere in the program: each acts only on the events whose
// component is the box itself, except that a press anywhere else commits an open entry.
void KTSliderBox::mouseDown (const juce::MouseEvent& e)
{
    if (! acceptsMouse())
        return;

    if (belongsToBox (e) && getLocalBounds().contains (e.getPosition()))
    {
        armed = true;
        changedDuringDrag = false;
        // Drags are measured from this value, not from the last one, so moving back to the start
        // restores it exactly.
        dragStartValue = value;
        return;
    }

    if (isEntryOpen())
        commitEntry();

    armed = false;
}

void KTSliderBox::mouseDrag (const juce::MouseEvent& e)
{
    // A box with +/- buttons drags too, from between its buttons (a press on a button
    // belongs to the button).
    if (! belongsToBox (e) || entryOnly || ! acceptsMouse() || ! armed || isEntryOpen())
        return;

    // A layout that gives no drag distance yet (an owner sizes it from its own height)
    // lets the smallest drag span the range rather than divide by zero.
    const auto pixels = dragPixelsPerRange >= 1.0f ? dragPixelsPerRange : 1.0f;
    const auto dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const auto span = (float) (range.getEnd() - range.getStart());
    // Downwards is positive and lowers the value. ceil rounds towards positive infinity, so the
    // directions differ: with a span of 100 over 200 pixels, 3 pixels down is 1.5, so the value
    // falls by 2, while 3 pixels up is -1.5 and raises it by 1.
    const auto steps = (int) std::ceil ((float) dy * span / pixels);
    const auto newValue = clampToRange (dragStartValue - steps);

    if (newValue == value)
        return;

    changedDuringDrag = true;
    manager.getUndoManager().startUndoableAction();
    value = newValue;
    notifyListeners();
    repaint();
}

void KTSliderBox::mouseUp (const juce::MouseEvent& e)
{
    if (! belongsToBox (e) || ! armed)
        return;

    // The undo step a drag opened is closed even when the box was disabled or hidden
    // before the release: left open, it would swallow the next edit.
    if (changedDuringDrag)
    {
        // Returning here keeps a release that ends a drag from also opening the entry field.
        armed = false;
        changedDuringDrag = false;
        manager.getUndoManager().endUndoableAction();
        return;
    }

    if (! acceptsMouse() || isEntryOpen())
        return;

    armed = false;

    if (entry != nullptr && getLocalBounds().contains (e.getPosition()))
        openEntry (value);
}

//==============================================================================
void KTSliderBox::openEntry (int currentValue)
{
    if (entry == nullptr)
        return;

    setValue (currentValue);

    // The box must be visible before the isShowing() test below, or the field would open without
    // keyboard focus.
    if (entryOnly)
        setVisible (true);

    entry->setVisible (true);
    entry->setText (juce::String (value), juce::dontSendNotification);
    // With all text selected, the first digit typed replaces the old number.
    entry->selectAll();

    if (isShowing())
        entry->grabKeyboardFocus();
}

bool KTSliderBox::isEntryOpen() const
{
    return entry != nullptr && entry->isVisible() && (! entryOnly || isVisible());
}

void KTSliderBox::commitEntry()
{
    if (entry == nullptr)
        return;

    // The filter lets only digits in; an empty text reads as 0 and is clamped like any.
    const auto typed = clampToRange (entry->getText().getIntValue());

    if (typed == value)
        return;

    auto& undo = manager.getUndoManager();
    // Opened before the listeners run, so the edits they make belong to this undo step. Hiding the
    // field may bring a focus loss that calls closeEntry() again, which ends in the same state.
    undo.startUndoableAction();
    value = typed;
    notifyListeners();
    undo.endUndoableAction();
    closeEntry();
    repaint();
}

void KTSliderBox::closeEntry()
{
    if (entry == nullptr)
        return;

    if (entryOnly)
        setVisible (false);
    else
        entry->setVisible (false);
}

void KTSliderBox::step (int delta)
{
    // An empty result means nothing to change: no undo step and no call to the listeners.
    const auto next = KTNudge::nudged (value, delta, range.getStart(), range.getEnd());

    if (! next.has_value())
        return;

    // One press, one undo step of its own: an open step would swallow the next edit.
    auto& undo = manager.getUndoManager();
    undo.startUndoableAction();
    value = *next;
    repaint();
    notifyListeners();
    undo.endUndoableAction();
}

//==============================================================================
void KTSliderBox::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (showNoteNames || darkBackground ? KTColours::controlBackground : KTColours::editorBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), H * 0.12f);

    const auto column = juce::jmin (H * 0.4f, W);

    if (showNoteNames)
    {
        // Two mirrored gradients make the shade strongest in the middle, behind the note name.
        const auto shade = KTColours::greyText.withAlpha ((juce::uint8) 0x33);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, shade, W * 0.5f, 0.0f, false));
        g.fillRect (0.0f, 0.0f, W * 0.5f, H);
        g.setGradientFill (juce::ColourGradient (shade, W * 0.5f, 0.0f, juce::Colours::transparentBlack, W, 0.0f, false));
        g.fillRect (W * 0.5f, 0.0f, W * 0.5f, H);
    }
    else
    {
        // These arrows are only pictures: the mouse methods do not test for them, so a press there
        // acts like one elsewhere in the box.
        auto& images = KTImages::images();
        const auto x = W - column - (showIcon ? W * 0.05f : 0.0f);
        const auto width = juce::jmax (0.0f, column - H * 0.2f);
        images.stepperInc->drawWithin (g, { x, 0.0f, width, H * 0.46f },
                                       juce::RectanglePlacement::xMid | juce::RectanglePlacement::yBottom, 1.0f);
        images.stepperDec->drawWithin (g, { x, H * 0.54f, width, H * 0.46f },
                                       juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop, 1.0f);
    }

    g.setColour (KTColours::whiteText);
    g.setFont (KTFonts::extrabold (H * (showNoteNames ? 0.53f : (showIcon ? 0.43f : 0.4f)), kerning));

    if (showNoteNames)
    {
        g.drawFittedText (KTLook::noteName (value), getLocalBounds(), juce::Justification::centred, 1);
    }
    else
    {
        // The text area reaches slightly into the arrow column: at 120 by 50 without the icon it
        // is 120 - 20 + 5 = 105 wide.
        const auto textX = showIcon ? pct (W, 8.0f) : 0;
        const auto textWidth = juce::jmax (0, juce::roundToInt (W - column) + pct (H, 10.0f));
        g.drawFittedText (juce::String (value), { textX, 0, textWidth, getHeight() }, juce::Justification::centred, 1);
    }

    if (showIcon)
        KTImages::images().stepCount->drawWithin (g, { H * 0.22f, H * 0.22f, juce::jmax (0.0f, W * 0.7f - H * 0.44f), juce::jmax (0.0f, H * 0.56f) },
                                                  juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
}

void KTSliderBox::resized()
{
    const auto W = getWidth();
    const auto H = (float) getHeight();

    if (entry != nullptr)
    {
        entry->setBounds (getLocalBounds());
        const auto font = KTFonts::extrabold (H * 0.4f, kerning);
        entry->setFont (font);
        // setFont() affects only text added later, so text already in the field is changed
        // separately.
        entry->applyFontToAllText (font);
        const auto border = entry->getBorder();
        // Centres the line by its top indent: a field 40 high with a font of 16 and borders of 1
        // gives (40 - 16 - 1 - 1) / 2 = 11.
        const auto top = (int) (((float) entry->getHeight() - font.getHeight() - (float) border.getTop() - (float) border.getBottom()) / 2.0f);
        entry->setIndents (4, juce::jmax (0, top));
    }
    else
    {
        // The buttons mirror each other: at 120 by 50 they are 20 wide with an inset of 12, so
        // they span 12 to 32 and 88 to 108.
        const auto b = juce::jmin (W, pct (H, 40.0f));
        const auto inset = pct ((float) W, 10.0f);
        decrementButton->setBounds (inset, 0, b, getHeight());
        incrementButton->setBounds (W - inset - b, 0, b, getHeight());
    }
}
