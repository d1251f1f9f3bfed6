#pragma once

#include "KTMidiDevices.h"
#include "KTMidiInputSwitches.h"
#include "KTMidiOutputSender.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace zotune::test
{
    /** What one fake output device was given, kept after the device is closed. */
    struct FakeOutputRecord
    {
        std::vector<juce::MidiMessage> sentNow;
        std::vector<juce::MidiMessage> queued;      // time stamp = when it is due (ms)
        int opens = 0, threadStarts = 0, threadStops = 0, closes = 0;

        bool isOpen() const noexcept                { return opens > closes; }
        bool isThreadRunning() const noexcept       { return threadStarts > threadStops; }
    };

    /** A MIDI output that records what it receives instead of sending it. */
    class FakeMidiOutput : public KTMidiOutputDevice
    {
    public:
        explicit FakeMidiOutput (std::shared_ptr<FakeOutputRecord> r) : record (std::move (r))   { ++record->opens; }
        ~FakeMidiOutput() override                                  { ++record->closes; }

        void sendMessageNow (const juce::MidiMessage& message) override   { record->sentNow.push_back (message); }

        void sendBlockOfMessages (const juce::MidiBuffer& buffer, double start, double samplesPerSecond) override
        {
            for (const auto metadata : buffer)
            {
                auto message = metadata.getMessage();
                message.setTimeStamp (start + metadata.samplePosition * 1000.0 / samplesPerSecond);
                record->queued.push_back (message);
            }
        }

        void startBackgroundThread() override   { running = true; ++record->threadStarts; }
        bool isThreadRunning() override         { return running; }
        int getStopTimeoutMs() const override   { return 0; }

        void signalThreadShouldExit() override
        {
            if (std::exchange (running, false))
                ++record->threadStops;
        }

        bool waitForThreadToExit (int) override
        {
            signalThreadShouldExit();
            return true;
        }

    private:
        std::shared_ptr<FakeOutputRecord> record;
        bool running = false;
    };

    /** What the device behind a sender was sent, each message with the clock reading at
        which it went. Written by the sending thread, read by the test. A held device
        takes nothing until released: the sending thread waits in it, as on a device
        that can't keep up. */
    class SinkRecord
    {
    public:
        struct Sent
        {
            juce::MidiMessage message;      // time stamp = when it was due (ms)
            double sentAt;
        };

        void add (const juce::MidiMessage& message)
        {
            std::unique_lock<std::mutex> lock (mutex);
            ++numEntered;
            changed.notify_all();
            changed.wait (lock, [this] { return ! held; });
            sent.push_back ({ message, juce::Time::getMillisecondCounterHiRes() });
            changed.notify_all();
        }

        std::vector<Sent> getSent() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return sent;
        }

        void hold (bool shouldHold)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            held = shouldHold;
            changed.notify_all();
        }

        /** Waits until the sending thread has brought this many messages (sent or waiting
            in a held device); false when they did not come in a time far beyond any the
            test needs (a hang, not a slow machine). */
        bool waitUntilEntered (size_t count)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, std::chrono::seconds (60), [&] { return numEntered >= count; });
        }

        /** Waits until this many messages went; false as waitUntilEntered. */
        bool waitUntilNumSent (size_t count)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, std::chrono::seconds (60), [&] { return sent.size() >= count; });
        }

        /** Waits until every opening of the device is closed: the last of an output and
            its sending thread to go frees the device, so a thread left behind in it
            closes it as it ends. False as waitUntilEntered. */
        bool waitUntilClosed()
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, std::chrono::seconds (60), [&] { return numOpen == 0; });
        }

        void opened()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++numOpen;
        }

        void closed()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            --numOpen;
            changed.notify_all();
        }

        /** Waits until a message went that matches; false as waitUntilEntered. */
        bool waitUntilSent (std::function<bool (const juce::MidiMessage&)> matches)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, std::chrono::seconds (60), [&]
            {
                return std::any_of (sent.begin(), sent.end(), [&] (const Sent& s) { return matches (s.message); });
            });
        }

    private:
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::vector<Sent> sent;
        size_t numEntered = 0;
        int numOpen = 0;
        bool held = false;
    };

    /** The device behind a sender, recording what reaches it. */
    class RecordingSink : public KTMidiOutputSender::Sink
    {
    public:
        explicit RecordingSink (std::shared_ptr<SinkRecord> r) : record (std::move (r))    { record->opened(); }
        ~RecordingSink() override                                                          { record->closed(); }
        void sendMessageNow (const juce::MidiMessage& message) override   { record->add (message); }

    private:
        std::shared_ptr<SinkRecord> record;
    };

    /** Device lists, outputs and clock under the test's control. Outputs open when their
        identifier is listed in `outputs` and not in `refusing`. */
    class FakeMidiDevices : public KTMidiDeviceSource
    {
    public:
        juce::Array<juce::MidiDeviceInfo> inputs, outputs;
        juce::StringArray refusing;
        double clockMs = 1000.0;

        /** Outputs open as the system's do, a KTMidiOutputSender writing to a device
            that records (sinkFor), and the clock is the one the senders wait by. */
        bool throughSenders = false;

        /** How late the senders' note-ons may go. Tests that look at the order of what
            the device hears leave none out, however long a busy machine keeps the
            sending thread waiting; the rule for late notes has tests of its own. */
        double senderLatenessMs = KTMidiOutputQueue::neverTooLate;

        /** How long closing the senders waits for a thread held in its device. */
        int senderStopTimeoutMs = KTMidiOutputSender::defaultStopTimeoutMs;

        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override    { return inputs; }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override   { return outputs; }

        double getMillisecondCounterHiRes() override
        {
            return throughSenders ? juce::Time::getMillisecondCounterHiRes() : clockMs;
        }

        std::unique_ptr<KTMidiOutputDevice> openOutput (const juce::String& identifier) override
        {
            const auto listed = std::any_of (outputs.begin(), outputs.end(),
                                             [&] (const auto& info) { return info.identifier == identifier; });

            if (! listed || refusing.contains (identifier))
                return {};

            if (throughSenders)
            {
                auto options = KTMidiOutputSender::defaultOptions();
                options.maxNoteOnLatenessMs = senderLatenessMs;
                options.stopTimeoutMs = senderStopTimeoutMs;
                return std::make_unique<KTMidiOutputSender> (std::make_unique<RecordingSink> (sinkFor (identifier)), options);
            }

            return std::make_unique<FakeMidiOutput> (recordFor (identifier));
        }

        /** What the device behind the sender of this identifier was sent, over all its
            openings (created empty when unused). */
        std::shared_ptr<SinkRecord> sinkFor (const juce::String& identifier)           { return entryFor (sinks, identifier); }

        /** The record of the output with this identifier (created empty when unused). */
        std::shared_ptr<FakeOutputRecord> recordFor (const juce::String& identifier)   { return entryFor (records, identifier); }

        void addOutput (const juce::String& name, const juce::String& identifier)   { outputs.add ({ name, identifier }); }
        void addInput (const juce::String& name, const juce::String& identifier)    { inputs.add ({ name, identifier }); }

    private:
        std::map<juce::String, std::shared_ptr<FakeOutputRecord>> records;
        std::map<juce::String, std::shared_ptr<SinkRecord>> sinks;

        template <typename Record>
        static std::shared_ptr<Record> entryFor (std::map<juce::String, std::shared_ptr<Record>>& map,
                                                 const juce::String& identifier)
        {
            auto& r = map[identifier];

            if (r == nullptr)
                r = std::make_shared<Record>();

            return r;
        }
    };

    /** The standalone program's MIDI input switches, remembering only which identifiers
        are enabled (no device is opened). */
    class FakeMidiInputs : public KTMidiInputSwitches
    {
    public:
        FakeMidiInputs() = default;
        explicit FakeMidiInputs (std::set<juce::String> on) : enabled (std::move (on)) {}

        bool isEnabled (const juce::String& identifier) override        { return enabled.count (identifier) > 0; }

        void setEnabled (const juce::String& identifier, bool on) override
        {
            if (on)
                enabled.insert (identifier);
            else
                enabled.erase (identifier);
        }

        std::set<juce::String> enabled;
    };
}
