#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** How the program writes a file: whole, or not at all.

    Every file the program writes (presets.xml, scales.xml, state.xml, exported presets,
    MIDI files) goes through here. The new content is written to a temporary file beside
    the one it replaces, and only when every byte is known to be on the disk (each
    write's result, then the sync, then the close) does the temporary file take the
    old one's place, in one rename. Otherwise the temporary file is removed, the old
    file stays exactly as it was, and the failure is returned with the file's name and
    the reason, in words a user can act on. (The framework's streams ignore a short
    write, so on a nearly full disk they would rename a cut file over a good one and
    report success.)

    A file kept as a symbolic link (in a folder of dotfiles or a synced folder) stays a
    link: the save replaces the file the link names, and its temporary file sits beside
    that one.

    Only a regular file is replaced (or a file made where there is none): a folder, a
    named pipe or a device node where the links lead stays as it is, and the save fails
    and says why ("Could not save presets.xml: it is a named pipe, not a file"). */
namespace KTFileWriter
{
    /** Writes what writeContent puts into the stream it is given as the whole new content
        of target. writeContent returns false when it could not make the content; the
        stream itself keeps track of whether every byte went to the disk.

        beforeReplacing, when given, is asked once the new content is on the disk, just
        before it takes the old file's place: a failure it returns leaves the old file as
        it was, and is returned. */
    juce::Result write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent,
                        const std::function<juce::Result()>& beforeReplacing = nullptr);

    /** Writes numBytes of data as the whole new content of target. */
    juce::Result write (const juce::File& target, const void* data, size_t numBytes);

    /** Writes the element in the program's XML text format. */
    juce::Result writeXml (const juce::XmlElement& element, const juce::File& target);

    /** The file a save of target replaces: target itself, or the file its link (or chain
        of links) names, whether that file exists yet or not. */
    juce::File resolveLinks (const juce::File& target);

    /** True when candidate is a temporary file that a save of target made (this
        program's, or the framework's TemporaryFile of earlier versions, which name them
        alike: "<name>_temp<hex digits>.<ending>" beside the target). */
    bool isTemporaryFileOf (const juce::File& candidate, const juce::File& target);

    /** A save of a few megabytes takes well under a second, and one on a slow network
        disk seconds; a temporary file this old belongs to a save that will never end (a
        copy killed in the middle of it: a host that crashed, a power cut). */
    constexpr int leftoverAgeMinutes = 10;

    /** Removes the temporary files that saves of target left behind (beside target, and
        beside the file its link names) and that were last written at least minAge ago,
        so that no copy can still be writing them. Returns how many were removed. */
    int removeLeftoverTemporaryFiles (const juce::File& target,
                                      juce::RelativeTime minAge = juce::RelativeTime::minutes (leftoverAgeMinutes));

    /** "Could not save <name>: <reason>" for an error number of the system. */
    juce::String describeFailure (const juce::File& target, int errorNumber);

    /** The reason alone, in words a user can act on ("permission denied"), for the
        system's error numbers and KTFileReader's. */
    juce::String describeReason (int errorNumber);
}
