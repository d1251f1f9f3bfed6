#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace zotune::test
{
    /** One MIDI event as "<sample>: <hex bytes>", so that a failing comparison of two
        event lists shows both readably. */
    inline std::string describe (juce::int64 sample, const juce::MidiMessage& m)
    {
        return std::to_string (sample) + ": " + juce::String::toHexString (m.getRawData(), m.getRawDataSize(), 0).toStdString();
    }

    /** Every event of a buffer so, its position counted from offset. */
    inline std::vector<std::string> describe (const juce::MidiBuffer& buffer, juce::int64 offset = 0)
    {
        std::vector<std::string> out;

        for (const auto meta : buffer)
            out.push_back (describe (offset + meta.samplePosition, meta.getMessage()));

        return out;
    }
}
