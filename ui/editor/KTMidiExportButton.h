#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KTManager;

/** The bottom panel's MIDI export button: dragging it out of the window hands the
    host (or a file browser) a Standard MIDI File of the exported riffs. A plain click
    does nothing. */
class KTMidiExportButton : public juce::Button
{
public:
    explicit KTMidiExportButton (KTManager& manager);
    ~KTMidiExportButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Starts the system's drag of the written file; returns whether it started. The
        framework's external file drag by default; tests put their own here. */
    std::function<bool (const juce::File&)> startExternalDrag;

    /** Where the files go; the exporter's own temporary folder when it is File(). */
    juce::File exportFolder;

    /** Tells the user at the button that the file could not be written, with the reason
        (the editor's notice tip); nothing is dragged then. */
    std::function<void (juce::Component& near, const juce::String& text)> onNotice;

    /** Called when the file was written and its drag started (the editor then takes away
        a notice about an earlier action). */
    std::function<void()> onActionSucceeded;

    /** The distance in pixels the pointer must move before a press becomes a drag. */
    static constexpr int dragThreshold = 4;

private:
    KTManager& manager;
    bool dragStarted = false;

    void exportAndDrag();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KTMidiExportButton)
};
