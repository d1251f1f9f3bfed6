/*
 * Adapts a juce::AudioDeviceManager to the input switch: both calls go straight to the device
 * manager and nothing is cached here, so a change made elsewhere shows at the next query.
 */
#include "KTMidiInputSwitch.h"

namespace
{
    // Callers only ever see it as a KTMidiInputSwitch.
    class DeviceManagerInputs : public KTMidiInputSwitch
    {
    public:
        explicit DeviceManagerInputs (juce::AudioDeviceManager& dm) : deviceManager (dm) {}

        bool isInputEnabled (const juce::String& identifier) const override
        {
            return deviceManager.isMidiInputDeviceEnabled (identifier);
        }

        void setInputEnabled (const juce::String& identifier, bool enabled) override
        {
            deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
        }

    private:
        juce::AudioDeviceManager& deviceManager;
    };
}

std::unique_ptr<KTMidiInputSwitch> KTMidiInputSwitch::forDeviceManager (juce::AudioDeviceManager& deviceManager)
{
    return std::make_unique<DeviceManagerInputs> (deviceManager);
}
