#include "KTMidiDevices.h"

namespace
{
    class SystemMidiOutput final : public KTMidiOutputDevice
    {
    public:
        explicit SystemMidiOutput (std::unique_ptr<juce::MidiOutput> deviceToUse)
            : device (std::move (deviceToUse)) {}

        ~SystemMidiOutput() override
        {
            device->stopBackgroundThread();
        }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            device->sendMessageNow (message);
        }

        void sendBlockOfMessages (const juce::MidiBuffer& buffer,
                                  double millisecondCounterToStartAt,
                                  double samplesPerSecond) override
        {
            // The framework only queues while its sending thread runs; without it the
            // events would wait for ever.
            if (device->isBackgroundThreadRunning() && samplesPerSecond > 0.0)
                device->sendBlockOfMessages (buffer, millisecondCounterToStartAt, samplesPerSecond);
        }

        void startBackgroundThread() override   { device->startBackgroundThread(); }
        void stopBackgroundThread() override    { device->stopBackgroundThread(); }

    private:
        std::unique_ptr<juce::MidiOutput> device;
    };

    class SystemMidiDevices final : public KTMidiDeviceSource
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override
        {
            return juce::MidiInput::getAvailableDevices();
        }

        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override
        {
            return juce::MidiOutput::getAvailableDevices();
        }

        std::unique_ptr<KTMidiOutputDevice> openOutput (const juce::String& identifier) override
        {
            if (identifier.isEmpty())
                return {};

            if (auto device = juce::MidiOutput::openDevice (identifier))
                return std::make_unique<SystemMidiOutput> (std::move (device));

            return {};
        }

        double getMillisecondCounterHiRes() override
        {
            return juce::Time::getMillisecondCounterHiRes();
        }
    };
}

KTMidiDeviceSource& KTMidiDeviceSource::getSystem()
{
    static SystemMidiDevices system;
    return system;
}
