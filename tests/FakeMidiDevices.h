#pragma once

#include "KTMidiDevices.h"
#include "KTMidiInputSwitches.h"

#include <map>
#include <memory>
#include <set>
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

        void startBackgroundThread() override   { ++record->threadStarts; }
        void stopBackgroundThread() override    { ++record->threadStops; }

    private:
        std::shared_ptr<FakeOutputRecord> record;
    };

    /** Device lists, outputs and clock under the test's control. Outputs open when their
        identifier is listed in `outputs` and not in `refusing`. */
    class FakeMidiDevices : public KTMidiDeviceSource
    {
    public:
        juce::Array<juce::MidiDeviceInfo> inputs, outputs;
        juce::StringArray refusing;
        double clockMs = 1000.0;

        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override    { return inputs; }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override   { return outputs; }
        double getMillisecondCounterHiRes() override                      { return clockMs; }

        std::unique_ptr<KTMidiOutputDevice> openOutput (const juce::String& identifier) override
        {
            const auto listed = std::any_of (outputs.begin(), outputs.end(),
                                             [&] (const auto& info) { return info.identifier == identifier; });

            if (! listed || refusing.contains (identifier))
                return {};

            return std::make_unique<FakeMidiOutput> (recordFor (identifier));
        }

        /** The record of the output with this identifier (created empty when unused). */
        std::shared_ptr<FakeOutputRecord> recordFor (const juce::String& identifier)
        {
            auto& r = records[identifier];

            if (r == nullptr)
                r = std::make_shared<FakeOutputRecord>();

            return r;
        }

        void addOutput (const juce::String& name, const juce::String& identifier)   { outputs.add ({ name, identifier }); }
        void addInput (const juce::String& name, const juce::String& identifier)    { inputs.add ({ name, identifier }); }

    private:
        std::map<juce::String, std::shared_ptr<FakeOutputRecord>> records;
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
