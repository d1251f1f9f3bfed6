#if ZOTUNE_HAS_UI

#include "KTQueuedWindowEvents.h"
#include "OutsideDisplayClient.h"
#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using zotune::test::pumpUntil;

namespace
{
    class ClosableWindow : public juce::DocumentWindow
    {
    public:
        ClosableWindow() : juce::DocumentWindow ("Closable", juce::Colours::black, juce::DocumentWindow::closeButton)
        {
            setBounds (100, 100, 300, 200);
        }

        void closeButtonPressed() override      { ++closeRequests; }

        int closeRequests = 0;
    };
}

TEST (QueuedWindowEventsTest, ACloseRequestTheFrameworkReadAheadStillReachesTheWindow)
{
    if (! zotune::test::windowSystemReady())
        GTEST_SKIP() << "needs an X display with a window manager's atoms";

    zotune::test::OutsideDisplayClient windowManager;
    ASSERT_TRUE (windowManager.isConnected());

    KTQueuedWindowEvents queuedEvents;
    ClosableWindow window;
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
    zotune::test::drainMessages();

    // The request arrives while the program is busy; then one of the framework's timers
    // asks the display whether the window is minimised, and the answer carries the
    // request along into the client library's queue.
    windowManager.requestClose (window.getWindowHandle());
    EXPECT_FALSE (window.isMinimised());

    EXPECT_TRUE (pumpUntil ([&] { return window.closeRequests == 1; }));
}

#endif
