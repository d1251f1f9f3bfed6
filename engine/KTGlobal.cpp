/*
 * Supplies the program's fixed names, its factory scales and MIDI command table, and two answers
 * about the running process: whether it is the standalone program and which folder holds its
 * files. The two tables are addressed differently: a scale by its row, whose id is one higher, and
 * a command by a search for its id, because command ids have gaps. KTManager's constructor asks
 * both process questions, taking the folder first and then opening its preset and scale stores on
 * files inside it. Both tables are const, so reading them needs no lock.
 */
#include "KTGlobal.h"
#include "KTScale.h"
#include "KTSystemText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace KTGlobal
{
    // These pointers are const at namespace scope, which alone would keep them private to this
    // source file. The extern declarations in KTGlobal.h give them external linkage, so that
    // header has to stay included above.
    const char* const versionString  = "3.1.1";
    // This name and makerName are also the last two folder names of getStorageFolder(). Changing
    // either moves that folder, and presets.xml and scales.xml in the old one would no longer be
    // found.
    const char* const productName    = "Zotune";
    const char* const makerName      = "Kobaltone";
    const char* const stateTagName   = "KobaltoneZotune_State";
    const char* const presetsTagName = "KobaltoneZotune_Presets";
    const char* const presetTagName  = "KobaltoneZotune_Preset";
    const char* const scalesTagName  = "KobaltoneZotune_Scales";

    // The table is a function-local static, built at the first call, so it is ready even for a
    // caller that runs during another source file's static initialisation. The numbers in braces
    // are semitones above the key: "Major triad", { 0, 4, 7 }, gives D, F# and A in the key of D.
    // A 58th row would take id 58, which is firstUserScaleId, so the table can't grow without
    // colliding with the users' scales.
    const std::array<KTScaleType, numFactoryScales>& factoryScales()
    {
        // Kept exactly as the program has always shipped them, odd names and duplicate
        // sets included: saved states refer to these rows by position.
        static const std::array<KTScaleType, numFactoryScales> scales {{
            { "Chromatic",           { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 1 },
            { "Blues",               { 0, 3, 5, 6, 7, 10 }, 2 },
            { "Major",               { 0, 2, 4, 5, 7, 9, 11 }, 3 },
            { "Minor",               { 0, 2, 3, 5, 7, 8, 10 }, 4 },
            { "Dorian",              { 0, 2, 3, 5, 7, 9, 10 }, 5 },
            { "Mixolydian",          { 0, 2, 4, 5, 7, 9, 10 }, 6 },
            { "Phrygian",            { 0, 1, 3, 5, 7, 8, 10 }, 7 },
            { "Lydian",              { 0, 2, 4, 6, 7, 9, 11 }, 8 },
            { "Locrian",             { 0, 1, 3, 5, 6, 8, 10 }, 9 },
            { "Harmonic Minor",      { 0, 2, 3, 5, 7, 8, 11 }, 10 },
            { "Melodic Minor",       { 0, 2, 3, 5, 7, 9, 11 }, 11 },
            { "Pentatonic Neutral",  { 0, 2, 5, 7, 10 }, 12 },
            { "Pentatonic Minor",    { 0, 3, 5, 7, 10 }, 13 },
            { "Pentatonic Major",    { 0, 2, 4, 7, 9 }, 14 },
            { "Dim Half",            { 0, 1, 3, 4, 6, 7, 10 }, 15 },
            { "Dim Whole",           { 0, 2, 3, 5, 6, 8, 9, 11 }, 16 },
            { "Augmented",           { 0, 3, 4, 6, 8, 11 }, 17 },
            { "Roumanian Minor",     { 0, 2, 3, 6, 7, 9, 10 }, 18 },
            { "Spanish - Gypsy",     { 0, 1, 4, 5, 7, 8, 10 }, 19 },
            { "Diatonic",            { 0, 2, 4, 5, 7, 9 }, 20 },
            { "Double Harmonic",     { 0, 1, 4, 5, 7, 8, 10 }, 21 },
            { "Eight-Tone Spanish",  { 0, 1, 3, 4, 5, 6, 8, 10 }, 22 },
            { "Enigmatic",           { 0, 1, 4, 6, 8, 10, 11 }, 23 },
            { "Algerian",            { 0, 2, 3, 5, 6, 7, 8, 11 }, 24 },
            { "Arabian A",           { 0, 2, 3, 5, 6, 8, 9, 11 }, 25 },
            { "Arabian B",           { 0, 2, 4, 5, 6, 8, 10 }, 26 },
            { "Balinese",            { 0, 1, 3, 7, 8 }, 27 },
            { "Byzantine",           { 0, 1, 4, 5, 7, 8, 11 }, 28 },
            { "Chinese",             { 0, 4, 6, 7, 11 }, 29 },
            { "Egyptian",            { 0, 2, 5, 7, 10 }, 30 },
            { "Hindu",               { 0, 2, 4, 5, 7, 8, 10 }, 31 },
            { "Hirajoshi",           { 0, 2, 3, 7, 8 }, 32 },
            { "Hungarian Gypsy",     { 0, 2, 3, 6, 7, 8, 11 }, 33 },
            { "H.Gypsy - Persian",   { 0, 1, 4, 5, 7, 8, 11 }, 34 },
            { "Japanese A",          { 0, 1, 5, 7, 8 }, 35 },
            { "Japanese B",          { 0, 2, 5, 7, 8 }, 36 },
            { "Persian",             { 0, 1, 4, 5, 6, 8, 11 }, 37 },
            { "Prometheus",          { 0, 2, 4, 6, 9, 10 }, 38 },
            { "Six-Tone Symetrical", { 0, 1, 4, 5, 8, 9 }, 39 },
            { "Super Locrian",       { 0, 1, 3, 4, 6, 8, 10 }, 40 },
            { "Wholetone",           { 0, 2, 4, 6, 8, 10 }, 41 },
            { "Major triad",         { 0, 4, 7 }, 42 },
            { "Minor triad",         { 0, 3, 7 }, 43 },
            { "Major 7th",           { 0, 4, 7, 11 }, 44 },
            { "Minor 7th",           { 0, 3, 7, 10 }, 45 },
            { "Major Dominant",      { 0, 4, 7, 10 }, 46 },
            { "Minor Major 7th",     { 0, 3, 7, 11 }, 47 },
            { "Diminished",          { 0, 3, 6, 9 }, 48 },
            { "Half Diminished",     { 0, 3, 6, 10 }, 49 },
            { "Major 6th",           { 0, 4, 7, 8 }, 50 },
            { "Minor 6th",           { 0, 3, 7, 8 }, 51 },
            { "Major 9th",           { 0, 2, 4, 7, 11 }, 52 },
            { "Minor 9th",           { 0, 2, 3, 7, 10 }, 53 },
            { "Major Add 9",         { 0, 2, 4, 7 }, 54 },
            { "Minor Add 9",         { 0, 2, 3, 7 }, 55 },
            { "Major Augmented",     { 0, 4, 8, 11 }, 56 },
            { "Minor Augmented",     { 0, 3, 8, 10 }, 57 },
        }};

        // Every call returns the same object, which lives until the process ends, so callers need
        // not copy it. Should two threads make the first call together, the language lets one
        // build the table while the other waits.
        return scales;
    }

    // Ids are stored in the rows and are not row numbers: id 20 is at index 10 and id 100 at index
    // 60. They must stay unique, since a search stops at the first match, and below 255, which is
    // noCommand. Too many rows fail to compile, but too few would leave empty ones at the end with
    // id 0 and a null name.
    const std::array<KTMidiCommand, numMidiCommands> midiCommands {{
        { 0,   "Global Dice" },
        { 1,   "Select Riff 1" },
        { 2,   "Select Riff 2" },
        { 3,   "Select Riff 3" },
        { 4,   "Select Riff 4" },
        { 5,   "Riff 1 Active" },
        { 6,   "Riff 2 Active" },
        { 7,   "Riff 3 Active" },
        { 8,   "Riff 4 Active" },
        { 9,   "All Mode" },
        { 20,  "Motion Direction" },
        { 21,  "Reverse Riff" },
        { 22,  "Erase Riff" },
        { 23,  "Fit To Scale" },
        { 24,  "Scale Type" },
        { 25,  "Key C" },
        { 26,  "Key C#" },
        { 27,  "Key D" },
        { 28,  "Key D#" },
        { 29,  "Key E" },
        { 30,  "Key F" },
        { 31,  "Key F#" },
        { 32,  "Key G" },
        { 33,  "Key G#" },
        { 34,  "Key A" },
        { 35,  "Key A#" },
        { 36,  "Key B" },
        { 37,  "Range Start" },
        { 38,  "Range End" },
        { 39,  "Quantization" },
        { 40,  "Shuffle" },
        { 41,  "Steps" },
        { 42,  "Loop" },
        { 43,  "Tie Notes" },
        { 44,  "Sustain Notes" },
        { 45,  "Mode: Pitch" },
        { 46,  "Mode: Duration" },
        { 47,  "Mode: Velocity" },
        { 48,  "Mode: Density" },
        { 49,  "Pitch" },
        { 50,  "Duration" },
        { 51,  "Velocity" },
        { 52,  "Shift Left" },
        { 53,  "Shift Right" },
        { 54,  "Transpose Down" },
        { 55,  "Transpose Up" },
        { 56,  "Octave Transpose" },
        { 70,  "Lock Notes" },
        { 71,  "Lock Steps" },
        { 72,  "Lock Dice" },
        { 73,  "Reset Locks" },
        { 74,  "Dice Active Notes" },
        { 75,  "Infinity On/Off" },
        { 76,  "Infinity Factor" },
        { 77,  "Density Steps" },
        { 78,  "Density Reset" },
        { 79,  "Root Notes Active" },
        { 80,  "Root Notes Count" },
        { 81,  "Dice Range Start" },
        { 82,  "Dice Range End" },
        { 100, "Fast Preset 1" },
        { 101, "Fast Preset 2" },
        { 102, "Fast Preset 3" },
        { 103, "Fast Preset 4" },
        { 104, "Fast Preset 5" },
        { 105, "Fast Preset 6" },
        { 106, "Fast Preset 7" },
        { 107, "Fast Preset 8" },
        { 108, "Fast Preset 9" },
        { 109, "Fast Preset 10" },
        { 110, "Fast Preset 11" },
        { 111, "Fast Preset 12" },
        { 112, "Fast Preset 13" },
        { 113, "Fast Preset 14" },
        { 114, "Fast Preset 15" },
        { 115, "Fast Preset 16" },
    }};

    // Takes an int and compares it unnarrowed, so 256 doesn't wrap round to command 0 and -1
    // matches nothing. The pointer returned refers to the table itself and stays valid; the caller
    // doesn't own it.
    const KTMidiCommand* findMidiCommand (int commandId) noexcept
    {
        // The reference matters: looping by value would return the address of a copy that is gone
        // once the function returns.
        for (auto& command : midiCommands)
            if (command.id == commandId)
                return &command;

        // Reached for ids in the gaps, such as 10 to 19 or 57 to 69, and for noCommand.
        return nullptr;
    }

    // The answer comes from a process-wide value of the framework, not from a processor, so it
    // must be set before the first KTManager is built: its constructor hands the answer to the
    // undo manager.
    bool runsAsStandaloneProgram() noexcept
    {
        return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
    }

    // Only works out the path; it neither creates the folder nor checks that it exists. KTManager
    // keeps the result from its construction, so a later change of the environment doesn't move a
    // running instance's files.
    juce::File getStorageFolder()
    {
        // The user's own settings folder: the roaming application data on Windows, ~/Library on
        // macOS and ~/.config on Linux. Windows uses it unchanged.
        auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

       #if JUCE_MAC
        // The framework stops at ~/Library on macOS, while applications keep their data one level
        // further down.
        base = base.getChildFile ("Application Support");
       #elif JUCE_LINUX || JUCE_BSD
        // The framework looks for XDG_CONFIG_HOME only in ~/.config/user-dirs.dirs, never
        // in the environment, where the XDG rules (and our tests) put it. A value that is
        // not an absolute path in UTF-8 names no folder the program can find again, and is
        // ignored as the XDG rules ignore a relative one.
        if (auto* configHome = std::getenv ("XDG_CONFIG_HOME"); KTSystemText::isUtf8 (configHome))
            if (const auto path = KTSystemText::toString (configHome); juce::File::isAbsolutePath (path))
                base = juce::File (path);
       #endif

        // With XDG_CONFIG_HOME set to /data/cfg on Linux, this gives /data/cfg/Kobaltone/Zotune.
        return base.getChildFile (makerName).getChildFile (productName);
    }
}
