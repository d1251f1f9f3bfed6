#pragma once

#include <juce_core/juce_core.h>

/** Label tables shared by the editor's controls. Like KTColours, every including file
    holds its own read-only copy. */
namespace KTLook
{
    /** Step lengths, indexed by KTNoteLength. */
    const juce::StringArray quantizationStrings { "1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8",
                                                  "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64" };

    /** Texts of the octave buttons, indexed by a riff's octave state 0..4. */
    const juce::StringArray octaveButtons { "-24", "-12", "0", "+12", "+24" };
}

namespace KTLook
{
    /** A MIDI note number as the editor shows it: sharps, middle C (60) is "C3", so 0 is
        "C-2" and 127 "G8". Numbers outside 0..127 name no note and read as empty. */
    inline juce::String noteName (int note)
    {
        static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

        if (note < 0 || note > 127)
            return {};

        return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
    }
}
