#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KTManager;

/** The small numeric control of the editor: one integer inside an inclusive range.

    Dragged vertically, and built either with a typed entry (a digits-only text field
    opened by a click), or with a decrement and an increment button beside the value,
    which then reads as a note name. The box never writes the model: it reports every change to its
    listeners, and the owner applies the value to its riffs. Each drag, typed entry and
    button press is one closed step of the undo store.

    Message thread only. Owners hold it through std::shared_ptr, since the MIDI-learn
    overlay keeps a second reference to a learnable box. */
class KTSliderBox : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sliderBoxChanged (KTSliderBox* box)     { juce::ignoreUnused (box); }
    };

    /** range: start and end both allowed. typedEntry: drag and typed entry (otherwise
        +/- buttons). entryOnly: the box only hosts a typed entry for its owner, which
        opens it with openEntry; closing the entry hides the whole box. */
    KTSliderBox (KTManager& manager, juce::Range<int> const& range, bool showNoteNames, bool typedEntry,
                 bool darkBackground, bool showIcon, bool entryOnly);
    ~KTSliderBox() override;

    int getValue() const noexcept                    { return value; }

    /** Shows a value from the model: no notification, no clamping. */
    void setValue (int newValue);

    /** Replaces the allowed values (start and end inclusive); the shown value stays
        until the owner sets a new one, the next change clamps into the new range. */
    void setRange (juce::Range<int> newRange)        { range = newRange; }
    juce::Range<int> getRange() const noexcept       { return range; }

    /** Vertical drag distance that spans the whole range. */
    void setDragPixelsPerRange (float pixels)        { dragPixelsPerRange = pixels; }
    float getDragPixelsPerRange() const noexcept     { return dragPixelsPerRange; }

    void addListener (Listener* l)                   { listeners.add (l); }
    void removeListener (Listener* l)                { listeners.remove (l); }

    /** The typed-entry field, or null for a box with buttons. Owners open the entry with
        openEntry rather than by showing the field themselves, so the box compares the
        typed number with the model's value and not with one it showed earlier. */
    juce::TextEditor* getEntry() const noexcept      { return entry.get(); }

    /** Opens the typed entry showing currentValue, all of it selected, with keyboard
        focus when the box is on screen. The owner passes the model's value, so a box
        that only hosts an entry never starts from a number the model has left behind. */
    void openEntry (int currentValue);

    /** True while the typed entry shows. */
    bool isEntryOpen() const;

    /** The +/- buttons (null for a box with typed entry). */
    juce::Button* getIncrementButton() const noexcept    { return incrementButton.get(); }
    juce::Button* getDecrementButton() const noexcept    { return decrementButton.get(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    KTManager& manager;
    juce::Range<int> range;
    bool showNoteNames, darkBackground, showIcon, entryOnly;
    bool armed = false;
    bool changedDuringDrag = false;
    int dragStartValue = 0;
    float dragPixelsPerRange = 100.0f;
    int value = 0;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::TextEditor> entry;
    std::unique_ptr<juce::DrawableButton> incrementButton, decrementButton;

    bool acceptsMouse() const;
    bool belongsToBox (const juce::MouseEvent& e) const noexcept    { return e.eventComponent == this; }
    int clampToRange (int v) const noexcept;

    void createEntry();
    void createButtons();
    void commitEntry();
    void closeEntry();
    void step (int delta);
    void notifyListeners();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTSliderBox)
};
