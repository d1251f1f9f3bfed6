#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** Which MIDI input devices feed the standalone program, switched by the user in the
    settings panel. The program's device manager does the work; tests use a fake, as
    there are no MIDI devices to open here. Devices are named by their identifier. */
class KTMidiInputSwitch
{
public:
    virtual ~KTMidiInputSwitch() = default;

    virtual bool isInputEnabled (const juce::String& identifier) const = 0;
    virtual void setInputEnabled (const juce::String& identifier, bool enabled) = 0;

    /** The inputs of this device manager, which must outlive the returned object. */
    static std::unique_ptr<KTMidiInputSwitch> forDeviceManager (juce::AudioDeviceManager& deviceManager);
};
