#include "KTSequencer.h"
// STUB: to be implemented (saved state issue)
void KTSequencer::saveToXml (juce::XmlElement*) const {}
void KTSequencer::loadFromXml (const juce::XmlElement*) {}
