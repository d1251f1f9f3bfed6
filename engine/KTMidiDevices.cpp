/*
 * Backs the device interfaces with JUCE: one shared source lists the devices and opens outputs,
 * each a KTMidiOutputSender handed its own sink around a juce::MidiOutput.
 */
#include "KTMidiDevices.h"
#include "KTMidiOutputSender.h"

namespace
{
    /** The device the sender writes to: the framework's output, whose own background
        thread is never started. */
    class SystemMidiOutput final : public KTMidiOutputSender::Sink
    {
    public:
        explicit SystemMidiOutput (std::unique_ptr<juce::MidiOutput> deviceToUse)
            : device (std::move (deviceToUse)) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            // No null check here: openOutput builds this sink only around a device that did open.
            device->sendMessageNow (message);
        }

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

            // openDevice yields null when the device cannot be opened, which falls through to the
            // empty result below.
            if (auto device = juce::MidiOutput::openDevice (identifier))
                return std::make_unique<KTMidiOutputSender> (std::make_unique<SystemMidiOutput> (std::move (device)));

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
    // Built on the first call, which C++ makes thread-safe, and shared by all callers, who must
    // not delete it.
    static SystemMidiDevices system;
    return system;
}
