#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

/** Adds events to a juce::MidiBuffer that arrive in time order, each in constant time.

    juce::MidiBuffer::addEvent finds an event's place by walking the buffer from its
    start, so a block of n events added one by one costs n squared: a huge block with
    thousands of notes would take longer than it lasts. Playback produces its events
    in time order, so each one simply goes at the end. An event that would go before
    one already there (a caller's buffer holding later events) still finds its place
    through addEvent: the buffer's order never breaks.

    Lives for one block; the buffer must not be changed behind its back meanwhile. */
class KTMidiAppender
{
public:
    /** What one note-on or note-off takes in a juce::MidiBuffer: its sample position,
        its size and its three bytes. */
    static constexpr size_t bytesPerNoteEvent = sizeof (juce::int32) + sizeof (juce::uint16) + 3;

    /** Adds after whatever target holds; reads where that ends once. */
    explicit KTMidiAppender (juce::MidiBuffer& target) noexcept;

    /** One complete message (a note, a controller, or bytes copied from a buffer). */
    void add (const juce::uint8* bytes, int numBytes, int sample);
    void add (const juce::MidiMessage& message, int sample)   { add (message.getRawData(), message.getRawDataSize(), sample); }

    juce::MidiBuffer& getBuffer() noexcept                     { return buffer; }

private:
    juce::MidiBuffer& buffer;
    int lastSample = std::numeric_limits<int>::min();

    JUCE_DECLARE_NON_COPYABLE (KTMidiAppender)
};
