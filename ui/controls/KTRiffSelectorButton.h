#pragma once

#include "KTSequencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KTManager;

/** One of the four riff buttons R1..R4 of the control panel.

    A click selects its riff; a click on the selected riff's button, or a click with
    the command modifier on any of them, switches the riff on or off (one undo step).
    Dragging a button onto another copies its riff there (one undo step). The button
    draws no selection: the control panel draws a shape behind the selected one. */
class KTRiffSelectorButton : public juce::Button,
                             public juce::DragAndDropTarget,
                             public KTSequencer::Listener
{
public:
    static constexpr int radioGroup = 753;

    KTRiffSelectorButton (KTManager& manager, KTSequencer* riff, uint8_t index);
    ~KTRiffSelectorButton() override;

    /** The drag description a riff button sends: "rd" and the riff index. */
    static juce::String dragDescription (int riffIndex)     { return "rd" + juce::String (riffIndex); }

    /** The riff index a drag description names, or -1 when it names none (not "rd"
        followed by digits only, or an index outside 0..3). */
    static int riffIndexFromDescription (const juce::var& description);

    uint8_t getIndex() const noexcept           { return index; }
    bool isDragOver() const noexcept            { return dragOver; }
    bool isRiffActive() const noexcept          { return riffActive; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void activeStateChanged (bool on) override;

private:
    KTManager& manager;
    KTSequencer* riff;
    uint8_t index;
    bool riffActive = true;
    bool dragStarted = false;
    bool dragOver = false;

    void startRiffDrag();
    juce::Image createDragImage() const;
    void setDragOver (bool over);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTRiffSelectorButton)
};
