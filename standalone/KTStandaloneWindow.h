#pragma once

#include "KTStandaloneHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone program's one window: the holder's editor in the framework's own
    title bar (minimise and close only), following the editor's size. */
class KTStandaloneWindow : public juce::DocumentWindow
{
public:
    /** addToDesktop: false keeps the window off screen (tests without a window system). */
    explicit KTStandaloneWindow (std::unique_ptr<KTStandaloneHolder> holder, bool addToDesktop = true);
    ~KTStandaloneWindow() override;

    /** Quits the program at once (message loop stops, then the application's shutdown). */
    void closeButtonPressed() override;

    KTStandaloneHolder& getHolder() noexcept           { return *holder; }

    /** Places the window on a display's usable area (its area less task bars and docks):
        the editor takes the nearest size it allows that fits the area with the window's
        title bar and borders (a size that fits stays as it is), and the window is
        centred on the area. On an area smaller than the editor's smallest size the
        window keeps its title bar and the title bar's buttons on it. With no area (no
        display known) the window is centred at its size, as before. */
    void placeWithin (juce::Rectangle<int> usableArea);

    /** The window's title bar and borders around the editor. */
    juce::BorderSize<int> getFrameAroundEditor();

protected:
    /** The framework reports no "resumed" on Linux, so the window's coming back to the
        front stands for it: presets and scales are read again, and what a plug-in
        instance of the same user changed meanwhile appears. */
    void activeWindowStatusChanged() override;

private:
    std::unique_ptr<KTStandaloneHolder> holder;
    bool hasBeenInactive = false;

    void fitEditorWithin (juce::Rectangle<int> area);

    JUCE_DECLARE_NON_COPYABLE (KTStandaloneWindow)
};
