/*
 * Tests the MIDI manager through a complete program manager built on fake devices, and checks the
 * bytes, positions and order of what reaches devices and host. A fixture connects one input and
 * two outputs, and registers a recorder for the manager's posted notifications, which arrive once
 * the message queue is drained. Tests set the routing, feed blocks in or out, then read the device
 * records, the pending note-offs or the recorder. Later groups cover devices that hang while
 * sending, saving to and loading from XML, and block processing on one thread while another
 * changes the routing.
 */
#include "KTManager.h"
#include "FakeMidiDevices.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using zotune::test::drainMessages;
using zotune::test::FakeMidiDevices;

namespace
{
    using Bytes = std::vector<int>;

    // Widens each raw byte to int, so that expected bytes can be written as sums such as 0x80 +
    // channel - 1 without a narrowing error in the braces.
    Bytes bytesOf (const juce::MidiMessage& message)
    {
        return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    /** Every event of the buffer as (sample position, bytes). */
    std::vector<std::pair<int, Bytes>> eventsOf (const juce::MidiBuffer& buffer)
    {
        std::vector<std::pair<int, Bytes>> events;

        for (const auto metadata : buffer)
            events.emplace_back (metadata.samplePosition, bytesOf (metadata.getMessage()));

        return events;
    }

    // Channels count from 1 while the status byte counts from 0, hence the - 1: noteOff (3, 60) is
    // 0x82, 60, 0. The last byte is the velocity, so a note-off with another velocity doesn't
    // compare equal.
    Bytes noteOff (int channel, int note)   { return { 0x80 + channel - 1, note, 0 }; }

    // Keeps the order of sending, so one comparison checks both which messages a device heard and
    // their sequence.
    std::vector<Bytes> bytesOfSent (const zotune::test::SinkRecord& sink)
    {
        std::vector<Bytes> bytes;

        for (const auto& sent : sink.getSent())
            bytes.push_back (bytesOf (sent.message));

        return bytes;
    }

    // The manager posts these calls rather than making them at once, so a test has to run
    // drainMessages() before it reads the counts.
    struct ManagerRecorder : KTMidiManager::Listener
    {
        int inputsUpdated = 0, outputsUpdated = 0, connectionsUpdated = 0;
        // Stores the value of each call, not just a count, because a call carries the mode at
        // delivery and not at posting.
        std::vector<bool> keyboardModes;

        void midiInputsUpdated() override               { ++inputsUpdated; }
        void midiOutputsUpdated() override              { ++outputsUpdated; }
        void midiConnectionsUpdated() override          { ++connectionsUpdated; }
        void midiKeyboardModeChanged (bool on) override { keyboardModes.push_back (on); }
    };

    /** A host transport that plays from sample 0 at 120 bpm. */
    struct PlayingHost : juce::AudioPlayHead
    {
        // Moved on by the test between blocks; getPosition() only reads it, so a host whose
        // position is left alone reports the same block again.
        juce::int64 position = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            // At 48000 Hz this tempo makes a beat 24000 samples long.
            info.setBpm (120.0);
            info.setIsPlaying (true);
            info.setTimeInSamples (position);
            return info;
        }
    };

    class MidiManagerTest : public ::testing::Test
    {
    protected:
        // Devices are added before the harness, so the manager's first scan finds them. Outputs
        // are chosen by their place in the list counted from 1: 1 is Synth A, 2 is Synth B, and 0
        // is none.
        MidiManagerTest()
        {
            devices.addInput ("Keys", "in-keys");
            devices.addOutput ("Synth A", "out-a");
            devices.addOutput ("Synth B", "out-b");
            harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
            midi().setSampleRate (sampleRate);
            // Delivers whatever the set-up posted before the recorder is registered, so its counts
            // start at 0 for the test itself.
            drainMessages();
            midi().addListener (&recorder);
        }

        ~MidiManagerTest() override
        {
            // The recorder is declared after the harness and so is destroyed before it. Without
            // this the manager would be left with a pointer to a dead listener.
            midi().removeListener (&recorder);
        }

        // Looks the manager up on each call, so it stays right after a test replaces the harness.
        // A reference kept across such a replacement would dangle.
        KTMidiManager& midi()       { return harness->manager.getMidiManager(); }
        KTSequencer& riff (int k)   { return harness->manager.getRiff (k); }

        /** Gives the riff a note on every step and plays its first block, so that it
            sounds a note; true when it does. */
        bool makeSound (int k, int pitch)
        {
            KTStep step;
            step.initialized = true;
            step.pitch = pitch;

            // With the same note on every step, it doesn't matter which step the first block falls
            // on.
            for (uint8_t i = 0; i < KTGlobal::maxSteps; ++i)
                riff (k).setStep (i, step);

            PlayingHost host;
            // The returned value is the sample at which playing starts inside the block; the riff
            // then renders only the rest, from start to blockSize.
            const auto start = harness->playhead.fillFromHost (&host, blockSize, sampleRate);
            juce::AudioBuffer<float> audio (2, blockSize);
            // The riff's note-on ends up here and is dropped, so no device or host hears it. Tests
            // that count a device's messages therefore see just what the manager sent.
            juce::MidiBuffer out;
            riff (k).setBlockSize (blockSize);
            riff (k).getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, start, blockSize - start), out);
            return riff (k).isNoteSounding();
        }

        /** Block processing on a thread of its own while this thread changes the routing
            and the map. */
        void routeWhileBlocksRun();

        /** The pending note-offs, each at sample 0, in riff order. */
        juce::MidiBuffer takePending()
        {
            // Taking a note-off also clears it in the manager, so a second call without a new
            // routing change gives an empty buffer.
            juce::MidiBuffer host;
            juce::MidiMessage noteOff;

            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                if (midi().takePendingNoteOff (k, noteOff))
                    host.addEvent (noteOff, 0);

            return host;
        }

        // One millisecond is 48 samples, so an event at sample 480 is due 10 ms into its block.
        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 512;

        // Has to stay above the harness: members are destroyed in reverse order, and the manager
        // still closes its outputs on these devices when it goes.
        FakeMidiDevices devices;
        std::unique_ptr<zotune::test::ManagerHarness> harness;
        ManagerRecorder recorder;
    };
}

