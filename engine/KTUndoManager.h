#pragma once

#include "KTGlobal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class KTManager;
class KTSequencer;
class KTStandalonePlayhead;

/** The last 40 states of the four riffs (and, in the standalone program, the tempo),
    for the header's undo button. Every editing gesture is bracketed by
    startUndoableAction and endUndoableAction; undo restores the newest committed
    snapshot. There is no redo.

    Used on the message thread, except clear, which a state load calls on whatever
    thread the host loads from: the ring's index, its open action and its slots change
    only under the store's own lock, so a clear never lands inside a snapshot or a
    commit. The ring is allocated once at construction, so taking a snapshot only
    copies. Lock order: the processor's callback lock, then the store's lock, then one
    riff's lock, then that riff's dice lock. The audio thread never takes the store's
    lock. */
class KTUndoManager
{
public:
    static constexpr int numSlots = 40;

    struct RiffState
    {
        std::array<KTStep, KTGlobal::maxSteps> steps {};
        KTSequencerRange range;
        KTNoteLength quantization = noteLength1_16;
        uint8_t stepsCount = 16;
        double shuffle = 0.0;
        KTMotion motion = motionForward;
        bool tie = false, sustain = false, infinity = false;
        uint8_t infinityTimes = 1;
        juce::Range<int> pitchRange, durationRange, volumeRange, densityRange;
        bool lockPitch = false, lockDuration = false, lockVolume = false, lockDensity = false;
        uint8_t activeNotes = 16, rootNotes = 4;
        bool rootNotesOn = false;
        uint8_t densitySteps = 2;
        uint16_t scaleType = 4;
        uint8_t scaleKey = 0;
        bool active = true;
    };

    struct Snapshot
    {
        bool valid = false;
        std::array<RiffState, KTGlobal::numRiffs> riffStates;
        double tempo = 120.0;
    };

    /** standalone: the processor runs in the standalone program, so snapshots also keep
        the tempo of its own play head. */
    KTUndoManager (juce::AudioProcessor& processor, KTManager& manager, bool standalone);

    /** Snapshots the four riffs into the next slot and opens an action; does nothing
        while one is open, so nested handlers keep the state from before the outer one. */
    void startUndoableAction();

    /** Commits the open action (does nothing when none is open). */
    void endUndoableAction();

    /** Commits an open action, then restores the newest committed snapshot and drops it.
        Does nothing when there is none. */
    void undo();

    /** Empties the ring and closes any open action (a full state was loaded). */
    void clear();

    bool isActionOpen() const noexcept;
    int getIndex() const noexcept;
    bool canUndo() const noexcept;

private:
    juce::AudioProcessor& processor;
    KTManager& manager;
    std::vector<Snapshot> snapshots;
    uint8_t index = 0;
    bool actionOpen = false;
    bool standalone = false;
    juce::CriticalSection storeLock;

    static int previousSlot (int slot) noexcept     { return (slot + numSlots - 1) % numSlots; }
    static int nextSlot (int slot) noexcept         { return (slot + 1) % numSlots; }

    void commitOpenAction() noexcept;
    static void captureRiff (KTSequencer& riff, RiffState& state);
    static void restoreRiff (KTSequencer& riff, const RiffState& state);
    KTStandalonePlayhead* findStandalonePlayhead() const;

    JUCE_DECLARE_NON_COPYABLE (KTUndoManager)
};
