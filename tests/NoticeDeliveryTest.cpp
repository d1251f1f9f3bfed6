#include "KTSequencer.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Notices raised on an audio thread reach the listeners on the message thread, in the
// order they were raised across every notifying object, however many were raised while
// the message thread was stalled, and with values read consistently at delivery.

namespace
{
    struct Events : public KTSequencer::Listener, public KTDice::Listener, public KTScale::Listener
    {
        std::vector<std::string> events;
        std::atomic<int> tornRanges { 0 };
        int rangeCalls = 0, stepCalls = 0, patternCalls = 0;

        void add (const juce::String& e)   { events.push_back (e.toStdString()); }

        void tieChanged (bool on) override                                  { add ("tie " + juce::String ((int) on)); }
        void sustainChanged (bool on) override                              { add ("sustain " + juce::String ((int) on)); }
        void patternUpdated() override                                      { ++patternCalls; add ("pattern"); }
        void stepChanged (uint8_t step) override                            { ++stepCalls; add ("step " + juce::String (step)); }
        void lockPitchChanged (bool on) override                            { add ("dice lock " + juce::String ((int) on)); }
        void scaleTypeChanged (uint8_t type) override                       { add ("type " + juce::String (type)); }

        void rangeChanged (const KTSequencerRange& r) override
        {
            ++rangeCalls;

            // The thread below only ever sets 0..3 and 40..60.
            const bool known = (r.start == 0 && r.end == 3) || (r.start == 40 && r.end == 60);

            if (! known)
                ++tornRanges;

            add ("range " + juce::String (r.start) + ".." + juce::String (r.end));
        }
    };

    struct NoticeDelivery : public ::testing::Test
    {
        KTPlayhead playhead;
        std::unique_ptr<KTSequencer> riff = std::make_unique<KTSequencer> (playhead, nullptr, 0);
        Events events;

        NoticeDelivery()
        {
            riff->setStepsCount (64);
            zotune::test::drainMessages();
            riff->addListener (&events);
            riff->getDice().addListener (&events);
            riff->getScale().addListener (&events);
        }

        ~NoticeDelivery() override
        {
            if (riff != nullptr)
            {
                riff->removeListener (&events);
                riff->getDice().removeListener (&events);
                riff->getScale().removeListener (&events);
            }
        }

        template <typename Fn>
        static void onAudioThread (Fn&& fn)
        {
            std::thread audio (std::forward<Fn> (fn));
            audio.join();
        }
    };
}

TEST_F (NoticeDelivery, OrderRaisedAcrossTheRiffItsDiceAndItsScale)
{
    onAudioThread ([this]
    {
        riff->setTie (true);
        riff->getDice().setLockPitch (true);
        riff->getScale().setType (12, true);
        riff->setSustain (true);
        riff->setDensityForOneStep (5, 3);
    });

    zotune::test::drainMessages();
    EXPECT_EQ (events.events, (std::vector<std::string> { "tie 1", "dice lock 1", "type 12", "sustain 1", "step 5" }));
}

TEST_F (NoticeDelivery, StalledMessageThreadHearsEachKindOnceWithTheLatestValue)
{
    // A controller storm and an infinity re-roll at every step while the message thread
    // delivers nothing: what waits is bounded by the kinds, not by the changes.
    onAudioThread ([this]
    {
        for (int i = 0; i < 100000; ++i)
        {
            riff->setRange (i % 2 == 0 ? KTSequencerRange { 40, 60 } : KTSequencerRange { 0, 3 });
            riff->randomizeAll();
            riff->setDensityForOneStep ((uint8_t) (i % 2), (uint8_t) (1 + i % 8));
        }
    });

    zotune::test::drainMessages();

    EXPECT_EQ (events.rangeCalls, 1);
    EXPECT_EQ (events.patternCalls, 1);
    EXPECT_EQ (events.stepCalls, 2);   // each step is its own event
    EXPECT_EQ (events.events.front(), "range 0..3");   // read at delivery: the last value set
}

TEST_F (NoticeDelivery, MessageThreadStepsAreEachHeard)
{
    riff->setTie (true);
    riff->setTie (false);
    riff->setTie (true);

    zotune::test::drainMessages();
    EXPECT_EQ (events.events, (std::vector<std::string> { "tie 1", "tie 1", "tie 1" }));
}

TEST_F (NoticeDelivery, RangeReadAtDeliveryIsNeverTornWhileAnotherThreadWritesIt)
{
    std::atomic<bool> stop { false };

    std::thread audio ([this, &stop]
    {
        // Alternates two ranges whose ends cross: a start read from one and an end from
        // the other would be a range with its start above its end.
        while (! stop.load())
        {
            riff->setRange ({ 40, 60 });
            riff->setRange ({ 0, 3 });
        }
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 400;

    while (juce::Time::getMillisecondCounter() < deadline)
        KTNoticeQueue::deliverPending();

    stop = true;
    audio.join();
    zotune::test::drainMessages();

    EXPECT_GT (events.rangeCalls, 10);
    EXPECT_EQ (events.tornRanges.load(), 0);
}

TEST_F (NoticeDelivery, NothingReachesARiffDestroyedWithNoticesWaiting)
{
    onAudioThread ([this] { riff->setTie (true); riff->randomizeAll(); riff->getDice().setLockPitch (true); });

    // Destroyed with the listener still registered: a notice delivered to it now would
    // read freed memory.
    riff.reset();

    zotune::test::drainMessages();
    EXPECT_TRUE (events.events.empty());
}