//==============================================================================
TEST_F (MidiManagerTest, NewManagerHasTheDefaults)
{
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
    {
        // Riffs count from 0 and channels from 1, so riff 0 starts on channel 1 and riff 3 on
        // channel 4.
        EXPECT_EQ (midi().getOutputChannel (k), k + 1);
        EXPECT_FALSE (midi().hasOpenOutput ((uint8_t) k));
        EXPECT_TRUE (midi().getOutputDeviceName (k).isEmpty());
        EXPECT_TRUE (midi().isRiffRoutedToPlugin (k));
    }

    // With all riffs routed, isRiffRoutedToPlugin() is true for each riff, as the loop above has
    // checked.
    EXPECT_EQ (midi().getPluginOutputRiff(), KTMidiManager::allRiffs);
    EXPECT_EQ (midi().getMidiInputChannel(), 0);
    EXPECT_FALSE (midi().getMidiKeyboardMode());
    EXPECT_FALSE (midi().isKeyHeld());
    // A held note has a value even when no key was ever pressed; isKeyHeld() tells whether it
    // counts.
    EXPECT_EQ (midi().getHeldNote(), 60);
    // 255 stands for no command, both here and when a controller or command has no mapping.
    EXPECT_EQ (midi().getMapping().getLearnCommandId(), 255);
    EXPECT_EQ (midi().getInputs().size(), 1);
    EXPECT_EQ (midi().getOutputs().size(), 2);
}

//==============================================================================
TEST_F (MidiManagerTest, InputChannelFilterPassesOnlyThatChannel)
{
    // A filter of 0 lets every channel through; 1 to 16 lets through that channel alone.
    struct Case { int filter; juce::MidiMessage message; bool passes; };

    const Case cases[] = {
        { 5, juce::MidiMessage::noteOn (5, 64, (juce::uint8) 100), true },
        { 5, juce::MidiMessage::noteOn (6, 64, (juce::uint8) 100), false },
        { 0, juce::MidiMessage::noteOn (6, 64, (juce::uint8) 100), true },
        { 16, juce::MidiMessage::noteOn (16, 64, (juce::uint8) 100), true },
        { 5, juce::MidiMessage::controllerEvent (5, 20, 127), true },
        { 5, juce::MidiMessage::controllerEvent (6, 20, 127), false },
        { 0, juce::MidiMessage::controllerEvent (9, 20, 127), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message.getDescription() + " with filter " + juce::String (c.filter));
        // A new manager for each case, since a key held or a controller learned in an earlier case
        // would look like a message that passed.
        harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
        midi().setMidiInputChannel ((uint8_t) c.filter);
        // Arms learning for command 9, so that a controller that gets through leaves a trace:
        // controller 20 is then mapped to 9. A blocked one leaves the map as it was.
        midi().getMapping().setLearnCommandId (9);

        juce::MidiBuffer input;
        input.addEvent (c.message, 0);
        midi().handleMidiInput (input);

        // Notes and controllers leave different traces, so each kind is looked up where it would
        // show: the learned mapping for a controller, the held key for a note.
        const auto passed = c.message.isController() ? midi().getMapping().getCommandIdForCC (20) == 9
                                                     : midi().isKeyHeld();
        EXPECT_EQ (passed, c.passes);
    }
}

TEST_F (MidiManagerTest, SystemMessagesAreDroppedWhenAChannelIsSet)
{
    // System messages belong to no channel, so none of them can match a filter of 5.
    midi().setMidiInputChannel (5);

    // A system-exclusive message long enough to be stored outside the message itself,
    // and bytes that would read as a controller if the status were ignored.
    const juce::uint8 sysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xf7 };
    const juce::uint8 clock[] = { 0xf8 };

    juce::MidiBuffer input;
    input.addEvent (sysex, (int) sizeof (sysex), 0);
    input.addEvent (clock, 1, 1);
    // Comes after the two system messages, to show that dropping them skips just those events and
    // doesn't end the reading of the buffer.
    input.addEvent (juce::MidiMessage::noteOn (5, 70, (juce::uint8) 90), 2);
    midi().handleMidiInput (input);

    EXPECT_TRUE (midi().isKeyHeld());
    EXPECT_EQ (midi().getHeldNote(), 70);
}

TEST_F (MidiManagerTest, InputChannelIsForcedIntoRange)
{
    // Only the upper end needs forcing, as the argument is unsigned and 0 is a valid setting: 17
    // and 255 both become 16.
    midi().setMidiInputChannel (17);
    EXPECT_EQ (midi().getMidiInputChannel(), 16);
    midi().setMidiInputChannel (255);
    EXPECT_EQ (midi().getMidiInputChannel(), 16);
}

//==============================================================================
TEST_F (MidiManagerTest, HeldKeyFollowsTheLastPressedNote)
{
    // onZero is a note-on with velocity 0, which MIDI treats as a release.
    enum Kind { on, off, onZero };
    struct Event { Kind kind; int note; };
    // heldNote is checked in released cases too, because the manager keeps the last pressed note
    // after the hold has ended.
    struct Case { const char* name; std::vector<Event> events; bool held; int heldNote; };

    const Case cases[] = {
        { "press",                         { { on, 64 } },                            true,  64 },
        { "second key takes over",         { { on, 64 }, { on, 67 }, { off, 64 } },   true,  67 },
        { "its release ends the hold",     { { on, 64 }, { on, 67 }, { off, 64 }, { off, 67 } }, false, 67 },
        { "velocity 0 is a release",       { { on, 64 }, { onZero, 64 } },            false, 64 },
        { "other releases change nothing", { { on, 64 }, { off, 65 }, { onZero, 63 } }, true, 64 },
        { "release without a press",       { { off, 60 } },                           false, 60 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts each case with no key held and the note at 60, which the last case, a release of
        // 60 without a press, depends on.
        harness = std::make_unique<zotune::test::ManagerHarness> (&devices);

        juce::MidiBuffer input;
        int sample = 0;

        for (auto e : c.events)
        {
            const auto message = e.kind == on  ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 100)
                               : e.kind == off ? juce::MidiMessage::noteOff (1, e.note, (juce::uint8) 64)
                                               : juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 0);
            // Each event gets a sample of its own, in the order of the list. In the second case
            // 64, 67 and the release of 64 fall on samples 0, 1 and 2; as 67 has taken over by
            // then, the release changes nothing.
            input.addEvent (message, sample++);
        }

        midi().handleMidiInput (input);
        EXPECT_EQ (midi().isKeyHeld(), c.held);
        EXPECT_EQ (midi().getHeldNote(), c.heldNote);
    }
}

