#include "KTMidiOutputSender.h"
#include "FakeMidiDevices.h"
#include "HeardNotes.h"
#include "KTRealtimeScheduling.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>


using zotune::test::RecordingSink;
using zotune::test::SinkRecord;

namespace
{
    using Bytes = std::vector<int>;

    constexpr double sampleRate = 48000.0;

    Bytes bytesOf (const juce::MidiMessage& message)
    {
        return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    std::vector<Bytes> bytesOf (const std::vector<SinkRecord::Sent>& sent)
    {
        std::vector<Bytes> bytes;

        for (const auto& s : sent)
            bytes.push_back (bytesOf (s.message));

        return bytes;
    }

    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    bool isAllNotesOff (const juce::MidiMessage& m)   { return m.isAllNotesOff(); }

    /** A riff's stream: pairs of note-on and note-off, numPairs of them, every
        spacing samples from sample 0, at pitches counting up from firstPitch. */
    juce::MidiBuffer notePairs (int numPairs, int spacing, int firstPitch = 40)
    {
        juce::MidiBuffer block;

        for (int i = 0; i < numPairs; ++i)
        {
            const auto pitch = firstPitch + i % 40;
            block.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 100), 2 * i * spacing);
            block.addEvent (juce::MidiMessage::noteOff (1, pitch, (juce::uint8) 0), (2 * i + 1) * spacing);
        }

        return block;
    }

    juce::MidiBuffer single (const juce::MidiMessage& message)
    {
        juce::MidiBuffer block;
        block.addEvent (message, 0);
        return block;
    }

    std::vector<Bytes> bytesOf (const juce::MidiBuffer& block)
    {
        std::vector<Bytes> bytes;

        for (const auto metadata : block)
            bytes.push_back (bytesOf (metadata.getMessage()));

        return bytes;
    }

    /** A sender writing to a device that records; the test starts it. No note-on is
        ever too late for it: these tests look at order, however long a busy machine
        keeps the sending thread waiting. */
    struct RecordedSender
    {
        explicit RecordedSender (int capacity = KTMidiOutputSender::defaultCapacity)
            : sender (std::make_unique<RecordingSink> (record), optionsWithCapacity (capacity)) {}

        static KTMidiOutputSender::Options optionsWithCapacity (int capacity)
        {
            auto options = KTMidiOutputSender::defaultOptions();
            options.capacity = capacity;
            options.maxNoteOnLatenessMs = KTMidiOutputQueue::neverTooLate;
            return options;
        }

        // A test that ends early may leave the device held: the sending thread must get
        // out of it to stop.
        ~RecordedSender()   { record->hold (false); }

        std::shared_ptr<SinkRecord> record = std::make_shared<SinkRecord>();
        KTMidiOutputSender sender;
    };
}

//==============================================================================
TEST (MidiOutputSender, EventsGoOutInTheirOrderNeverBeforeTheirTimeStamps)
{
    // Both ways blocks reach the queue: one block, and a block that comes before the one
    // before it has gone (its first events stamped earlier than that one's last).
    struct Case
    {
        const char* name;
        std::function<std::vector<Bytes> (KTMidiOutputSender&, double start)> handOver;
    };

    const std::vector<Case> cases
    {
        { "one block", [] (KTMidiOutputSender& s, double start)
            {
                const auto block = notePairs (20, 60);     // 50 ms
                s.sendBlockOfMessages (block, start, sampleRate);
                return bytesOf (block);
            } },

        { "a block that comes early", [] (KTMidiOutputSender& s, double start)
            {
                const auto first = notePairs (20, 60);
                const auto second = notePairs (10, 30, 80);
                s.sendBlockOfMessages (first, start, sampleRate);
                s.sendBlockOfMessages (second, start + 20.0, sampleRate);

                auto expected = bytesOf (first);
                const auto more = bytesOf (second);
                expected.insert (expected.end(), more.begin(), more.end());
                return expected;
            } },

    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordedSender output;
        output.sender.startBackgroundThread();

        const auto expected = c.handOver (output.sender, now() + 20.0);
        ASSERT_TRUE (output.record->waitUntilEntered (expected.size()));
        const auto sent = output.record->getSent();

        EXPECT_EQ (bytesOf (sent), expected);

        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_GE (sent[i].sentAt, sent[i].message.getTimeStamp()) << "event " << i;

            EXPECT_GE (sent[i].sentAt, sent[i > 0 ? i - 1 : 0].sentAt) << "event " << i;
        }
    }
}

