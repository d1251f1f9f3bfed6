#pragma once

#include "KTGlobal.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KTManager;

/** The last 40 states of the four riffs (and, in the standalone program, the tempo),
    for the header's undo button. Every editing gesture is bracketed by
    startUndoableAction and endUndoableAction; undo restores the newest committed
    snapshot. The ring is preallocated, so taking a snapshot never allocates. */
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

    KTUndoManager (juce::AudioProcessor& processor, KTManager& manager, bool standalone);

    void startUndoableAction();
    void endUndoableAction();
    void undo();
    void clear();

    bool isActionOpen() const noexcept     { return actionOpen; }
    int getIndex() const noexcept          { return index; }
    bool canUndo() const noexcept;

private:
    juce::AudioProcessor& processor;
    KTManager& manager;
    std::array<Snapshot, numSlots> snapshots;
    uint8_t index = 0;
    bool actionOpen = false;
    bool standalone = false;

    JUCE_DECLARE_NON_COPYABLE (KTUndoManager)
};