TEST_F (MidiManagerTest, KeyboardModePostsOnlyChangesWithTheCurrentValue)
{
    // The second call sets the value that is already there and posts nothing, so one entry
    // arrives.
    midi().setMidiKeyboardMode (true);
    midi().setMidiKeyboardMode (true);
    drainMessages();
    EXPECT_EQ (recorder.keyboardModes, std::vector<bool> { true });

    // Both changes happen before the queue runs. Two calls are posted, for off and for on, and
    // both find the mode on, which makes three entries of true and none of false.
    midi().setMidiKeyboardMode (false);
    midi().setMidiKeyboardMode (true);
    drainMessages();
    EXPECT_EQ (recorder.keyboardModes, (std::vector<bool> { true, true, true }))
        << "each posted call reads the mode when it is delivered";
}

TEST_F (MidiManagerTest, PanicRequestIsTakenOnce)
{
    EXPECT_FALSE (midi().takeAllNotesOffRequest());
    midi().requestAllNotesOff();
    // Asking leaves the request in place; only taking it clears it, as the next two lines show.
    EXPECT_TRUE (midi().isAllNotesOffRequested());
    EXPECT_TRUE (midi().takeAllNotesOffRequest());
    EXPECT_FALSE (midi().takeAllNotesOffRequest());
}

//==============================================================================
TEST_F (MidiManagerTest, ChoosingAndDroppingAnOutputDevice)
{
    // The records are fetched before connecting and stay readable after the device is closed,
    // which the checks below need.
    auto a = devices.recordFor ("out-a");
    auto b = devices.recordFor ("out-b");

    // The first argument is the riff, counted from 0, and the second the place in the device list,
    // counted from 1: riff 1 gets the second output, Synth B.
    midi().setOutputConnectionDevice (1, 2);
    EXPECT_TRUE (midi().hasOpenOutput (1));
    EXPECT_EQ (midi().getOutputDeviceName (1), "Synth B");
    EXPECT_EQ (midi().getOutputDeviceIdentifier (1), "out-b");
    EXPECT_TRUE (b->isOpen() && b->isThreadRunning());

    midi().setOutputConnectionDevice (1, 1);
    EXPECT_FALSE (b->isOpen() || b->isThreadRunning()) << "the old device is stopped and closed";
    EXPECT_TRUE (a->isOpen() && a->isThreadRunning());
    EXPECT_EQ (midi().getOutputDeviceName (1), "Synth A");

    for (uint8_t index : { 0, 3, 255 })   // none, one past the list, far past it
    {
        SCOPED_TRACE ((int) index);
        // Connects Synth A again in each round, so that every index has an open device to drop.
        midi().setOutputConnectionDevice (1, 1);
        midi().setOutputConnectionDevice (1, index);
        EXPECT_FALSE (midi().hasOpenOutput (1));
        EXPECT_TRUE (midi().getOutputDeviceName (1).isEmpty());
        EXPECT_TRUE (midi().getOutputDeviceIdentifier (1).isEmpty());
        EXPECT_FALSE (a->isOpen());
    }

    EXPECT_EQ (recorder.connectionsUpdated + recorder.outputsUpdated, 0) << "the setter posts nothing";
}

TEST_F (MidiManagerTest, DeviceThatDoesNotOpenLeavesTheRiffWithoutOutput)
{
    // These become entries 3 and 4 of the list after the refresh. The first has an empty
    // identifier, the second is refused by the fake devices when it is opened.
    devices.addOutput ("No identifier", "");
    devices.addOutput ("Busy", "out-busy");
    devices.refusing.add ("out-busy");
    midi().refreshDeviceLists();

    for (uint8_t index : { 3, 4 })
    {
        // Starts from a working output, to show that the old device is closed even though the new
        // one fails: the riff doesn't fall back to Synth A.
        midi().setOutputConnectionDevice (0, 1);
        midi().setOutputConnectionDevice (0, index);
        EXPECT_FALSE (midi().hasOpenOutput (0));
        EXPECT_TRUE (midi().getOutputDeviceName (0).isEmpty());
        EXPECT_FALSE (devices.recordFor ("out-a")->isOpen());
    }
}

TEST_F (MidiManagerTest, DestructionStopsAndClosesOpenDevices)
{
    auto a = devices.recordFor ("out-a");
    midi().setOutputConnectionDevice (3, 1);
    // Must come before the reset, while the manager that holds the recorder still exists.
    midi().removeListener (&recorder);
    harness.reset();
    EXPECT_FALSE (a->isOpen() || a->isThreadRunning());
    // The fixture's destructor calls midi(), which needs a harness to look in.
    harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
    midi().addListener (&recorder);
}

//==============================================================================
namespace
{
    /** How long closing an output waits for a device that hangs, in the tests of such
        devices: long enough that returning at once, waiting once and waiting three
        times are told apart on any machine, however busy. */
    constexpr int hungDeviceWaitMs = 3000;

    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    juce::MidiBuffer blockOf (std::vector<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer block;

        for (const auto& [message, position] : events)
            block.addEvent (message, position);

        return block;
    }

    // The fixed velocity of 100 matches the notes the tests below send: noteOn (1, 64) is 0x90,
    // 64, 100.
    Bytes noteOn (int channel, int note)   { return { 0x90 + channel - 1, note, 100 }; }

    /** Devices the test holds, let go at the end of the test however it ends, so that
        no sending thread stays in one. */
    struct HeldDevices
    {
        // Runs on a failed assertion too, as that returns from the test. A device still held would
        // keep its sending thread waiting inside it.
        ~HeldDevices()      { release(); }

        void release()
        {
            for (auto& sink : sinks)
                sink->hold (false);
        }

        // Shared ownership lets a test read what a device heard after the output that used it is
        // gone.
        std::vector<std::shared_ptr<zotune::test::SinkRecord>> sinks;
    };

    /** Outputs open as the system's do, senders with a thread each, whose closing gives
        up waiting for a device that hangs after hungDeviceWaitMs. */
    void openThroughSenders (FakeMidiDevices& devices)
    {
        // Call this before connecting a riff, so that its output is opened with a sending thread.
        devices.throughSenders = true;
        devices.senderStopTimeoutMs = hungDeviceWaitMs;
    }

