#if ZOTUNE_HAS_UI

#include "KTSilentClock.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>

TEST (SilentClock, ItsBlocksRunUnderRealtimeSchedulingWhereTheSystemGrantsIt)
{
    // As a sound card's driver thread: on a busy machine a thread under ordinary
    // scheduling waits for a core long enough to be heard.
    struct SchedulingCallback : juce::AudioIODeviceCallback
    {
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            if (realtime.load() < 0)
                realtime.store (KTRealtimeScheduling::isCurrentThreadRealtime() ? 1 : 0);
        }

        std::atomic<int> realtime { -1 };
    };

    SchedulingCallback callback;
    KTSilentClock clock;
    clock.start (&callback);
    ASSERT_TRUE (zotune::test::waitFor ([&] { return callback.realtime.load() >= 0; }));
    clock.stop();

    EXPECT_EQ (callback.realtime.load() == 1, zotune::test::systemGrantsRealtimeScheduling());
}

#endif
