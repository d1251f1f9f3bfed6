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

protected:
    /** The framework reports no "resumed" on Linux, so the window's coming back to the
        front stands for it: presets and scales are read again, and what a plug-in
        instance of the same user changed meanwhile appears. */
    void activeWindowStatusChanged() override;

private:
    std::unique_ptr<KTStandaloneHolder> holder;
    bool hasBeenInactive = false;

    JUCE_DECLARE_NON_COPYABLE (KTStandaloneWindow)
};