    /** Connects the riff to the device of this index and hands its output a note on the
        riff's channel, in whose sending the device hangs until the test lets go. */
    std::shared_ptr<zotune::test::SinkRecord> hangInANote (FakeMidiDevices& devices, KTMidiManager& midi,
                                                           HeldDevices& held, int riff, uint8_t deviceIndex)
    {
        // Device indexes count from 1 and the list from 0, hence the - 1.
        auto sink = devices.sinkFor (midi.getOutputs()[deviceIndex - 1].identifier);
        held.sinks.push_back (sink);
        // Held before the riff is connected, so that the very first message is caught.
        sink->hold (true);

        midi.setOutputConnectionDevice ((uint8_t) riff, deviceIndex);
        midi.sendOutputBuffer ((uint8_t) riff, blockOf ({ { juce::MidiMessage::noteOn (riff + 1, 64, (juce::uint8) 100), 0 } }));
        // Returns once the sending thread is inside the device. Without this wait the caller could
        // close the output before the note was picked up, and nothing would hang.
        EXPECT_TRUE (sink->waitUntilEntered (1));
        return sink;
    }
}

TEST_F (MidiManagerTest, ClosingWithThreeHungOutputsWaitsOnceForAllOfThemAndEachEndsItsNoteWhenItLetsGo)
{
    // Three synths hang, each in a note of its riff. Quitting the program or a host
    // removing the plug-in asks all three to stop before it waits, and gives them one
    // wait together, not one each. Each thread still held then is left to end on its
    // own: when its synth lets go, the synth hears the note end, and the thread frees
    // the device as it ends.
    openThroughSenders (devices);
    devices.addOutput ("Synth C", "out-c");
    // Brings the third synth into the manager's list; index 3 would otherwise be past its end and
    // leave riff 2 without an output.
    midi().refreshDeviceLists();

    HeldDevices held;

    for (int k = 0; k < 3; ++k)
        hangInANote (devices, midi(), held, k, (uint8_t) (k + 1));

    midi().removeListener (&recorder);
    // Times the destruction of the manager alone; building the new one comes after the second
    // reading.
    const auto start = now();
    harness.reset();
    const auto took = now() - start;

    harness = std::make_unique<zotune::test::ManagerHarness> (&devices);
    midi().addListener (&recorder);

    // The two limits are 6000 and 1500 ms. One shared wait takes about 3000, three waits in a row
    // about 9000, and returning at once close to 0, so each outcome lands clearly on one side.
    EXPECT_LT (took, 2.0 * hungDeviceWaitMs) << "one wait for the three, not one each";
    EXPECT_GT (took, 0.5 * hungDeviceWaitMs) << "a device that hangs gets its time to let go";

    held.release();

    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        const auto& sink = held.sinks[(size_t) k];
        // The thread goes on sending after the release, so the record is complete only once the
        // device is closed. Reading earlier could miss the note-off.
        ASSERT_TRUE (sink->waitUntilClosed());
        EXPECT_EQ (bytesOfSent (*sink), (std::vector<Bytes> { noteOn (k + 1, 64), noteOff (k + 1, 64) }));
    }
}

TEST_F (MidiManagerTest, TakingARiffOffAHungOutputReturnsAtOnceAndTheOldDeviceEndsItsNoteBeforeANewOneSoundsOnIt)
{
    // Riff 0's synth hangs in a note. Moving the riff elsewhere doesn't wait for it: the
    // old output is asked to stop and ends its note when the synth lets go. Moved back
    // to the same synth, the new output's notes come after the old output's note-off,
    // which would otherwise cut the new note short.
    struct Case
    {
        const char* name;
        // Index of the device the riff moves to, while the device it leaves is always Synth A.
        uint8_t to;
        // In the last case the list is twice as long, because the new output plays its own note on
        // the same synth after the old note has ended.
        std::vector<Bytes> synthAHears;
    };

    const std::vector<Case> cases
    {
        { "to no device",          0, { noteOn (1, 64), noteOff (1, 64) } },
        { "to another device",     2, { noteOn (1, 64), noteOff (1, 64) } },
        { "to the same device",    1, { noteOn (1, 64), noteOff (1, 64), noteOn (1, 64), noteOff (1, 64) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Separate devices for each case, so the records start empty and no thread of an earlier
        // case can add to them.
        FakeMidiDevices synths;
        synths.addOutput ("Synth A", "out-a");
        synths.addOutput ("Synth B", "out-b");
        openThroughSenders (synths);
        // Declared after the synths and outside the manager's scope, so it is destroyed after the
        // manager and before the devices it holds.
        HeldDevices held;

        {
            zotune::test::ManagerHarness h (&synths);
            auto& m = h.manager.getMidiManager();
            m.setSampleRate (sampleRate);
            const auto synthA = hangInANote (synths, m, held, 0, 1);

            const auto start = now();
            m.setOutputConnectionDevice (0, c.to);
            // The limit lies well under the 3000 ms wait, so a call that waited for the hung synth
            // can't pass.
            EXPECT_LT (now() - start, 1000.0) << "at once, not after a wait of " << hungDeviceWaitMs << " ms";
            EXPECT_EQ (m.hasOpenOutput (0), c.to != 0);

            // Handed to the new output, if there is one, while Synth A still hangs. With no device
            // nothing takes it, Synth B plays it in the second case, and in the third it has to
            // wait behind the old output's note-off.
            m.sendOutputBuffer (0, blockOf ({ { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0 },
                                              { juce::MidiMessage::noteOff (1, 64, (juce::uint8) 0), 480 } }));
            held.release();
            // Waits for the last expected message, the second in two cases and the fourth in the
            // last, before the scope ends and the manager stops its outputs. Stopping earlier
            // could decide what the synth hears.
            ASSERT_TRUE (synthA->waitUntilEntered (c.synthAHears.size()));
        }

        const auto& synthA = held.sinks.front();
        // The manager is gone by now, so both the old output and any new one on this synth are on
        // their way to closing.
        ASSERT_TRUE (synthA->waitUntilClosed());
        EXPECT_EQ (bytesOfSent (*synthA), c.synthAHears);
        drainMessages();
    }
}

TEST_F (MidiManagerTest, BlockIsQueuedOnTheDeviceWithTimeStampsFromTheClock)
{
    auto b = devices.recordFor ("out-b");
    midi().setOutputConnectionDevice (2, 2);
    // The block's first sample is stamped with this time. Sample 480 at 48000 Hz is 10 ms later,
    // so it gets 5010.
    devices.clockMs = 5000.0;

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 0);
    block.addEvent (juce::MidiMessage::noteOff (3, 60, (juce::uint8) 0), 480);
    // Shares sample 480 with the note-off before it, to check that events with equal time stamps
    // keep their order.
    block.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100), 480);

    midi().sendOutputBuffer (2, block);
    midi().sendOutputBuffer (1, block);   // riff without a device: nothing

    ASSERT_EQ (b->queued.size(), 3u);
    EXPECT_DOUBLE_EQ (b->queued[0].getTimeStamp(), 5000.0);
    EXPECT_DOUBLE_EQ (b->queued[1].getTimeStamp(), 5010.0);
    EXPECT_DOUBLE_EQ (b->queued[2].getTimeStamp(), 5010.0);
    EXPECT_EQ (bytesOf (b->queued[1]), noteOff (3, 60));
    EXPECT_EQ (bytesOf (b->queued[2]), (Bytes { 0x92, 62, 100 }));
    // Blocks go through the timed queue; the immediate way is left to note-offs that a routing
    // change sends.
    EXPECT_TRUE (b->sentNow.empty());
    EXPECT_TRUE (devices.recordFor ("out-a")->queued.empty());
}

