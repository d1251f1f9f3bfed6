#pragma once

#include "KTStandaloneWindow.h"
#include "KTQuitSignals.h"
#include "KTQueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone program "Zotune": one window showing the editor, with the device
    holder standing in for a host. Creating it marks the process as the standalone
    program, which every standalone branch of the shared classes tests. */
class KTStandaloneApp : public juce::JUCEApplication
{
public:
    KTStandaloneApp();
    ~KTStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** Dismisses open dialogs and menus first (asking again 100 ms later), then quits. */
    void systemRequestedQuit() override;

    void resumed() override;

private:
    std::unique_ptr<KTStandaloneWindow> mainWindow;
    std::unique_ptr<KTQuitSignals> quitSignals;
    std::unique_ptr<KTQueuedWindowEvents> queuedWindowEvents;

    JUCE_DECLARE_NON_COPYABLE (KTStandaloneApp)
};
