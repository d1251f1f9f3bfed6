#if ZOTUNE_HAS_UI

#include "StandaloneHolderFixture.h"
#include "ScriptedSoundCards.h"
#include "KTSoundCardRetries.h"

#include <cmath>
#include <iostream>
#include <thread>

// Sound cards that misbehave as real ones do, scripted, in real time: one that opens
// and dies at once, one that dies again half a second after each opening, one slow to
// start, one that is pulled out for good and takes a while to fail each opening, one
// that comes back, and one that another program holds when the program starts.
// Whatever the card does, the transport stands still no longer than the silent clock
// takes to notice a card that went silent, is driven by one driver at a time without
// losing or repeating a block, every note at the external output ends, the panic and
// Stop reach it, and every opening asks for the default output's channels and no input.

namespace
{
    using zotune::test::SoundCardScript;

    /** Watches every block it is given: when (the longest time between two, from the
        moment watching starts), where (the position must go on from where the last block
        ended, at the same musical time where the rate changed), and by how many threads
        at once. Atomics only, on the audio thread. */
    class BlockWatchingProcessor : public KTProcessor
    {
    public:
        using KTProcessor::KTProcessor;

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            if (inBlock.fetch_add (1) != 0)
                overlaps.fetch_add (1);

            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto position = readPosition();
            const auto rate = getSampleRate();

            if (watching.load())
            {
                // Silence before watching started is not counted.
                const auto since = juce::jmax (lastBlockMs.load(), watchingSinceMs.load());

                if (now - since > longestGapMs.load())
                {
                    longestGapMs.store (now - since);
                    longestGapFromMs.store (since);
                }

                if (const auto expected = expectedPositionAt (rate); expected >= 0.0 && std::abs ((double) position - expected) > 0.5)
                    discontinuities.fetch_add (1);
            }

            lastBlockMs.store (now);
            expectedPosition.store ((double) (position + buffer.getNumSamples()));
            expectedRate.store (rate);

            KTProcessor::processBlock (buffer, midi);
            inBlock.fetch_sub (1);
        }

        /** From now on, with the transport running and nobody moving it but the blocks. */
        void startWatching()
        {
            longestGapMs.store (0.0);
            longestGapFromMs.store (0.0);
            discontinuities.store (0);
            expectedPosition.store (-1.0);
            watchingSinceMs.store (juce::Time::getMillisecondCounterHiRes());
            watching.store (true);
        }

        void stopWatching()                 { watching.store (false); }

        /** How long ago the last block began. */
        double msSinceLastBlock() const     { return juce::Time::getMillisecondCounterHiRes() - lastBlockMs.load(); }

        std::atomic<double> longestGapMs { 0.0 }, longestGapFromMs { 0.0 };
        std::atomic<int> overlaps { 0 }, discontinuities { 0 };

    private:
        std::atomic<int> inBlock { 0 };
        std::atomic<bool> watching { false };
        std::atomic<double> watchingSinceMs { 0.0 }, lastBlockMs { 0.0 };
        std::atomic<double> expectedPosition { -1.0 }, expectedRate { 0.0 };

        /** A card that opens at another rate than the clock it takes over from goes on
            from the same musical time: another count of samples, to the nearest one. */
        double expectedPositionAt (double rate) const
        {
            const auto expected = expectedPosition.load();
            const auto expectedAtRate = expectedRate.load();

            if (expected < 0.0 || ! (expectedAtRate > 0.0) || rate == expectedAtRate)
                return expected;

            return expected * rate / expectedAtRate;
        }

