#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

//==============================================================================
/** Length of one step. The value indexes KTLook::quantizationStrings and the length
    tables of KTPlayhead. */
enum KTNoteLength : int
{
    noteLength1_1 = 0,
    noteLength1_2,
    noteLength1_2T,
    noteLength1_4,
    noteLength1_4T,
    noteLength1_8,
    noteLength1_8T,
    noteLength1_16,
    noteLength1_16T,
    noteLength1_32,
    noteLength1_32T,
    noteLength1_64
};

/** Play direction of a riff. */
enum KTMotion : int
{
    motionForward = 0,
    motionBackwards,
    motionPingPong
};

/** Which step value the step grid shows and edits (and which dice lock and range the
    "Lock Dice" and "Dice Range" commands address). */
enum KTMode : int
{
    modePitch = 0,
    modeDuration,
    modeVelocity,
    modeDensity
};

/** The manager's lock mode. */
enum KTLockMode : int
{
    lockModeNone = 0,
    lockModeNotes,
    lockModeSteps
};

//==============================================================================
/** One step of a riff. Plain value, always copied whole. */
struct KTStep
{
    bool         initialized  = false;
    bool         active       = true;
    int32_t      pitch        = 60;
    uint8_t      duration     = 100;
    uint8_t      volume       = 80;
    uint8_t      density      = 1;
    bool         lockPitch    = false;
    bool         lockDuration = false;
    bool         lockVolume   = false;
    bool         lockDensity  = false;

    /** A step sounds when it holds a note that is not muted. */
    bool sounds() const noexcept   { return initialized && active; }

    bool operator== (const KTStep& other) const noexcept
    {
        return initialized == other.initialized && active == other.active && pitch == other.pitch
            && duration == other.duration && volume == other.volume && density == other.density
            && lockPitch == other.lockPitch && lockDuration == other.lockDuration
            && lockVolume == other.lockVolume && lockDensity == other.lockDensity;
    }

    bool operator!= (const KTStep& other) const noexcept   { return ! operator== (other); }
};

/** The loop range of a riff: first and last step index, both inclusive. */
struct KTSequencerRange
{
    uint8_t start = 0;
    uint8_t end   = 15;

    bool operator== (const KTSequencerRange& other) const noexcept   { return start == other.start && end == other.end; }
    bool operator!= (const KTSequencerRange& other) const noexcept   { return ! operator== (other); }
};

/** One MIDI-learnable command. */
struct KTMidiCommand
{
    uint8_t      id;
    const char*  name;
};

class KTScaleType;

//==============================================================================
namespace KTGlobal
{
    constexpr int numRiffs        = 4;
    constexpr int maxSteps        = 64;
    constexpr int numNoteLengths  = 12;
    constexpr int numOctaveStates = 5;
    constexpr int numFastPresets  = 16;
    constexpr int numFactoryScales = 57;
    constexpr int firstUserScaleId = 58;
    constexpr int lastScaleId     = 0xffff;   // scale ids are 16 bits
    constexpr int defaultScaleId  = 4;   // "Minor"
    constexpr int numMidiCommands = 76;
    constexpr uint8_t noCommand   = 255;

    constexpr int editorMinWidth  = 256;
    constexpr int editorMaxWidth  = 4096;
    constexpr int editorMinHeight = 144;
    constexpr int editorMaxHeight = 2304;
    constexpr int editorDefaultWidth  = 1024;
    constexpr int editorDefaultHeight = 768;

    extern const char* const versionString;      // "3.1.1"
    extern const char* const productName;        // "Zotune"
    extern const char* const makerName;          // "Kobaltone"
    extern const char* const stateTagName;       // "KobaltoneZotune_State"
    extern const char* const presetsTagName;     // "KobaltoneZotune_Presets"
    extern const char* const presetTagName;      // "KobaltoneZotune_Preset"
    extern const char* const scalesTagName;      // "KobaltoneZotune_Scales"

    /** The 57 factory scales; row k has id k + 1. */
    const std::array<KTScaleType, numFactoryScales>& factoryScales();

    /** The 76 MIDI-learnable commands, in the order the settings panel lists them. */
    extern const std::array<KTMidiCommand, numMidiCommands> midiCommands;

    /** The command of this id, or nullptr. */
    const KTMidiCommand* findMidiCommand (int commandId) noexcept;

    /** True in the standalone program (set by its application object), false in a
        plug-in; the shared classes take their standalone branches from it. */
    bool runsAsStandaloneProgram() noexcept;

    /** The folder that holds "presets.xml" and "scales.xml". */
    juce::File getStorageFolder();
}
