/*
 * Gives KTManager's preset and state methods bodies that change nothing and read none of their
 * arguments. The preset count is 0 and a name comes back empty, createExportedPreset returns a
 * null pointer that a caller must test before use, and compareElements ranks any two elements as
 * equal.
 */
#include "KTManager.h"
// STUB: to be implemented (saved state and presets issue)
void KTManager::saveStateToXml (juce::XmlElement*, bool) const {}
void KTManager::loadStateFromXml (const juce::XmlElement*, bool) {}
void KTManager::savePreset (const juce::String&) {}
void KTManager::loadPreset (const juce::String&) {}
void KTManager::removePreset (const juce::String&) {}
juce::String KTManager::getPresetName (int) const { return {}; }
int KTManager::getNumPresets() const { return 0; }
void KTManager::setAssignedFastPresetForPreset (int, int) {}
void KTManager::saveFastPreset (uint8_t) {}
void KTManager::importPreset (const juce::Array<juce::URL>&) {}
void KTManager::savePresetsToStorage() {}
void KTManager::loadPresetsFromStorage() {}
std::unique_ptr<juce::XmlElement> KTManager::createExportedPreset (const juce::String&) const { return {}; }
int KTManager::PresetComparator::compareElements (const juce::XmlElement*, const juce::XmlElement*) { return 0; }