        juce::int64 readPosition()
        {
            if (auto* head = getPlayHead())
                if (const auto info = head->getPosition(); info.hasValue())
                    return info->getTimeInSamples().orFallback (0);

            return 0;
        }
    };

    /** The longest time the message thread went without running a 5 ms timer. */
    class MessageThreadWatch : private juce::Timer
    {
    public:
        MessageThreadWatch()    { startTimer (5); }
        ~MessageThreadWatch() override   { stopTimer(); }

        double longestStallMs = 0.0;

    private:
        double last = juce::Time::getMillisecondCounterHiRes();

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestStallMs = juce::jmax (longestStallMs, now - last);
            last = now;
        }
    };

    struct Expected
    {
        double minMusicSeconds;         // of the 8 s played
        double maxStandstillSeconds;
        bool cardDrivesAtTheEnd;

        // For a card that does not open at the start: how often it is opened in all.
        // Negative: not looked at.
        int openings = -1;
    };

    struct Case
    {
        SoundCardScript script;
        Expected expected;
    };

    // A card that does not open at the start is tried again as one that went: 2 s
    // after that first try, then 4 s after the second. The tries are the message thread's
    // work: the watchdog looks every 250 ms once the program has started, so each try
    // can come that much after it is due or the start is done, whichever is later. The
    // card takes over at its second callback, a few milliseconds after the try that
    // opens it. The rest of the margin is for a machine under load.
    constexpr double firstRetrySeconds = KTSoundCardRetries::firstDelayMs / 1000.0;
    constexpr double checkPeriodSeconds = 0.25;
    constexpr double stallLimitSeconds = KTStandaloneHolder::defaultSoundCardStallLimitMs / 1000.0;
    constexpr double loadMarginSeconds = 1.0;

    // The silent clock takes over from a card gone silent within its stall limit (1 s)
    // and a block; the rest of each margin is for a machine under load.
    const Case cases[] =
    {
        { { "OpensAndDiesAtOnce",          0,    0, 0.0 },               { 7.0, 0.5, false } },
        { { "DiesHalfASecondAfterEachOpening", 0, 0, 0.5 },              { 5.0, 2.0, false } },
        { { "SlowToStart",                 0, 1500 },                    { 7.0, 0.5, true } },
        { { "PulledOutForGoodSlowToFailOpening", 700, 0, -1.0, 0.5 },    { 6.0, 2.0, false } },
        { { "PulledOutAndPluggedBackIn",   0,    0, -1.0, 0.5, 2.5 },    { 6.0, 2.0, true } },
        { { "BusyAtStartFreeBeforeTheFirstRetry", 0, 0, -1.0, -1.0, -1.0, 1 }, { 7.0, 0.5, true, 2 } },
        { { "BusyAtStartFreeAfterTheFirstRetry", 0, 0, -1.0, -1.0, -1.0, 2 },  { 7.0, 0.5, true, 3 } },
    };

    /** The holder on a scripted sound card, with the program's own limits for a card
        that went silent or does not start. */
    class ScriptedSoundCardTest : public zotune::test::StandaloneHolderTest
    {
    public:
        SoundCardScript script;
        std::shared_ptr<zotune::test::SoundCardState> card = std::make_shared<zotune::test::SoundCardState>();
        BlockWatchingProcessor* processor = nullptr;

        std::unique_ptr<KTProcessor> makeProcessor() override
        {
            auto p = std::make_unique<BlockWatchingProcessor> (editorFactory, &midiDevices);
            processor = p.get();
            return p;
        }

        void SetUp() override
        {
            StandaloneHolderTest::SetUp();
            soundCardStallLimitMs = KTStandaloneHolder::defaultSoundCardStallLimitMs;
            soundCardStartLimitMs = KTStandaloneHolder::defaultSoundCardStartLimitMs;
            audioDeviceTypes = [this] (juce::AudioDeviceManager& dm)
            {
                dm.addAudioDeviceType (std::make_unique<zotune::test::ScriptedSoundCardType> (script, card));
            };
        }
    };

    class StandaloneSoundCard : public ScriptedSoundCardTest,
                                public ::testing::WithParamInterface<Case>
    {
    public:
        void SetUp() override
        {
            script = GetParam().script;
            ScriptedSoundCardTest::SetUp();
        }
    };

    void PrintTo (const Case& c, std::ostream* os)
    {
        *os << c.script.name;
    }

    std::string nameOf (const ::testing::TestParamInfo<Case>& info)
    {
        return info.param.script.name;
    }
}