TEST (MidiOutputSender, StopIsPromptAndEndsTheNotesTheDeviceSounds)
{
    RecordedSender output;
    auto& sender = output.sender;
    sender.startBackgroundThread();

    // A note that goes out at once, with its note-off and the next note ten minutes on.
    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOff (3, 60, (juce::uint8) 0), 10 * 60 * 48000);
    block.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100), 10 * 60 * 48000);
    block.addEvent (juce::MidiMessage::noteOff (3, 62, (juce::uint8) 0), 11 * 60 * 48000);
    sender.sendBlockOfMessages (block, now(), sampleRate);
    ASSERT_TRUE (output.record->waitUntilEntered (1));

    const auto stopStart = now();
    sender.stopBackgroundThread();

    // Far less than the next event's ten minutes: the stop woke the thread.
    EXPECT_LT (now() - stopStart, 60'000.0);
    EXPECT_EQ (bytesOf (output.record->getSent()), (std::vector<Bytes> { { 0x92, 60, 100 }, { 0x82, 60, 0 } }));

    // Started again, nothing of the old queue goes out.
    sender.startBackgroundThread();
    sender.sendMessageNow (juce::MidiMessage::allNotesOff (3));
    ASSERT_TRUE (output.record->waitUntilSent (isAllNotesOff));
    EXPECT_EQ (output.record->getSent().size(), 3u);
}

TEST (MidiOutputSender, AFullQueueLeavesOutNoteOnsButNoNoteOffOfANoteThatGotIn)
{
    // The device can't keep up: the sending thread waits in it with the first note,
    // while a riff's stream far longer than the queue is handed over, then a controller
    // as the last event. The queue runs full at a note-on or at a note-off, as one
    // controller more or less puts it; the stream comes in blocks of whole notes, or of
    // 7 events, where a block can end with a note-on whose note-off comes with the next.
    struct Case { int controllersFirst, eventsPerBlock; };

    for (const auto c : { Case { 0, 200 }, Case { 1, 200 }, Case { 0, 7 }, Case { 1, 7 } })
    {
        SCOPED_TRACE (testing::Message() << c.controllersFirst << " controllers, blocks of " << c.eventsPerBlock);
        RecordedSender output (64);
        auto& sender = output.sender;
        output.record->hold (true);
        sender.startBackgroundThread();
        const auto start = now();
        const auto handOverOne = [&] (const juce::MidiMessage& m) { sender.sendBlockOfMessages (single (m), start, sampleRate); };

        handOverOne (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100));
        ASSERT_TRUE (output.record->waitUntilEntered (1));
        handOverOne (juce::MidiMessage::noteOff (1, 30, (juce::uint8) 0));

        for (int i = 0; i < c.controllersFirst; ++i)
            handOverOne (juce::MidiMessage::controllerEvent (1, 7, 100));

        const auto stream = notePairs (300, 10);
        const auto handedOverNoteOns = 1 + 300;
        juce::MidiBuffer block;

        for (const auto metadata : stream)
        {
            block.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

            if (block.getNumEvents() == c.eventsPerBlock)
            {
                sender.sendBlockOfMessages (block, start, sampleRate);
                block.clear();
            }
        }

        sender.sendBlockOfMessages (block, start, sampleRate);
        handOverOne (juce::MidiMessage::allNotesOff (1));
        output.record->hold (false);

        // The controller goes last, so when it is out everything that got in is. Without
        // the room kept it never comes: what did go out is checked before the test ends.
        const auto panicWentOut = output.record->waitUntilSent (isAllNotesOff);
        const auto sent = output.record->getSent();
        zotune::test::HeardNotes device;

        for (size_t i = 0; i < sent.size(); ++i)
        {
            device.hear (sent[i].message);
            EXPECT_LE (device.stillSounding(), 1) << "one note at a time, as the riff played them: " << i;
        }

        EXPECT_EQ (device.strayNoteOffs, 0);
        EXPECT_EQ (device.stillSounding(), 0);
        EXPECT_LT (device.noteOns, handedOverNoteOns);
        EXPECT_GT (device.noteOns, 1);
        ASSERT_TRUE (panicWentOut);
        EXPECT_TRUE (sent.back().message.isAllNotesOff());
    }
}