//==============================================================================
TEST_F (MidiManagerTest, PollingPostsOnlyWhenAListChanged)
{
    // The first scan has already found these devices, so a scan that finds the same ones posts
    // nothing.
    midi().refreshDeviceLists();
    drainMessages();
    EXPECT_EQ (recorder.inputsUpdated + recorder.outputsUpdated, 0);

    struct Change { const char* name; std::function<void()> apply; int inputs, outputs; };

    // The changes build on each other, as the lists aren't reset between rows. The swap counts as
    // a change because outputs are chosen by their place in the list.
    const Change changes[] = {
        { "output added",          [&] { devices.addOutput ("Synth C", "out-c"); },            0, 1 },
        { "output renamed",        [&] { devices.outputs.getReference (0).name = "Synth Z"; }, 0, 1 },
        { "identifier changed",    [&] { devices.outputs.getReference (1).identifier = "x"; }, 0, 1 },
        { "outputs swapped",       [&] { devices.outputs.swap (0, 1); },                       0, 1 },
        { "input removed",         [&] { devices.inputs.clear(); },                            1, 0 },
        { "nothing",               [&] {},                                                     0, 0 },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        recorder.inputsUpdated = recorder.outputsUpdated = 0;
        change.apply();
        midi().refreshDeviceLists();
        // The second scan compares with the list the first one stored, so a change is reported
        // once and not on each poll.
        midi().refreshDeviceLists();
        drainMessages();
        EXPECT_EQ (recorder.inputsUpdated, change.inputs);
        EXPECT_EQ (recorder.outputsUpdated, change.outputs);
        EXPECT_EQ (midi().getOutputs(), devices.outputs);
        EXPECT_EQ (midi().getInputs(), devices.inputs);
    }
}

TEST_F (MidiManagerTest, TimerNoticesANewOutputWithinItsPeriod)
{
    devices.addOutput ("Synth C", "out-c");
    // Relies on the manager's own timer, without a call to refreshDeviceLists(). The extra second
    // allows for a late timer on a busy machine.
    EXPECT_TRUE (zotune::test::pumpUntil ([&] { return recorder.outputsUpdated > 0; },
                                          KTMidiManager::pollIntervalMs + 1000));
    // Delivers anything still queued, so that a second post for the same device would raise the
    // count to 2.
    drainMessages();
    EXPECT_EQ (recorder.outputsUpdated, 1);
    EXPECT_EQ (recorder.inputsUpdated, 0);
}

TEST_F (MidiManagerTest, DisappearedDeviceStaysOpen)
{
    auto a = devices.recordFor ("out-a");
    midi().setOutputConnectionDevice (0, 1);
    // Empties the system's list only. The open connection isn't looked up again by a scan, so it
    // stays until the riff gets another device.
    devices.outputs.clear();
    midi().refreshDeviceLists();
    EXPECT_TRUE (midi().hasOpenOutput (0));
    EXPECT_TRUE (a->isOpen());
}

//==============================================================================
TEST_F (MidiManagerTest, OutputChannelIsForcedIntoRange)
{
    struct Case { int set, stored; };

    // Outputs have no setting for all channels, so 0 is raised to 1, unlike the input channel,
    // where 0 is kept.
    for (auto c : { Case { 0, 1 }, Case { 1, 1 }, Case { 10, 10 }, Case { 16, 16 }, Case { 17, 16 }, Case { 255, 16 } })
    {
        midi().setOutputConnectionChannel (2, (uint8_t) c.set);
        EXPECT_EQ (midi().getOutputChannel (2), c.stored) << c.set;
        EXPECT_EQ (midi().getOutputMidiChannel (2), c.stored) << c.set;
    }

    midi().setOutputConnectionChannel (4, 9);   // no such riff
    midi().setPluginMidiOutputRiff (9);         // anything but 0..3 means all riffs
    EXPECT_EQ (midi().getPluginOutputRiff(), KTMidiManager::allRiffs);
}

TEST_F (MidiManagerTest, RoutingToOneRiffEndsTheNotesOfTheOthers)
{
    // Riffs 0 to 3 now sound 60, 61, 62 and 63 on channels 1 to 4.
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        ASSERT_TRUE (makeSound (k, 60 + k));

    midi().setPluginMidiOutputRiff (2);

    using Events = std::vector<std::pair<int, Bytes>>;
    // The host no longer hears riffs 0, 1 and 3, so each gets a note-off on its own channel, or
    // its note would hang there. Riff 2 keeps its route and its note.
    EXPECT_EQ (eventsOf (takePending()), (Events { { 0, noteOff (1, 60) }, { 0, noteOff (2, 61) }, { 0, noteOff (4, 63) } }));
    EXPECT_TRUE (eventsOf (takePending()).empty()) << "taking the events empties them";
    EXPECT_TRUE (riff (0).isNoteSounding()) << "the riffs' flags are not changed";
    EXPECT_FALSE (midi().isRiffRoutedToPlugin (0));
    EXPECT_TRUE (midi().isRiffRoutedToPlugin (2));

    midi().setPluginMidiOutputRiff (2);
    EXPECT_TRUE (eventsOf (takePending()).empty()) << "the same value again queues nothing";

    // Each step from all riffs to riff 2 queues the same three note-offs again. Riff 3's new
    // channel 9 must not show up in its event, because its note began on channel 4.
    midi().setPluginMidiOutputRiff (KTMidiManager::allRiffs);
    midi().setPluginMidiOutputRiff (2);
    midi().setPluginMidiOutputRiff (KTMidiManager::allRiffs);
    midi().setPluginMidiOutputRiff (2);
    midi().setOutputConnectionChannel (3, 9);
    EXPECT_EQ (eventsOf (takePending()), (Events { { 0, noteOff (1, 60) }, { 0, noteOff (2, 61) }, { 0, noteOff (4, 63) } }))
        << "between two blocks, one note-off a riff however often it is queued";
}

