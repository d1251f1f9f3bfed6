#include "KTMidiDevices.h"
// STUB: to be implemented (MIDI issue)
namespace { struct NoDevices : KTMidiDeviceSource {
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return {}; }
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return {}; }
    std::unique_ptr<KTMidiOutputDevice> openOutput (const juce::String&) override { return {}; }
    double getMillisecondCounterHiRes() override { return 0; } }; }
KTMidiDeviceSource& KTMidiDeviceSource::getSystem() { static NoDevices d; return d; }
