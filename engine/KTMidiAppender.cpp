#include "KTMidiAppender.h"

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
    juce::uint8 header[sizeof (juce::int32) + sizeof (juce::uint16)];
    juce::writeUnaligned<juce::int32> (header, sample);
    juce::writeUnaligned<juce::uint16> (header + sizeof (juce::int32), (juce::uint16) numBytes);

    buffer.data.addArray (static_cast<const juce::uint8*> (header), (int) sizeof (header));
    buffer.data.addArray (bytes, numBytes);
    lastSample = sample;
}
