/*
 * Decides event by event, remembering only whether the last note-on got in.
 */
#include "KTNoteAdmission.h"

#include <utility>

namespace
{
    bool isNoteOn (const juce::uint8* bytes) noexcept    { return (bytes[0] & 0xf0) == 0x90; }
    bool isNoteOff (const juce::uint8* bytes) noexcept   { return (bytes[0] & 0xf0) == 0x80; }
}

bool KTNoteAdmission::admit (const juce::uint8* bytes, juce::int64 roomLeft, juce::int64 roomReserved) noexcept
{
    if (isNoteOn (bytes))
    {
        // With 3 places reserved, a note-on needs roomLeft of at least 4.
        soundsHere = roomLeft >= 1 + roomReserved;
        return soundsHere;
    }

    // Clears the flag, so a second note-off is refused.
    if (isNoteOff (bytes))
        return std::exchange (soundsHere, false);

    return true;
}
