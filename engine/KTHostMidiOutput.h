#pragma once

#include "KTGlobal.h"
#include "KTNoteAdmission.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <limits>

/** What the host hears of the riffs: their events of one block, merged in time order
    into the host's MIDI buffer in one pass, and no more of them than the host takes in
    one block, nor than its buffer was sized for in prepare().

    A host that takes only so many events per block drops the rest, and a dropped
    note-off leaves its note sounding there for good. So when a block's events would
    pass the limit, its later note-ons are left out, each with its note-off (in this
    block or a later one), while every note-off of a note the host heard still goes
    out. The riffs' own playback and their external outputs are not touched: the riff
    still plays the note, only the host does not hear it.

    Audio thread only, inside block processing, but for prepare(). */
class KTHostMidiOutput
{
public:
    /** JUCE 7.0.5's VST3 wrapper hands the host at most this many events per block
        (Steinberg's host checker allows no more) and drops the rest. */
    static constexpr int vst3EventLimit = 2048;

    /** A host that takes every event. */
    static constexpr int noEventLimit = std::numeric_limits<int>::max();

    /** The limit of the host that the framework's wrapper of this type feeds. */
    static int eventLimitFor (juce::AudioProcessor::WrapperType wrapper) noexcept;

    void setEventLimit (int maxEventsPerBlock) noexcept;
    int getEventLimit() const noexcept                         { return eventLimit; }

    /** Sizes the host's buffer for the longest block, while no block runs
        (prepareToPlay): for what the host takes of one block, its limit, or where it
        takes all, every event the riffs can write (maxEventsPerRiff each) with the
        note-offs that routing changes leave and the panic's events. */
    void prepare (int maxEventsPerRiff);

    /** Empties the host's buffer for the block's output, holding the storage that
        prepare() sized: nothing a block adds grows it. */
    void startBlock (juce::MidiBuffer& host);

    /** One riff's events of the block in time order, or null when the riff does not feed
        the host. */
    using RiffEvents = std::array<const juce::MidiBuffer*, KTGlobal::numRiffs>;

    /** Adds the riffs' events after what host already holds (the note-offs ahead, the
        events of the block's earlier spans); at equal sample positions riff 0's events
        come first, then riff 1's, and so on, each riff's in its own order. The limit
        counts every event of the block. */
    void addRiffEvents (juce::MidiBuffer& host, const RiffEvents& riffs);

    /** Adds a note-off that ends the riff's sounding note at the host before the riff
        does (a routing change, the panic), at the sample, when the host heard that note
        and has not had its end yet. The riff's own note-off of that note then stays out. */
    void addNoteOffAheadOfRiff (juce::MidiBuffer& host, int riff, const juce::MidiMessage& noteOff, int sample);

private:
    int eventLimit = noEventLimit;
    int eventsPerBlock = noEventLimit;      // the limit, or less where the prepared storage holds less
    size_t preparedBytes = 0;

    // The storage sized for the host's buffer, until a block hands it over, and then the
    // storage the host's buffer had. Only compared, never read: which of the two holds it.
    juce::MidiBuffer spare;
    const juce::uint8* sizedStorage = nullptr;

    std::array<KTNoteAdmission, KTGlobal::numRiffs> admissions;

    void updateEventsPerBlock() noexcept;
    bool admit (int riff, const juce::uint8* bytes, int numEventsSoFar) noexcept;
};
