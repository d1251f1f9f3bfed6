#include "KTManager.h"
// STUB: to be implemented (manager issue)
KTManager::KTManager (juce::AudioProcessor& p, KTPlayhead& ph, KTMidiDeviceSource* d)
    : storageFolder (KTGlobal::getStorageFolder()), processor (p), playhead (ph),
      undoManager (p, *this, false), midiManager (*this, d)
{
    KTNotify::prime (this);
    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        riffs[(size_t) k] = std::make_unique<KTSequencer> (playhead, &midiManager, (uint8_t) k);
}
KTManager::~KTManager() { for (auto& r : riffs) r.reset(); }
void KTManager::setSelectedRiff (uint8_t) {}
void KTManager::setAllMode (bool) {}
void KTManager::setLockMode (KTLockMode) {}
void KTManager::setEditorSize (int, int, bool) {}
void KTManager::saveUserScale (const juce::String&) {}
void KTManager::removeUserScale (uint16_t) {}
void KTManager::saveUserScalesToStorage() {}
void KTManager::loadUserScalesFromStorage() {}
juce::String KTManager::getLoadedPreset() const { return {}; }
juce::String KTManager::getFastPresetName (int) const { return {}; }
void KTManager::updateSelectionFlags() {}
void KTManager::setLoadedPreset (const juce::String&) {}