TEST_P (StandaloneSoundCard, TheTransportPlaysOnAndEveryNoteEnds)
{
    const auto& script = GetParam().script;
    const auto& expected = GetParam().expected;

    // Riff 0 plays a 1/16 note on every step into "Synth A", through a sender.
    midiDevices.throughSenders = true;
    MessageThreadWatch messageThread;
    start();
    const auto startedUpMs = juce::Time::getMillisecondCounterHiRes();
    riffZeroIntoSynthA();
    const auto synth = midiDevices.sinkFor ("out-a");

    const auto count = [&] (std::function<bool (const juce::MidiMessage&)> matches)
    {
        const auto sent = synth->getSent();
        return (int) std::count_if (sent.begin(), sent.end(), [&] (const auto& s) { return matches (s.message); });
    };

    const auto allNotesOffs = [&] { return count ([] (const juce::MidiMessage& m) { return m.isAllNotesOff(); }); };

    play (true);
    processor->startWatching();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto seconds = [started] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };
    const auto startPosition = transport().getTimeInSamples();
    double slowestPanicMs = 0.0;
    double cardPlaysAtMs = -1.0;

    // 8 s, pulling the card out and in and letting it go elsewhere as the script says,
    // and asking for the panic every two seconds: it reaches the synth whatever the card
    // is doing.
    for (double nextPanic = 1.0; seconds() < 8.0;)
    {
        if (cardPlaysAtMs < 0.0 && ! holder->isOnSilentClock())
            cardPlaysAtMs = juce::Time::getMillisecondCounterHiRes();

        if (script.unpluggedAtSeconds >= 0.0 && seconds() >= script.unpluggedAtSeconds
             && (script.pluggedBackAtSeconds < 0.0 || seconds() < script.pluggedBackAtSeconds))
            card->pluggedIn.store (false);

        if (script.pluggedBackAtSeconds >= 0.0 && seconds() >= script.pluggedBackAtSeconds)
            card->pluggedIn.store (true);

        if (seconds() >= nextPanic)
        {
            const auto before = allNotesOffs();
            const auto askedAt = juce::Time::getMillisecondCounterHiRes();
            midiManager().requestAllNotesOff();
            ASSERT_TRUE (zotune::test::pumpUntil ([&] { return allNotesOffs() > before; }, 5000)) << "panic at " << nextPanic << " s";
            slowestPanicMs = juce::jmax (slowestPanicMs, juce::Time::getMillisecondCounterHiRes() - askedAt);
            nextPanic += 2.0;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    processor->stopWatching();
    const auto musicSeconds = (double) (transport().getTimeInSamples() - startPosition) / zotune::test::ScriptedSoundCard::sampleRate;
    const auto standstillSeconds = processor->longestGapMs.load() / 1000.0;
    const auto cardDrives = ! holder->isOnSilentClock();
    const auto sinceLastOpeningSeconds = (juce::Time::getMillisecondCounterHiRes() - card->lastOpenedMs.load()) / 1000.0;

    // Stop ends the riff's note at the synth, whoever drives.
    const auto noteOns = [&] { return count ([] (const juce::MidiMessage& m) { return m.isNoteOn(); }); };
    const auto noteOffs = [&] { return count ([] (const juce::MidiMessage& m) { return m.isNoteOff(); }); };
    play (false);
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return noteOns() == noteOffs(); }, 5000)) << noteOns() << " notes, " << noteOffs() << " ended";

    std::cout << "[ figures  ] " << script.name << ": " << juce::String (musicSeconds, 2) << " s of music in 8 s, longest standstill "
              << juce::String (standstillSeconds, 3) << " s, " << card->opens.load() << " openings, slowest panic "
              << juce::String (slowestPanicMs, 0) << " ms, message thread's longest stall "
              << juce::String (messageThread.longestStallMs, 0) << " ms, the card first played "
              << juce::String ((cardPlaysAtMs - card->openedAtMs[0].load()) / 1000.0, 3) << " s after the first try to open it, "
              << juce::String ((startedUpMs - card->openedAtMs[0].load()) / 1000.0, 3) << " s after it the start was done" << std::endl;

    EXPECT_GE (musicSeconds, expected.minMusicSeconds);
    EXPECT_LE (standstillSeconds, expected.maxStandstillSeconds);
    // A card that dies drives only in the life it has after an opening, until the
    // silent clock notices it went silent; when its openings come depends on how long the
    // start took on a loaded machine.
    if (expected.cardDrivesAtTheEnd)
    {
        EXPECT_TRUE (cardDrives);
    }
    else if (cardDrives)
    {
        EXPECT_LE (sinceLastOpeningSeconds, juce::jmax (0.0, script.diesAfterSeconds) + stallLimitSeconds + loadMarginSeconds)
            << "a card that went long ago still drives";
    }
    EXPECT_EQ (processor->overlaps.load(), 0);
    EXPECT_EQ (processor->discontinuities.load(), 0);

    if (expected.openings >= 0)
    {
        ASSERT_EQ (card->opens.load(), expected.openings);
        const auto openedAtMs = [&] (int i) { return card->openedAtMs[(size_t) i].load(); };

        // Each try waits twice as long as the one before, and comes when it is due, or
        // as soon as the start has let the message thread go.
        for (int i = 1; i < expected.openings; ++i)
        {
            const auto delayMs = KTSoundCardRetries::firstDelayMs * (1 << (i - 1));
            EXPECT_GE (openedAtMs (i) - openedAtMs (i - 1), delayMs) << "try " << i;
            EXPECT_LE (openedAtMs (i), juce::jmax (openedAtMs (i - 1) + delayMs, startedUpMs) + (checkPeriodSeconds + loadMarginSeconds) * 1000.0)
                << "try " << i << ", " << (startedUpMs - openedAtMs (0)) << " ms after the first the start was done";
        }

        // It drives from the try that opens it.
        ASSERT_GE (cardPlaysAtMs, 0.0);
        EXPECT_LE (cardPlaysAtMs - openedAtMs (expected.openings - 1), loadMarginSeconds * 1000.0);
    }

    // The default output as the program starts it, whichever opening it was.
    EXPECT_EQ (card->inputsAsked.load(), 0);
    EXPECT_EQ (card->outputsAsked.load(), holder->getProcessor().getMainBusNumOutputChannels());

    holder.reset();
    EXPECT_GT (noteOns(), 0);
    EXPECT_EQ (noteOns(), noteOffs());
}