//==============================================================================
namespace
{
    /** A clock that moves only when the device below moves it: time is what the device
        spends sending, so a test of lateness gives the same result on any machine. */
    struct TestClock
    {
        std::atomic<double> now { 10'000.0 };
    };

    /** A device that takes 1 ms of the test clock for every message, as a slow serial
        link does, recording each with the clock reading at which it began. It can be
        held, as SinkRecord is, to build a backlog. */
    class SlowDevice : public KTMidiOutputSender::Sink
    {
    public:
        SlowDevice (std::shared_ptr<TestClock> c, std::shared_ptr<SinkRecord> r)
            : clock (std::move (c)), record (std::move (r)) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            const auto at = clock->now.load();
            record->add (message);
            startedAt.push_back (at);
            clock->now.store (clock->now.load() + 1.0);
        }

        std::vector<double> startedAt;      // sending thread; read once it is stopped

    private:
        std::shared_ptr<TestClock> clock;
        std::shared_ptr<SinkRecord> record;
    };

    struct SlowOutput
    {
        SlowOutput()
        {
            auto options = KTMidiOutputSender::defaultOptions();
            options.clock = [c = clock] { return c->now.load(); };
            auto sink = std::make_unique<SlowDevice> (clock, record);
            device = sink.get();
            sender = std::make_unique<KTMidiOutputSender> (std::move (sink), options);
        }

        ~SlowOutput()   { record->hold (false); }

        /** Started with the device held in the first message, note 30 on channel 1;
            returns the clock reading it was due at. */
        double startHeldInFirstNote()
        {
            record->hold (true);
            sender->startBackgroundThread();

            const auto start = clock->now.load();
            handOverOne (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100), start);
            EXPECT_TRUE (record->waitUntilEntered (1));
            return start;
        }

        void handOverOne (const juce::MidiMessage& message, double at)
        {
            sender->sendBlockOfMessages (single (message), at, sampleRate);
        }

        /** A riff's stream as the device gets it 2,000 events a second: a note every
            millisecond, each ending half a millisecond later, from..to on the clock. */
        void handOverStream (double from, double to)
        {
            juce::MidiBuffer block;
            constexpr double rate = 1000.0;     // one sample per millisecond

            for (int i = 0; from + i < to; ++i)
            {
                const auto note = 40 + i % 40;
                block.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 2 * i);
                block.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), 2 * i + 1);
            }

            sender->sendBlockOfMessages (block, from, 2.0 * rate);
        }

        std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
        std::shared_ptr<SinkRecord> record = std::make_shared<SinkRecord>();
        SlowDevice* device = nullptr;
        std::unique_ptr<KTMidiOutputSender> sender;
    };
}

TEST (MidiOutputSender, ASlowDeviceGetsNoNoteOnTooLateAndEveryNoteOffOfANoteItWasSent)
{
    // The device took 3 s for one message while the riff played on: 6,000 events are
    // due when it lets go, and it takes 1 ms for each. Sending them all would play the
    // last notes 9 s late.
    SlowOutput output;
    const auto start = output.startHeldInFirstNote();

    output.clock->now.store (start + 3000.0);
    output.handOverStream (start, start + 3000.0);
    output.handOverOne (juce::MidiMessage::noteOff (1, 30, (juce::uint8) 0), start + 3000.0);
    output.handOverOne (juce::MidiMessage::allNotesOff (1), start + 3000.0);
    output.record->hold (false);

    ASSERT_TRUE (output.record->waitUntilSent (isAllNotesOff));
    output.sender->stopBackgroundThread();

    const auto sent = output.record->getSent();
    zotune::test::HeardNotes device;
    double latest = 0.0;

    for (size_t i = 0; i < sent.size(); ++i)
    {
        device.hear (sent[i].message);

        if (sent[i].message.isNoteOn())
            latest = std::max (latest, output.device->startedAt[i] - sent[i].message.getTimeStamp());
    }

    // At most 200 ms late when its turn came, and the device took its 1 ms for it.
    EXPECT_LE (latest, KTMidiOutputQueue::maxNoteOnLatenessMs + 1.0);
    EXPECT_GT (latest, 0.0);
    EXPECT_EQ (device.strayNoteOffs, 0);
    EXPECT_EQ (device.stillSounding(), 0);
    EXPECT_GE (device.noteOns, 50) << "notes of the last 200 ms, as many as the device keeps up with";
    EXPECT_LT (device.noteOns, 1000) << "not the 3,000 that came too late";
}

