#pragma once

#include "KTGlobal.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class KTManager;

/** Turns riffs into a Standard MIDI File (type 1, 960 ticks per quarter note): a tempo
    track with the current tempo and 4/4, then one track per exported riff, named
    "Riff 1".."Riff 4", on the riff's output channel.

    The exported riffs are the riffs the user hears: the selected riff when it is
    switched on, or every riff switched on in all-riffs mode.
    The notes are exactly those playback sends from a fresh start: each riff is copied
    into a private riff bound to a private transport, and the copy plays through the
    riff's own block processing; the live riffs are only read (under their lock, for the
    copy), so their play position never moves and no re-roll happens.

    The file spans whole loops until the pattern repeats (see getLengthInTicks); notes
    still sounding at its end are ended there, so the file loops cleanly in a host.

    Message thread (or any thread but the audio thread): it allocates and writes files. */
class KTMidiFileExporter
{
public:
    static constexpr int ticksPerQuarterNote = 960;
    static constexpr int ticksPerWholeNote = 4 * ticksPerQuarterNote;
    static constexpr int maxBars = 64;

    /** exportFolder: where writeToTemporaryFile puts its files (getDefaultExportFolder()
        when it is the default File()). */
    explicit KTMidiFileExporter (KTManager& manager, const juce::File& exportFolder = {});

    /** Riff indices in the export, in index order: the selected riff when it is
        switched on, or every riff switched on in all-riffs mode. None when those are
        switched off: a switched-off riff sends no notes, so its file would hold none. */
    std::vector<int> getExportedRiffs() const;

    /** False when getExportedRiffs() is empty: then no file is written, as a file with
        only a tempo track is no riff at all. */
    bool hasRiffsToExport() const;

    /** The whole file in memory, for the riffs of getExportedRiffs(). */
    juce::MidiFile createMidiFile() const;

    /** The same for the given riffs (indices 0..3; others are ignored). A switched-off
        riff among them gets a track without notes, as playback sends none. */
    juce::MidiFile createMidiFile (const std::vector<int>& riffs) const;

    /** The file's length for these riffs: each riff loops its range once (forward and
        backwards), or there and back (ping-pong), twice when shuffle is on and that
        loop has an odd number of steps (the shuffle's long-short pairs then fall on the
        other steps in the second loop); several riffs run until all of them are back at
        their start together. Capped at 64 bars of 4/4: a longer common loop (say
        riffs of 63 and 64 steps of 1/16) is cut at the end of bar 64, and its last
        loops are incomplete. */
    static juce::int64 getLengthInTicks (const KTManager& manager, const std::vector<int>& riffs);

    /** Writes the file for getExportedRiffs() to destination, whole or not at all
        (KTFileWriter). Fails, writing nothing, when there is no riff to export; otherwise
        a failure says what the user must be told. */
    juce::Result writeTo (const juce::File& destination) const;

    /** Writes the file into the export folder under a name no export had before: the
        legal name, the date and time, and a number when that is taken too, with ".mid";
        first removes exports there that are older than a day. written receives the file,
        or File() when it could not be written. */
    juce::Result writeToTemporaryFile (const juce::String& name, juce::File& written) const;

    /** A legal file name (without ending) for the exported file: the loaded preset's
        name (the product's name when none is loaded), followed by " Riff n" when one
        riff is exported. A long preset name is shortened so that the whole stays
        within maxFileNameLength: the riff's part says what the file holds. */
    juce::String getSuggestedName() const;

    static constexpr int maxFileNameLength = 64;

    /** Any text made into a file name every common file system accepts (never empty,
        at most maxLength characters, the product's name when nothing is left). */
    static juce::String makeLegalFileName (const juce::String& name, int maxLength = maxFileNameLength);

    /** A folder of this user's own below the system's temporary folder. */
    static juce::File getDefaultExportFolder();

    juce::File getExportFolder() const      { return exportFolder; }

private:
    KTManager& manager;
    juce::File exportFolder;

    void removeOldExports() const;

    JUCE_DECLARE_NON_COPYABLE (KTMidiFileExporter)
};
