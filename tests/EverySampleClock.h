#pragma once

#include "KTSequencer.h"

namespace zotune::test
{
    /** A riff's block played as the clock did before it learnt to jump: the same rules,
        looked at on every sample. The reference the jumping clock is compared with, in
        the tests and in the benchmarks. */
    inline void playEverySample (KTSequencer& riff, const juce::AudioSourceChannelInfo& info, juce::MidiBuffer& out)
    {
        const juce::ScopedLock sl (riff.getLock());
        auto& clock = riff.getClock();
        const auto block = clock.readBlock();
        KTMidiAppender events (out);

        for (int k = info.startSample; k < info.startSample + info.numSamples; ++k)
            clock.playSample (block, k, events);

        clock.finishBlock (block, info.startSample, info.numSamples, events);
    }
}