TEST (MidiOutputSender, AMessageSentNowGoesAheadOfTheQueueAndEndsWhatCameBeforeIt)
{
    // The panic while the device is behind: it reaches the device right after the
    // message under way, the device's sounding note ends before it, and nothing handed
    // over before it plays after it. What is handed over afterwards plays.
    SlowOutput output;
    const auto start = output.startHeldInFirstNote();

    output.handOverStream (start, start + 150.0);
    output.sender->sendMessageNow (juce::MidiMessage::allNotesOff (1));
    output.handOverOne (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), start);
    output.record->hold (false);

    ASSERT_TRUE (output.record->waitUntilSent ([] (const juce::MidiMessage& m) { return m.isNoteOn() && m.getChannel() == 2; }));
    output.sender->stopBackgroundThread();

    EXPECT_EQ (bytesOf (output.record->getSent()), (std::vector<Bytes> { { 0x90, 30, 100 },     // under way
                                                                         { 0x80, 30, 0 },       // ended
                                                                         { 0xb0, 123, 0 },      // the panic
                                                                         { 0x91, 50, 90 },      // after it
                                                                         { 0x81, 50, 0 } }));   // ended by the stop
}

TEST (MidiOutputSender, ClosingAnOutputWhoseDeviceHangsReturnsAndItsThreadEndsWhenTheDeviceLetsGo)
{
    // A device whose send never returns until the test lets go. Closing waits a while,
    // then counts the output as closed and leaves the thread in the device: killing it
    // there would end the process. Once the device lets go the thread ends the note it
    // was sending, and everything it held is freed.
    struct ClosingSink : RecordingSink
    {
        ClosingSink (std::shared_ptr<SinkRecord> r, std::shared_ptr<juce::WaitableEvent> c)
            : RecordingSink (std::move (r)), closed (std::move (c)) {}
        ~ClosingSink() override   { closed->signal(); }

        std::shared_ptr<juce::WaitableEvent> closed;
    };

    auto record = std::make_shared<SinkRecord>();
    auto closed = std::make_shared<juce::WaitableEvent> (true);
    auto options = KTMidiOutputSender::defaultOptions();
    options.stopTimeoutMs = 50;
    auto sender = std::make_unique<KTMidiOutputSender> (std::make_unique<ClosingSink> (record, closed), options);

    record->hold (true);
    sender->startBackgroundThread();
    sender->sendBlockOfMessages (single (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100)), now(), sampleRate);
    ASSERT_TRUE (record->waitUntilEntered (1));

    sender->stopBackgroundThread();
    EXPECT_TRUE (sender->wasThreadLeftBehind());

    // Closed for good: starting it again starts nothing, and the output goes.
    sender->startBackgroundThread();
    sender.reset();
    EXPECT_FALSE (closed->wait (0));

    record->hold (false);
    ASSERT_TRUE (closed->wait (60'000));
    EXPECT_EQ (bytesOf (record->getSent()), (std::vector<Bytes> { { 0x90, 64, 100 }, { 0x80, 64, 0 } }));
}

TEST (MidiOutputSender, TheSendingThreadRunsUnderRealtimeSchedulingWhereTheSystemGrantsIt)
{
    struct SchedulingSink : KTMidiOutputSender::Sink
    {
        explicit SchedulingSink (std::shared_ptr<std::atomic<int>> r) : realtime (std::move (r)) {}
        void sendMessageNow (const juce::MidiMessage&) override   { realtime->store (KTRealtimeScheduling::isCurrentThreadRealtime() ? 1 : 0); }

        std::shared_ptr<std::atomic<int>> realtime;
    };

    auto realtime = std::make_shared<std::atomic<int>> (-1);
    KTMidiOutputSender sender (std::make_unique<SchedulingSink> (realtime));
    sender.startBackgroundThread();
    sender.sendMessageNow (juce::MidiMessage::allNotesOff (1));

    ASSERT_TRUE (zotune::test::waitFor ([&] { return realtime->load() >= 0; }));
    EXPECT_EQ (realtime->load() == 1, zotune::test::systemGrantsRealtimeScheduling());
}
