#include "KTMidiManager.h"
// STUB: to be implemented (MIDI issue)
KTMidiManager::KTMidiManager (KTManager& m, KTMidiDeviceSource* d)
    : manager (m), mapping (m), devices (d != nullptr ? *d : KTMidiDeviceSource::getSystem())
{ for (int k = 0; k < KTGlobal::numRiffs; ++k) outputConnections[(size_t) k].channel = (uint8_t) (k + 1); KTNotify::prime (this); }
KTMidiManager::~KTMidiManager() { stopTimer(); }
void KTMidiManager::setOutputConnectionDevice (uint8_t, uint8_t) {}
void KTMidiManager::setOutputConnectionChannel (uint8_t, uint8_t) {}
void KTMidiManager::setPluginMidiOutputRiff (uint8_t) {}
void KTMidiManager::setMidiKeyboardMode (bool) {}
void KTMidiManager::setMidiInputChannel (uint8_t) noexcept {}
void KTMidiManager::setSampleRate (double) noexcept {}
void KTMidiManager::sendOutputBuffer (uint8_t, const juce::MidiBuffer&) const {}
void KTMidiManager::sendNowToOutput (uint8_t, const juce::MidiMessage&) const {}
bool KTMidiManager::hasOpenOutput (uint8_t) const { return false; }
void KTMidiManager::handleMidiInput (const juce::MidiBuffer&) {}
void KTMidiManager::takePendingEvents (juce::MidiBuffer& dest) { dest.clear(); }
void KTMidiManager::refreshDeviceLists() {}
bool KTMidiManager::isRiffRoutedToPlugin (int) const noexcept { return true; }
uint8_t KTMidiManager::getOutputChannel (int riff) const noexcept { return outputConnections[(size_t) juce::jlimit (0, 3, riff)].channel; }
int KTMidiManager::getOutputMidiChannel (int riff) const noexcept { return juce::jlimit (1, 16, (int) getOutputChannel (riff)); }
juce::String KTMidiManager::getOutputDeviceName (int) const { return {}; }
juce::String KTMidiManager::getOutputDeviceIdentifier (int) const { return {}; }
juce::Array<juce::MidiDeviceInfo> KTMidiManager::getInputs() const { return {}; }
juce::Array<juce::MidiDeviceInfo> KTMidiManager::getOutputs() const { return {}; }
void KTMidiManager::saveToXml (juce::XmlElement*) const {}
void KTMidiManager::loadFromXml (const juce::XmlElement*) {}
void KTMidiManager::timerCallback() {}
