/*
 * Keeps snapshots of the riffs in a ring, where index is the slot the next action writes and the
 * slot before it holds the newest committed state. Starting an action fills the slot at index,
 * committing it steps index forward, and undo steps back, restores that slot and marks it invalid.
 * Once all the slots are valid, the next action overwrites the oldest one.
 */
#include "KTUndoManager.h"
#include "KTManager.h"
#include "KTStandalonePlayhead.h"

KTUndoManager::KTUndoManager (juce::AudioProcessor& p, KTManager& m, bool isStandalone)
    : processor (p), manager (m), snapshots ((size_t) numSlots), standalone (isStandalone)
{
}

// Null in a plug-in, and also when the processor has no play head or one of another type; the
// tempo is then neither kept nor restored.
KTStandalonePlayhead* KTUndoManager::findStandalonePlayhead() const
{
    if (! standalone)
        return nullptr;

    return dynamic_cast<KTStandalonePlayhead*> (processor.getPlayHead());
}

bool KTUndoManager::canUndo() const noexcept
{
    const juce::ScopedLock sl (storeLock);
    // An open action counts, as undo commits it before looking for a snapshot. At index 0 the slot
    // before is the ring's last, 39.
    return actionOpen || snapshots[(size_t) previousSlot (index)].valid;
}

bool KTUndoManager::isActionOpen() const noexcept
{
    const juce::ScopedLock sl (storeLock);
    return actionOpen;
}

int KTUndoManager::getIndex() const noexcept
{
    const juce::ScopedLock sl (storeLock);
    return index;
}

// The caller holds storeLock. The snapshot was taken when the action started, so committing only
// moves index on, from 39 round to 0.
void KTUndoManager::commitOpenAction() noexcept
{
    if (! actionOpen)
        return;

    actionOpen = false;
    index = (uint8_t) nextSlot (index);
}

//==============================================================================
void KTUndoManager::startUndoableAction()
{
    const juce::ScopedLock sl (storeLock);

    if (actionOpen)
        return;

    actionOpen = true;
    auto& slot = snapshots[(size_t) index];

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        captureRiff (manager.getRiff (k), slot.riffStates[(size_t) k]);

    if (auto* standalonePlayhead = findStandalonePlayhead())
        slot.tempo = standalonePlayhead->getBPM();

    // Set while the action is still open; until the commit, index still points at this slot, so
    // undo has to commit before it can find it.
    slot.valid = true;
}

void KTUndoManager::endUndoableAction()
{
    const juce::ScopedLock sl (storeLock);
    commitOpenAction();
}

void KTUndoManager::undo()
{
    // No block is processed while the riffs are half restored.
    const juce::ScopedLock callbackLock (processor.getCallbackLock());
    const juce::ScopedLock sl (storeLock);

    // An undo in the middle of a gesture goes back to the state from before it. The gesture's own
    // endUndoableAction then finds nothing open and does nothing.
    commitOpenAction();

    const auto target = previousSlot (index);
    auto& slot = snapshots[(size_t) target];

    if (! slot.valid)
        return;

    for (int k = 0; k < KTGlobal::numRiffs; ++k)
        restoreRiff (manager.getRiff (k), slot.riffStates[(size_t) k]);

    if (auto* standalonePlayhead = findStandalonePlayhead())
        standalonePlayhead->setBPM (slot.tempo, true);

    // The slot is used up and becomes the next one to write. With index 5, undo restores slot 4
    // and leaves index at 4; a second undo takes slot 3, and a new action would overwrite slot 4.
    slot.valid = false;
    index = (uint8_t) target;
}

void KTUndoManager::clear()
{
    const juce::ScopedLock sl (storeLock);

    // Setting index to 0 would not be enough: canUndo and undo would then look at slot 39, which
    // may hold a snapshot from before the clear.
    for (auto& slot : snapshots)
        slot.valid = false;

    index = 0;
    actionOpen = false;
}

//==============================================================================
void KTUndoManager::captureRiff (KTSequencer& riff, RiffState& state)
{
    // Held across all the getters, so that a change made under this lock cannot fall between two
    // of them. It stays held while the dice are read below.
    const juce::ScopedLock riffLock (riff.getLock());

    state.steps         = riff.getSteps();
    state.range         = riff.getRange();
    state.quantization  = riff.getQuantization();
    state.stepsCount    = riff.getStepsCount();
    state.shuffle       = riff.getShuffle();
    state.motion        = riff.getMotion();
    state.tie           = riff.getTie();
    state.sustain       = riff.getSustain();
    state.infinity      = riff.getInfinity();
    state.infinityTimes = riff.getInfinityTimes();
    state.scaleType     = riff.getScale().getType();
    state.scaleKey      = riff.getScale().getKey();
    state.active        = riff.isActive();

    auto& dice = riff.getDice();
    const juce::ScopedLock diceLock (dice.getLock());

    state.pitchRange    = dice.getPitch();
    state.durationRange = dice.getDuration();
    state.volumeRange   = dice.getVolume();
    state.densityRange  = dice.getDensity();
    state.lockPitch     = dice.getLockPitch();
    state.lockDuration  = dice.getLockDuration();
    state.lockVolume    = dice.getLockVolume();
    state.lockDensity   = dice.getLockDensity();
    state.activeNotes   = dice.getActiveNotes();
    state.rootNotes     = dice.getRootNotes();
    state.rootNotesOn   = dice.getRootNotesOn();
    state.densitySteps  = dice.getDensitySteps();
}

// The setters run one after another, with no lock taken here until the scale's turn. Call it with
// the processor's callback lock held, as undo does, or a block could play a mix of the old and the
// restored state.
void KTUndoManager::restoreRiff (KTSequencer& riff, const RiffState& state)
{
    // All 64 steps go back in one write. Writing them one by one before the steps count
    // is restored would drop every step at or above the current count (an undo of
    // "fewer steps, then erase" would lose the steps beyond the smaller count). The
    // steps count comes before the range and the active notes, which it may clip.
    riff.setAllSteps (state.steps);
    riff.setStepsCount (state.stepsCount);
    riff.setRange (state.range);
    riff.setQuantization (state.quantization, true);
    riff.setShuffle (state.shuffle, true);
    riff.setMotion (state.motion);
    riff.setTie (state.tie);
    riff.setSustain (state.sustain);
    riff.setInfinity (state.infinity, true);
    riff.setInfinityTimes (state.infinityTimes);
    riff.setActive (state.active);

    auto& dice = riff.getDice();
    dice.setPitch (state.pitchRange);
    dice.setDuration (state.durationRange);
    dice.setVolume (state.volumeRange);
    dice.setDensity (state.densityRange);
    dice.setLockPitch (state.lockPitch);
    dice.setLockDuration (state.lockDuration);
    dice.setLockVolume (state.lockVolume);
    dice.setLockDensity (state.lockDensity);
    dice.setActiveNotes (state.activeNotes);
    dice.setRootNotes (state.rootNotes);
    dice.setRootNotesOn (state.rootNotesOn);
    dice.setDensitySteps (state.densitySteps);

    // The scale has no lock of its own: it is changed under its riff's. Its key setter
    // moves no notes, so the restored notes stay where they were.
    const juce::ScopedLock riffLock (riff.getLock());
    riff.getScale().setKey (state.scaleKey);
    riff.getScale().setType (state.scaleType, true);
}
