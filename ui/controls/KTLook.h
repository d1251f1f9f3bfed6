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
