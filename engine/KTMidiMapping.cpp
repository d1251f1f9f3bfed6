#include "KTMidiMapping.h"
// STUB: to be implemented (MIDI issue)
KTMidiMapping::KTMidiMapping (KTManager& m) : manager (m) { for (auto& c : controllerMap) c = KTGlobal::noCommand; KTNotify::prime (this); }
bool KTMidiMapping::setCCForCommandId (uint8_t, uint8_t) { return false; }
void KTMidiMapping::removeMappingForCommandId (uint8_t) {}
void KTMidiMapping::removeMappingForCC (uint8_t) {}
void KTMidiMapping::clear() {}
void KTMidiMapping::handleControlMessage (const juce::MidiMessage&) {}
uint8_t KTMidiMapping::getCCForCommandId (uint8_t) const noexcept { return 255; }
uint8_t KTMidiMapping::getCommandIdForCC (uint8_t) const noexcept { return 255; }
void KTMidiMapping::saveToXml (juce::XmlElement*) const {}
void KTMidiMapping::loadFromXml (const juce::XmlElement*) {}
void KTMidiMapping::postMappingUpdated (uint8_t) {}
void KTMidiMapping::postMapUpdated() {}
