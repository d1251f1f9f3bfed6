#include "KTMidiOutputSender.h"
#include "FakeMidiDevices.h"
#include "HeardNotes.h"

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

    std::vector<Bytes> bytesOf (const juce::MidiBuffer& block)
    {
        std::vector<Bytes> bytes;

        for (const auto metadata : block)
            bytes.push_back (bytesOf (metadata.getMessage()));

        return bytes;
    }

    /** A sender writing to a device that records; the test starts it. */
    struct RecordedSender
    {
        explicit RecordedSender (int capacity = KTMidiOutputSender::defaultCapacity)
            : sender (std::make_unique<RecordingSink> (record), capacity) {}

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
    // Every way events reach the queue: one block, a block that comes before the one
    // before it has gone (its first events stamped earlier than that one's last), and a
    // message sent now between blocks, which goes after the events handed over before it.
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

        { "a message sent now between blocks", [] (KTMidiOutputSender& s, double start)
            {
                const auto first = notePairs (5, 240);
                const auto second = notePairs (5, 240, 70);
                const auto panic = juce::MidiMessage::allNotesOff (1);
                s.sendBlockOfMessages (first, start, sampleRate);
                s.sendMessageNow (panic);
                s.sendBlockOfMessages (second, start + 50.0, sampleRate);

                auto expected = bytesOf (first);
                expected.push_back (bytesOf (panic));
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
    // while a riff's stream far longer than the queue is handed over, then the panic.
    // The queue runs full at a note-on or at a note-off, as one controller more or less
    // puts it; the stream comes in blocks of whole notes, or of 7 events, where a block
    // can end with a note-on whose note-off comes with the next.
    struct Case { int controllersFirst, eventsPerBlock; };

    for (const auto c : { Case { 0, 200 }, Case { 1, 200 }, Case { 0, 7 }, Case { 1, 7 } })
    {
        SCOPED_TRACE (testing::Message() << c.controllersFirst << " controllers, blocks of " << c.eventsPerBlock);
        RecordedSender output (64);
        auto& sender = output.sender;
        output.record->hold (true);
        sender.startBackgroundThread();
        sender.sendMessageNow (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100));
        ASSERT_TRUE (output.record->waitUntilEntered (1));
        sender.sendMessageNow (juce::MidiMessage::noteOff (1, 30, (juce::uint8) 0));

        for (int i = 0; i < c.controllersFirst; ++i)
            sender.sendMessageNow (juce::MidiMessage::controllerEvent (1, 7, 100));

        const auto stream = notePairs (300, 10);
        const auto handedOverNoteOns = 1 + 300;
        const auto start = now();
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
        sender.sendMessageNow (juce::MidiMessage::allNotesOff (1));
        output.record->hold (false);

        // The panic goes last, so when it is out everything that got in is. Without its
        // room kept it never comes: what did go out is checked before the test ends.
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
