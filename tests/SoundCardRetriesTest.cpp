#if ZOTUNE_HAS_UI

#include "KTSoundCardRetries.h"

#include <gtest/gtest.h>

#include <vector>

// When a sound card that went is opened again: at once after a steady run, otherwise
// after 2 s, twice as long at each failure, never more than 32 s apart.

TEST (SoundCardRetries, ACardThatKeepsFailingIsTriedLessAndLessOftenUpToHalfAMinuteApart)
{
    KTSoundCardRetries retries;
    EXPECT_FALSE (retries.isPending());

    // Gone half a second after it started, then gone for good.
    double now = 1000.0;
    retries.cardWent (now, 500.0);

    std::vector<double> waits;

    for (int attempt = 0; attempt < 7; ++attempt)
    {
        EXPECT_FALSE (retries.isDue (now + retries.getDelayMs() - 1.0));
        ASSERT_TRUE (retries.isDue (now + retries.getDelayMs()));
        waits.push_back (retries.getDelayMs());
        now += retries.getDelayMs() + 700.0;        // each opening takes 0.7 s to fail
        retries.openFailed (now);
    }

    EXPECT_EQ (waits, (std::vector<double> { 2000, 4000, 8000, 16000, 32000, 32000, 32000 }));

    // It opens again: nothing is due until it goes once more.
    retries.opened();
    EXPECT_FALSE (retries.isPending());
    EXPECT_FALSE (retries.isDue (now + 1.0e9));
}

TEST (SoundCardRetries, ACardThatRanSteadilyIsTriedAgainAtOnceAndTheWaitsStartAfresh)
{
    KTSoundCardRetries retries;
    retries.cardWent (0.0, 100.0);
    retries.openFailed (2000.0);
    ASSERT_EQ (retries.getDelayMs(), 4000.0);
    retries.opened();

    // It then played a minute before it went: most likely a hiccup.
    retries.cardWent (70000.0, 60000.0);
    EXPECT_TRUE (retries.isDue (70000.0));

    // The next failure waits the first delay again.
    retries.openFailed (70100.0);
    EXPECT_EQ (retries.getDelayMs(), KTSoundCardRetries::firstDelayMs);
    EXPECT_TRUE (retries.isDue (72100.0));

    // One that died soon after each opening waits longer each time it goes.
    retries.opened();
    retries.cardWent (73000.0, 500.0);
    EXPECT_EQ (retries.getDelayMs(), 2 * KTSoundCardRetries::firstDelayMs);
}

#endif
