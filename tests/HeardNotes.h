#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <utility>

namespace zotune::test
{
    /** What a host makes of the note events it is given, block after block: which notes
        sound, how many note-ons it got, and the note-offs that came for no sounding note. */
    struct HeardNotes
    {
        std::map<std::pair<int, int>, int> sounding;     // (channel, note) -> notes on
        int noteOns = 0;
        int strayNoteOffs = 0;

        void hear (const juce::MidiBuffer& events)
        {
            for (const auto metadata : events)
                hear (metadata.getMessage());
        }

        void hear (const juce::MidiMessage& m)
        {
            const auto key = std::make_pair (m.getChannel(), m.getNoteNumber());

            if (m.isNoteOn())
            {
                ++noteOns;
                ++sounding[key];
            }
            else if (m.isNoteOff())
            {
                if (sounding[key] > 0)
                    --sounding[key];
                else
                    ++strayNoteOffs;
            }
        }

        int stillSounding() const
        {
            int n = 0;

            for (const auto& entry : sounding)
                n += entry.second;

            return n;
        }
    };
}
