#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zotune::test
{
    /** A host play head that reports whatever position the test chooses (or none). */
    class FakePlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override   { return info; }

        /** A running (or stopped) transport at a sample position with a tempo. */
        void set (juce::int64 timeInSamples, double bpm, bool playing = true)
        {
            PositionInfo p;
            p.setTimeInSamples (timeInSamples);
            p.setBpm (bpm);
            p.setIsPlaying (playing);
            info = p;
        }

        juce::Optional<PositionInfo> info;
    };
}
