#pragma once

#include <juce_core/juce_core.h>

/** Keeps one riff's note events within a room that can run full (a host's event limit
    per block, an output's queue) without leaving a note sounding, and without a note-off
    for a note that never got in.

    A dropped note-off leaves its note sounding for good. So once the room runs short,
    later note-ons are left out, each with its note-off, while every note-off of a note
    that got in still finds room: a riff sounds one note at a time, so the note-off that
    follows a note-on is that note's, and the room kept back holds it.

    A note can also end here before the riff ends it (its route here changed, the panic).
    Its note-off goes through here too, and the riff's own note-off of that note then
    stays out: whatever comes, a note-off goes in only for a note that sounds here.

    Not thread-safe: one thread at a time hands in one riff's events. */
class KTNoteAdmission
{
public:
    /** Room one riff needs after its last note-on got in: that note's note-off, and the
        panic's note-off and all-notes-off. */
    static constexpr int reservedEventsPerRiff = 3;

    /** Whether the event goes in, with room for roomLeft more events, of which
        roomReserved are kept for what must still follow. Only note-ons are turned away
        for want of room; a note-off goes in exactly when the riff's sounding note got in
        and has not been ended here yet. */
    bool admit (const juce::uint8* bytes, juce::int64 roomLeft, juce::int64 roomReserved) noexcept;

private:
    // Whether the riff's sounding note sounds here. Nothing does before the first
    // note-on: a riff may already sound a note when its events start coming here.
    bool soundsHere = false;
};