INSTANTIATE_TEST_SUITE_P (Scripted, StandaloneSoundCard, ::testing::ValuesIn (cases), nameOf);

// The message thread is held for seconds in real use (a slow card opening, a slow disk,
// the display server): a card that dies meanwhile hands over to the silent clock all the
// same, within the stall limit; the note it left sounding ends at the external output
// then, and a panic asked for in the silence goes with the clock's first block. Only the
// closing of the card waits for the message thread.
TEST_F (ScriptedSoundCardTest, ACardThatDiesWhileTheMessageThreadIsHeldHandsOverWithinTheStallLimit)
{
    // Riff 0 plays whole notes at 20 BPM (12 s each) into "Synth A" through a sender, so
    // that only the hand-over ends the note that sounds when the card dies.
    midiDevices.throughSenders = true;
    start();
    riffZeroIntoSynthA();
    manager().getRiff (0).setQuantization (noteLength1_1, false);

    {
        const juce::ScopedLock sl (holder->getProcessor().getCallbackLock());
        transport().setBPM (20.0, false);
    }

    const auto synth = midiDevices.sinkFor ("out-a");
    const auto firstSent = [] (const std::vector<zotune::test::SinkRecord::Sent>& sent,
                               std::function<bool (const juce::MidiMessage&)> matches, double after)
    {
        for (const auto& s : sent)
            if (s.sentAt >= after && matches (s.message))
                return s.sentAt;

        return -1.0;
    };

    const auto isNoteOn = [] (const juce::MidiMessage& m) { return m.isNoteOn(); };
    const auto isNoteOff = [] (const juce::MidiMessage& m) { return m.isNoteOff(); };
    const auto isAllNotesOff = [] (const juce::MidiMessage& m) { return m.isAllNotesOff(); };

    play (true);
    ASSERT_TRUE (zotune::test::pumpUntil ([&] { return ! holder->isOnSilentClock() && firstSent (synth->getSent(), isNoteOn, 0.0) > 0.0; }, 5000));
    processor->startWatching();

    // Held from here on: nothing runs the message loop. Half a second in, the card is
    // pulled out (its thread ends without a word, as a driver's does on a failed write);
    // once it has been silent for a few of its blocks, the panic is asked for.
    constexpr double holdMs = 3000.0;
    constexpr double pulledOutAfterMs = 500.0;
    const auto blockMs = zotune::test::ScriptedSoundCard::blockSize * 1000.0 / zotune::test::ScriptedSoundCard::sampleRate;
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const auto heldAt = now();
    double panicAskedAt = -1.0;

    while (now() - heldAt < holdMs)
    {
        if (now() - heldAt >= pulledOutAfterMs)
            card->pluggedIn.store (false);

        if (panicAskedAt < 0.0 && ! card->pluggedIn.load() && processor->msSinceLastBlock() > 4.0 * blockMs)
        {
            midiManager().requestAllNotesOff();
            panicAskedAt = now();
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    const auto heldUntil = now();
    const auto sentWhileHeld = synth->getSent();

    // The message thread, free again, closes the card that went (it does not open again:
    // it is still out), and the clock drives.
    EXPECT_TRUE (zotune::test::pumpUntil ([&] { return holder->getDeviceManager().getCurrentAudioDevice() == nullptr
                                                       && holder->isOnSilentClock(); }, 5000));
    ASSERT_TRUE (zotune::test::waitFor ([&] { return processor->msSinceLastBlock() < 4.0 * blockMs; }, 5000));
    processor->stopWatching();

    const auto cardWentSilentAt = processor->longestGapFromMs.load();
    const auto standstillMs = processor->longestGapMs.load();
    const auto noteEndedAt = firstSent (sentWhileHeld, isNoteOff, cardWentSilentAt);
    const auto panicArrivedAt = firstSent (sentWhileHeld, isAllNotesOff, panicAskedAt);

    const auto relative = [] (double t, double from) { return t > 0.0 ? juce::String (t - from, 1) + " ms" : juce::String ("never"); };
    std::cout << "[ figures  ] message thread held " << juce::String (holdMs, 0) << " ms; the card went silent "
              << relative (cardWentSilentAt, heldAt) << " into the hold, longest standstill " << juce::String (standstillMs, 1)
              << " ms; after the card's last block the note ended at the synth in " << relative (noteEndedAt, cardWentSilentAt)
              << ", a panic asked for " << relative (panicAskedAt, cardWentSilentAt) << " in arrived in "
              << relative (panicArrivedAt, cardWentSilentAt) << "; the hold ended " << relative (heldUntil, cardWentSilentAt)
              << " in" << std::endl;

    // The clock's thread notices the silence at its first block past the stall limit:
    // at most a block of the card's format later (the clock took on its format), and
    // one more for a machine that woke the clock's thread late.
    const auto stallLimitMs = (double) KTStandaloneHolder::defaultSoundCardStallLimitMs;
    EXPECT_GT (cardWentSilentAt, heldAt);
    EXPECT_GE (standstillMs, stallLimitMs);
    EXPECT_LE (standstillMs, stallLimitMs + 2.0 * blockMs);
    EXPECT_EQ (processor->overlaps.load(), 0);
    EXPECT_EQ (processor->discontinuities.load(), 0);

    // The note's end and the panic reached the synth with the hand-over, while the
    // message thread was still held (both were read as the hold ended).
    EXPECT_GT (noteEndedAt, 0.0) << "the note the card left sounding waited for the message thread";
    EXPECT_GT (panicArrivedAt, 0.0) << "the panic waited for the message thread";
    EXPECT_GE (noteEndedAt, cardWentSilentAt + stallLimitMs);
    EXPECT_GE (panicArrivedAt, cardWentSilentAt + stallLimitMs);
}

#endif