TEST_F (MidiManagerTest, RoutingFromOneRiffToAnotherOrToAll)
{
    ASSERT_TRUE (makeSound (1, 61));
    ASSERT_TRUE (makeSound (2, 62));
    using Events = std::vector<std::pair<int, Bytes>>;

    midi().setPluginMidiOutputRiff (1);
    // Throws away the note-off that riff 2 got when the route narrowed to riff 1, so the next
    // check sees only what the second move queues.
    takePending();

    midi().setPluginMidiOutputRiff (2);
    EXPECT_EQ (eventsOf (takePending()), (Events { { 0, noteOff (2, 61) } })) << "one riff to another";

    // Widening the route takes no riff away from the host, so no note has to end.
    midi().setPluginMidiOutputRiff (KTMidiManager::allRiffs);
    EXPECT_TRUE (eventsOf (takePending()).empty()) << "one riff to all";
}

TEST_F (MidiManagerTest, ChannelChangeEndsTheSoundingNoteOnDeviceAndHost)
{
    auto a = devices.recordFor ("out-a");
    midi().setOutputConnectionDevice (1, 1);
    ASSERT_TRUE (makeSound (1, 64));

    // A receiver ends a note only on the channel where it began. The note-off therefore goes out
    // on channel 2, with status 0x81, although the riff is on 9 afterwards.
    midi().setOutputConnectionChannel (1, 9);

    ASSERT_EQ (a->sentNow.size(), 1u);
    EXPECT_EQ (bytesOf (a->sentNow[0]), noteOff (2, 64)) << "at once, on the old channel";
    EXPECT_EQ (eventsOf (takePending()), (std::vector<std::pair<int, Bytes>> { { 0, noteOff (2, 64) } }));
    // The note has ended everywhere, on the device and in the host, so the riff's flag is cleared
    // too. A change of the host route alone leaves it set.
    EXPECT_FALSE (riff (1).isNoteSounding());
    EXPECT_EQ (midi().getOutputChannel (1), 9);
}

TEST_F (MidiManagerTest, ChangingTheDeviceEndsTheNoteOnTheOldDeviceOnly)
{
    auto a = devices.recordFor ("out-a");
    midi().setOutputConnectionDevice (0, 1);
    ASSERT_TRUE (makeSound (0, 60));

    // The host still hears the riff, so just Synth A gets a note-off: nothing is pending for the
    // host and the flag stays set. Synth B never heard the note and gets nothing.
    midi().setOutputConnectionDevice (0, 2);

    ASSERT_EQ (a->sentNow.size(), 1u);
    EXPECT_EQ (bytesOf (a->sentNow[0]), noteOff (1, 60));
    EXPECT_TRUE (devices.recordFor ("out-b")->sentNow.empty());
    EXPECT_TRUE (eventsOf (takePending()).empty());
    EXPECT_TRUE (riff (0).isNoteSounding());
}

//==============================================================================
TEST_F (MidiManagerTest, MidiBlockIsWrittenInItsOrder)
{
    midi().setMidiInputChannel (3);
    midi().setPluginMidiOutputRiff (1);
    midi().setOutputConnectionDevice (2, 2);
    midi().setOutputConnectionChannel (0, 11);
    // The command comes first and the controller second: controller 74 triggers command 41.
    midi().getMapping().setCCForCommandId (41, 74);

    juce::XmlElement root ("Midi");
    midi().saveToXml (&root);

    EXPECT_EQ (root.getNumChildElements(), 3);
    EXPECT_EQ (root.getChildElement (0)->getTagName(), "Inputs");
    EXPECT_EQ (root.getChildElement (0)->getStringAttribute ("channel"), "3");

    const auto* outputs = root.getChildElement (1);
    ASSERT_EQ (outputs->getTagName(), "Outputs");

    const juce::StringArray expectedNames { "output-riff", "output-device0", "output-channel0", "output-device1",
                                            "output-channel1", "output-device2", "output-channel2",
                                            "output-device3", "output-channel3" };
    // Values follow the names one by one. A riff without a device writes an empty name, and riffs
    // 1 to 3 write their default channels 2, 3 and 4.
    const juce::StringArray expectedValues { "1", "", "11", "", "2", "Synth B", "3", "", "4" };
    ASSERT_EQ (outputs->getNumAttributes(), expectedNames.size());

    for (int i = 0; i < expectedNames.size(); ++i)
    {
        EXPECT_EQ (outputs->getAttributeName (i), expectedNames[i]);
        EXPECT_EQ (outputs->getAttributeValue (i), expectedValues[i]) << expectedNames[i];
    }

    const auto* mapping = root.getChildElement (2);
    ASSERT_EQ (mapping->getTagName(), "Mapping");
    ASSERT_EQ (mapping->getNumChildElements(), 1);
    // The controller number is part of the tag, while the command is its cId attribute.
    EXPECT_EQ (mapping->getChildElement (0)->getTagName(), "CC74");
    EXPECT_EQ (mapping->getChildElement (0)->getStringAttribute ("cId"), "41");
}

