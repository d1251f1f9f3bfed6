/*
 * Checks a standalone transport that holds tempo, sample position, musical position and play
 * state, and hands them out as one position snapshot. Most tests drive the setters and read the
 * result back directly. The callback tests depend on message delivery: a notifying setter only
 * queues work, and drainMessages() lets it run, so expectations placed before and after that call
 * check different things. Each test builds its own playhead, so no transport state carries over.
 */
#include "KTStandalonePlayhead.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using zotune::test::drainMessages;

TEST (StandalonePlayhead, StartsStoppedAtZeroWithTempo120)
{
    KTStandalonePlayhead playhead;
    const auto position = playhead.getPosition();

    ASSERT_TRUE (position.hasValue());
    // The fallbacks differ from the expected values, so a field missing from the snapshot fails
    // here instead of passing by accident.
    EXPECT_EQ (position->getBpm().orFallback (0.0), 120.0);
    EXPECT_EQ (position->getTimeInSamples().orFallback (-1), 0);
    EXPECT_EQ (position->getPpqPosition().orFallback (-1.0), 0.0);
    EXPECT_FALSE (position->getIsPlaying());

    // This transport has no time signature; a made-up 0/0 would reach divisions.
    EXPECT_FALSE (position->getTimeSignature().hasValue());
}

TEST (StandalonePlayhead, ReportsWhatWasWritten)
{
    KTStandalonePlayhead playhead;
    playhead.setTimeInSamples (12345);
    playhead.setPpqPosition (2.5);
    playhead.setPlaying (true);
    // Advancing moves only the sample count: 12345 becomes 12857, while the musical position stays
    // at the 2.5 written above.
    playhead.advance (512);

    const auto position = playhead.getPosition();
    EXPECT_EQ (*position->getTimeInSamples(), 12345 + 512);
    EXPECT_EQ (*position->getPpqPosition(), 2.5);
    EXPECT_TRUE (position->getIsPlaying());
}

TEST (StandalonePlayhead, TempoChangeKeepsTheMusicalPositionThroughSinglePrecision)
{
    struct Case { juce::int64 position; double from, to; juce::int64 expected; };

    // Expected is position * from / to, which keeps the beat fixed: 44100 samples at 120 is one
    // second or two beats, and two beats at 60 take 88200. In the last row 16777220 / 2 gives
    // 8388610, where the unrounded position would floor to 8388609.
    const Case cases[] = {
        { 44100,    120.0, 60.0,  88200 },
        { 0,        120.0, 90.0,  0 },
        { 100,      120.0, 90.0,  133 },          // floor of 133.33
        { 88200,    60.0,  120.0, 44100 },
        // Above 2^24 samples the position is first rounded to float: 16777217 becomes
        // 16777216, and 16777219 becomes 16777220.
        { 16777217, 120.0, 60.0,  33554432 },
        { 16777219, 60.0,  120.0, 8388610 },
    };

    for (const auto& c : cases)
    {
        KTStandalonePlayhead playhead (c.from);
        playhead.setTimeInSamples (c.position);
        playhead.setBPM (c.to, false);

        EXPECT_EQ (playhead.getTimeInSamples(), c.expected) << c.position << " at " << c.from << " -> " << c.to;
        EXPECT_EQ (playhead.getBPM(), c.to);
    }
}

TEST (StandalonePlayhead, UnusableTempoIsIgnored)
{
    // NaN fails every ordered comparison and infinity passes a plain "greater than zero" check, so
    // each needs its own case.
    for (auto bad : { 0.0, -60.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        KTStandalonePlayhead playhead;
        playhead.setTimeInSamples (44100);
        playhead.setBPM (bad, true);

        EXPECT_EQ (playhead.getBPM(), 120.0);
        EXPECT_EQ (playhead.getTimeInSamples(), 44100);
    }
}

TEST (StandalonePlayhead, TempoCallbackIsPostedOnlyWhenAskedAndSet)
{
    KTStandalonePlayhead playhead;
    std::vector<double> received;

    // Not asked to notify: nothing arrives.
    playhead.onBpmChanged = [&] (double bpm) { received.push_back (bpm); };
    playhead.setBPM (100.0, false);
    drainMessages();
    EXPECT_TRUE (received.empty());

    // Asked, but no callback installed at that time: nothing is posted, so a callback
    // installed afterwards hears nothing.
    playhead.onBpmChanged = nullptr;
    playhead.setBPM (110.0, true);
    playhead.onBpmChanged = [&] (double bpm) { received.push_back (bpm); };
    drainMessages();
    EXPECT_TRUE (received.empty());

    // The callback receives the tempo current when it runs, on the message thread.
    playhead.setBPM (90.0, true);
    // Changes the tempo while the first message is still queued, so a value captured at posting
    // time would show up as 90.
    playhead.setBPM (95.0, false);
    EXPECT_TRUE (received.empty());
    drainMessages();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0], 95.0);
}

TEST (StandalonePlayhead, PostedCallbacksOfADestroyedPlayheadDoNothing)
{
    // Declared outside the block because the lambdas hold a reference to it and it is read after
    // the playhead is gone.
    bool called = false;

    {
        auto playhead = std::make_unique<KTStandalonePlayhead>();
        playhead->onBpmChanged = [&] (double) { called = true; };
        playhead->onPlayStateChanged = [&] (bool) { called = true; };
        playhead->setBPM (80.0, true);
        // A new playhead is stopped, so this is a real change and qualifies for a notification.
        playhead->setPlayingAndNotify (true);
    }

    // Both notifications were requested before destruction, and delivery is attempted only now.
    drainMessages();
    EXPECT_FALSE (called);
}

TEST (StandalonePlayhead, PlayStateCallbackFollowsChangesOnly)
{
    KTStandalonePlayhead playhead;
    std::vector<bool> received;
    playhead.onPlayStateChanged = [&] (bool playing) { received.push_back (playing); };

    playhead.setPlayingAndNotify (false);     // unchanged
    drainMessages();
    EXPECT_TRUE (received.empty());

    playhead.setPlayingAndNotify (true);
    drainMessages();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_TRUE (received[0]);
    EXPECT_TRUE (playhead.isPlaying());
}
