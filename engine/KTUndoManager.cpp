#include "KTUndoManager.h"
#include "KTManager.h"
// STUB: to be implemented (undo issue)
KTUndoManager::KTUndoManager (juce::AudioProcessor& p, KTManager& m, bool s) : processor (p), manager (m), standalone (s) {}
void KTUndoManager::startUndoableAction() {}
void KTUndoManager::endUndoableAction() {}
void KTUndoManager::undo() {}
void KTUndoManager::clear() {}
bool KTUndoManager::canUndo() const noexcept { return false; }
