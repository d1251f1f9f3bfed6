#include "KTMidiAppender.h"

#include <cstring>

KTMidiAppender::KTMidiAppender (juce::MidiBuffer& target) noexcept
    : buffer (target)
{
    if (! buffer.isEmpty())
        lastSample = buffer.getLastEventTime();
}

void KTMidiAppender::add (const juce::uint8* bytes, int numBytes, int sample)
{
    if (bytes == nullptr || numBytes <= 0 || numBytes > std::numeric_limits<juce::uint16>::max())
        return;

    if (sample < lastSample)
    {
        buffer.addEvent (bytes, numBytes, sample);
        return;
    }

    // The layout juce::MidiBuffer keeps for every event (and reads back through its
    // iterator): the sample position, the message's size, then its bytes. The tests
    // compare a buffer built here with one built through addEvent.
    constexpr int headerSize = sizeof (juce::int32) + sizeof (juce::uint16);

   #if JUCE_LITTLE_ENDIAN
    // A note (all that playback writes) goes in as one copy of a known size, its first
    // eight bytes put together in a register: written piece by piece, they would be
    // read back before the pieces had settled into one word.
    if (numBytes == 3)
    {
        const auto head = (juce::uint64) (juce::uint32) sample
                          | ((juce::uint64) 3 << 32)
                          | ((juce::uint64) bytes[0] << 48)
                          | ((juce::uint64) bytes[1] << 56);
        juce::uint8 event[headerSize + 3];
        std::memcpy (event, &head, sizeof (head));
        event[8] = bytes[2];
        buffer.data.addArray (static_cast<const juce::uint8*> (event), (int) sizeof (event));
        lastSample = sample;
        return;
    }
   #endif

    juce::uint8 header[headerSize];
    juce::writeUnaligned<juce::int32> (header, sample);
    juce::writeUnaligned<juce::uint16> (header + sizeof (juce::int32), (juce::uint16) numBytes);
    buffer.data.addArray (static_cast<const juce::uint8*> (header), headerSize);
    buffer.data.addArray (bytes, numBytes);
    lastSample = sample;
}