TEST_F (MidiManagerTest, MidiBlockRoundTrip)
{
    midi().setMidiInputChannel (16);
    midi().setPluginMidiOutputRiff (3);
    midi().setOutputConnectionDevice (0, 2);
    midi().setOutputConnectionDevice (3, 1);

    // Gives the riffs channels 16, 15, 14 and 13, none of them a default, so a channel that isn't
    // loaded shows up.
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        midi().setOutputConnectionChannel ((uint8_t) k, (uint8_t) (16 - k));

    auto& map = midi().getMapping();
    // Includes command 0 on controller 0, which a check that took zero for unset would lose, and
    // controller 127, the last one.
    map.setCCForCommandId (0, 0);
    map.setCCForCommandId (9, 20);
    map.setCCForCommandId (115, 127);

    juce::XmlElement saved ("Midi");
    midi().saveToXml (&saved);

    zotune::test::ManagerHarness other (&devices);
    auto& loaded = other.manager.getMidiManager();
    loaded.getMapping().setCCForCommandId (41, 74);   // replaced by the load
    loaded.getMapping().setLearnCommandId (5);
    ManagerRecorder loadedRecorder;
    loaded.addListener (&loadedRecorder);
    drainMessages();

    loaded.loadFromXml (&saved);
    drainMessages();

    EXPECT_EQ (loaded.getMidiInputChannel(), 16);
    EXPECT_EQ (loaded.getPluginOutputRiff(), 3);
    EXPECT_EQ (loaded.getOutputDeviceIdentifier (0), "out-b");
    EXPECT_EQ (loaded.getOutputDeviceIdentifier (3), "out-a");
    EXPECT_FALSE (loaded.hasOpenOutput (1));

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        EXPECT_EQ (loaded.getOutputChannel (k), 16 - k);

    // Goes through the whole map, so it also proves that controller 74, mapped above before the
    // load, is free again.
    for (int controller = 0; controller < KTMidiMapping::numControllers; ++controller)
        EXPECT_EQ (loaded.getMapping().getCommandIdForCC ((uint8_t) controller),
                   map.getCommandIdForCC ((uint8_t) controller)) << controller;

    EXPECT_EQ (loaded.getMapping().getLearnCommandId(), 255) << "loading ends learning";
    EXPECT_EQ (loadedRecorder.inputsUpdated, 1);
    EXPECT_EQ (loadedRecorder.connectionsUpdated, 1);
    // The recorder is destroyed before the second manager, as it is declared later, so it has to
    // be taken off first.
    loaded.removeListener (&loadedRecorder);

    juce::XmlElement again ("Midi");
    loaded.saveToXml (&again);
    // The false makes the order of attributes count, so the second save has to match the first in
    // order as well as in values.
    EXPECT_TRUE (again.isEquivalentTo (&saved, false));
}

