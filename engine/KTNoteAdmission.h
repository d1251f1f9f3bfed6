#pragma once

#include <juce_core/juce_core.h>

/** Keeps one riff's note events within a room that can run full (a host's event limit
    per block, an output's queue) without leaving a note sounding.

    A dropped note-off leaves its note sounding for good. So once the room runs short,
    later note-ons are left out, each with its note-off, while every note-off of a note
    that got in still finds room: a riff sounds one note at a time, so the note-off that
    follows a note-on is that note's, and the room kept back holds it.

    Not thread-safe: one thread at a time hands in one riff's events. */
class KTNoteAdmission
{
public:
    /** Room one riff needs after its last note-on got in: that note's note-off, and the
        panic's note-off and all-notes-off. */
    static constexpr int reservedEventsPerRiff = 3;

    /** Whether the event goes in, with room for roomLeft more events, of which
        roomReserved are kept for what must still follow. Only note-ons are turned away
        for want of room; a note-off is left out exactly when its note-on was. */
    bool admit (const juce::uint8* bytes, juce::int64 roomLeft, juce::int64 roomReserved) noexcept;

    /** True while the riff's sounding note is one whose note-on was left out. */
    bool isSoundingNoteLeftOut() const noexcept    { return noteLeftOut; }

private:
    bool noteLeftOut = false;
};
