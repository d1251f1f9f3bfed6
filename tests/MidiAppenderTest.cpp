#include "KTMidiAppender.h"

#include <gtest/gtest.h>

TEST (MidiAppender, BuildsTheBufferThatAddEventBuilds)
{
    // In time order, at equal positions, out of order and after events already there:
    // byte for byte what juce::MidiBuffer::addEvent makes, so the framework reads it alike.
    const juce::uint8 sysex[] = { 1, 2, 3, 4, 5 };
    const std::vector<std::pair<int, juce::MidiMessage>> events {
        { 4,   juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 4,   juce::MidiMessage::controllerEvent (2, 7, 99) },
        { 9,   juce::MidiMessage::noteOff (1, 60) },
        { 2,   juce::MidiMessage::noteOn (3, 64, (juce::uint8) 1) },      // before the last
        { 9,   juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)) },
        { 700, juce::MidiMessage::noteOn (16, 127, (juce::uint8) 127) },
    };

    juce::MidiBuffer viaAddEvent, viaAppender;

    for (auto* buffer : { &viaAddEvent, &viaAppender })
        buffer->addEvent (juce::MidiMessage::allNotesOff (5), 3);

    KTMidiAppender appender (viaAppender);

    for (const auto& [sample, message] : events)
    {
        viaAddEvent.addEvent (message, sample);
        appender.add (message, sample);
    }

    EXPECT_EQ (viaAppender.getNumEvents(), (int) events.size() + 1);
    EXPECT_TRUE (viaAppender.data == viaAddEvent.data);
}