TEST_F (MidiManagerTest, HostileMidiBlockIsForcedIntoRange)
{
    // Each check gets a new manager that has loaded just this XML, so a value the XML leaves out
    // is the default.
    struct Case { const char* xml; std::function<void (KTMidiManager&)> check; };

    // Numbers outside a range go to its nearest end, but an unknown riff means all riffs, which is
    // 4. Section tags match in either case; a controller's tag needs capitals, so cc7 doesn't
    // replace the 9 set by CC7. When CC7 appears twice, the later 41 wins.
    const Case cases[] = {
        { R"(<Midi><Inputs channel="99"/></Midi>)",  [] (auto& m) { EXPECT_EQ (m.getMidiInputChannel(), 16); } },
        { R"(<Midi><Inputs channel="-3"/></Midi>)",  [] (auto& m) { EXPECT_EQ (m.getMidiInputChannel(), 0); } },
        { R"(<Midi><Inputs channel="x"/></Midi>)",   [] (auto& m) { EXPECT_EQ (m.getMidiInputChannel(), 0); } },
        { R"(<Midi><Inputs/></Midi>)",               [] (auto& m) { EXPECT_EQ (m.getMidiInputChannel(), 0); } },
        { R"(<Midi><Outputs output-riff="2"/></Midi>)",     [] (auto& m) { EXPECT_EQ (m.getPluginOutputRiff(), 2); } },
        { R"(<Midi><Outputs output-riff="7"/></Midi>)",     [] (auto& m) { EXPECT_EQ (m.getPluginOutputRiff(), 4); } },
        { R"(<Midi><Outputs output-riff="-1"/></Midi>)",    [] (auto& m) { EXPECT_EQ (m.getPluginOutputRiff(), 4); } },
        { R"(<Midi><Outputs output-riff="260"/></Midi>)",   [] (auto& m) { EXPECT_EQ (m.getPluginOutputRiff(), 4); } },
        { R"(<Midi><Outputs/></Midi>)",
          [] (auto& m) { for (int k = 0; k < 4; ++k) EXPECT_EQ (m.getOutputChannel (k), k + 1); } },
        { R"(<Midi><Outputs output-channel0="0" output-channel1="17" output-channel2="-5" output-channel3="99999999999"/></Midi>)",
          [] (auto& m) { EXPECT_EQ (m.getOutputChannel (0), 1);  EXPECT_EQ (m.getOutputChannel (1), 16);
                         EXPECT_EQ (m.getOutputChannel (2), 1);  EXPECT_EQ (m.getOutputChannel (3), 16); } },
        { R"(<Midi><Mapping><CC7 cId="9"/><cc7 cId="41"/></Mapping></Midi>)",
          [] (auto& m) { EXPECT_EQ (m.getMapping().getCommandIdForCC (7), 9); } },
        { R"(<Midi><Mapping><CC7 cId="9"/><CC7 cId="41"/></Mapping></Midi>)",
          [] (auto& m) { EXPECT_EQ (m.getMapping().getCommandIdForCC (7), 41); } },
        { R"(<Midi><Mapping><CC cId="5"/></Mapping></Midi>)",
          [] (auto& m) { EXPECT_EQ (m.getMapping().getCommandIdForCC (0), 5); } },
        { R"(<Midi><Mapping><CC127 cId="115"/><CC128 cId="9"/><CC300 cId="9"/><CC-1 cId="9"/><CCx cId="9"/></Mapping></Midi>)",
          [] (auto& m) { EXPECT_EQ (m.getMapping().getCommandIdForCC (127), 115);
                         // Four tags ask for command 9 with a controller that doesn't exist: 128,
                         // 300, -1 and x. Looking the command up backwards finds a mistake on any
                         // controller, not only on a chosen one.
                         EXPECT_EQ (m.getMapping().getCCForCommandId (9), 255); } },
        { R"(<Midi><Mapping><CC7 cId="300"/><CC8 cId="12"/><CC9/><CC10 cId="-1"/></Mapping></Midi>)",
          [] (auto& m) { for (uint8_t c : { 7, 8, 9, 10 }) EXPECT_EQ (m.getMapping().getCommandIdForCC (c), 255); } },
        { R"(<midi><MAPPING><CC3 cId="23"/></MAPPING><inputs channel="2"/></midi>)",
          [] (auto& m) { EXPECT_EQ (m.getMapping().getCommandIdForCC (3), 23); EXPECT_EQ (m.getMidiInputChannel(), 2); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        auto xml = juce::parseXML (c.xml);
        // Stops at a case whose own XML can't be parsed, which would otherwise reach the load as a
        // null pointer.
        ASSERT_NE (xml, nullptr);

        zotune::test::ManagerHarness fresh (&devices);
        fresh.manager.getMidiManager().loadFromXml (xml.get());
        c.check (fresh.manager.getMidiManager());
    }

    // A null element is accepted and leaves the settings alone, so the route is still 4, all
    // riffs.
    midi().loadFromXml (nullptr);
    EXPECT_EQ (midi().getPluginOutputRiff(), 4);
}

TEST_F (MidiManagerTest, AbsentDeviceNameKeepsTheOutputButSetsTheChannel)
{
    midi().setOutputConnectionDevice (1, 1);

    auto xml = juce::parseXML (R"(<Midi><Outputs output-device1="Not Here" output-channel1="12"/></Midi>)");
    midi().loadFromXml (xml.get());

    // Name and channel are read separately: a name that no device has keeps Synth A connected,
    // while the channel 12 beside it still takes effect.
    EXPECT_EQ (midi().getOutputDeviceName (1), "Synth A");
    EXPECT_TRUE (midi().hasOpenOutput (1));
    EXPECT_EQ (midi().getOutputChannel (1), 12);
}

TEST_F (MidiManagerTest, DeviceNameSharedByTwoDevicesChoosesTheLast)
{
    // Synth A is now both entry 1 and entry 3. The file stores names and not identifiers, so it
    // can't tell them apart, and the later entry is chosen.
    devices.addOutput ("Synth A", "out-a2");
    midi().refreshDeviceLists();

    auto xml = juce::parseXML (R"(<Midi><Outputs output-device2="Synth A"/></Midi>)");
    midi().loadFromXml (xml.get());

    EXPECT_EQ (midi().getOutputDeviceIdentifier (2), "out-a2");
    EXPECT_FALSE (devices.recordFor ("out-a")->isOpen());
}

//==============================================================================
TEST_F (MidiManagerTest, RoutingAndMapChangesRunBesideBlockProcessing)
{
    // Block processing on its own thread, as the processor runs it, while the message
    // thread reroutes, reconnects and relearns: every lock is taken in one order, so
    // this ends. Then again with outputs opened as the system opens them, whose sending
    // threads both sides hand events to.
    for (const bool throughSenders : { false, true })
    {
        SCOPED_TRACE (throughSenders);
        // Set before any connection is made in this pass, as an output that is already open keeps
        // the way it was opened.
        devices.throughSenders = throughSenders;
        routeWhileBlocksRun();
    }
}

void MidiManagerTest::routeWhileBlocksRun()
{
    // Every riff sounds at the start, so the first routing changes already have notes to end.
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        ASSERT_TRUE (makeSound (k, 60 + k));

    // Atomic because the audio thread writes it while this thread polls it in the loop below.
    std::atomic<bool> done { false };
    auto& processor = harness->processor;

    std::thread audio ([&]
    {
        PlayingHost host;
        juce::AudioBuffer<float> audioBuffer (2, blockSize);
        juce::MidiBuffer hostMidi, riffEvents;
        hostMidi.ensureSize (4096);
        // Reserves room before the loop, so that small blocks of events don't have to allocate
        // while the lock is held.
        riffEvents.ensureSize (4096);

        // 400 blocks of 512 samples are 204800 samples, about eight and a half beats, so the riffs
        // pass many steps while the routing changes.
        for (int block = 0; block < 400; ++block)
        {
            // Held until the end of the block, so that a change made under the same lock falls
            // between two blocks.
            const juce::ScopedLock callbackLock (processor.getCallbackLock());
            const auto start = harness->playhead.fillFromHost (&host, blockSize, sampleRate);
            // Moved on only after the playhead has read the position, so the first block starts at
            // sample 0.
            host.position += blockSize;

            hostMidi.clear();
            // Controllers 0 to 7 take turns, the same ones the other thread maps below, so input
            // meets both learning and a map that is changing.
            hostMidi.addEvent (juce::MidiMessage::controllerEvent (1, block % 8, 127), 0);
            midi().handleMidiInput (hostMidi);
            juce::MidiMessage noteOff;

            // Taken before the riffs render, so a note-off from a routing change stands ahead of
            // new notes in the block.
            for (int k = 0; k < KTGlobal::numRiffs; ++k)
                if (midi().takePendingNoteOff (k, noteOff))
                    hostMidi.addEvent (noteOff, 0);

            for (int k = 0; k < KTGlobal::numRiffs; ++k)
            {
                riffEvents.clear();
                riff (k).getNextAudioBlock (juce::AudioSourceChannelInfo (&audioBuffer, start, blockSize - start), riffEvents);
                midi().sendOutputBuffer ((uint8_t) k, riffEvents);
            }
        }

        done = true;
    });

    auto xml = juce::parseXML (R"(<Midi><Outputs output-device2="Synth B"/><Mapping><CC3 cId="9"/></Mapping></Midi>)");

    // Runs as often as it can until the audio thread is done. The remainders reach each riff, each
    // channel from 1 to 16, no device, Synth A and Synth B, and routes 0 to 4, where 4 is all
    // riffs. The combination repeats after 240 rounds.
    for (int i = 0; ! done; ++i)
    {
        midi().setPluginMidiOutputRiff ((uint8_t) (i % 5));
        midi().setOutputConnectionChannel ((uint8_t) (i % 4), (uint8_t) (1 + i % 16));
        midi().setOutputConnectionDevice ((uint8_t) (i % 4), (uint8_t) (i % 3));
        midi().getMapping().setLearnCommandId ((uint8_t) (i % 10));

        {
            // The map is changed under the lock that the audio thread holds for a whole block. The
            // calls above and the load below are made without it, so they can meet a block
            // halfway.
            const juce::ScopedLock callbackLock (processor.getCallbackLock());
            midi().getMapping().setCCForCommandId ((uint8_t) (1 + i % 8), (uint8_t) (i % 8));
        }

        midi().loadFromXml (xml.get());
    }

    // Needed before the locals the thread refers to go out of scope, and because destroying a
    // std::thread that is still joinable ends the program.
    audio.join();
    // Delivers the many posted calls while the recorder is still registered, so none are left over
    // for the second pass.
    drainMessages();
}
