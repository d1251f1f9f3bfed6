#include "KTStandalonePlayhead.h"

#include <cmath>

namespace
{
    bool isUsableTempo (double value) noexcept
    {
        return std::isfinite (value) && value > 0.0;
    }
}

KTStandalonePlayhead::KTStandalonePlayhead (double initialBpm)
    : bpm (isUsableTempo (initialBpm) ? initialBpm : 120.0)
{
}

KTStandalonePlayhead::~KTStandalonePlayhead() = default;

juce::Optional<juce::AudioPlayHead::PositionInfo> KTStandalonePlayhead::getPosition() const
{
    PositionInfo position;
    position.setBpm (bpm.load());
    position.setTimeInSamples (timeInSamples.load());
    position.setPpqPosition (ppqPosition.load());
    position.setIsPlaying (playing.load());
    return position;
}

void KTStandalonePlayhead::setBPM (double newBpm, bool notify)
{
    if (! isUsableTempo (newBpm))
        return;

    // The position goes through single precision first: far into a session this rounds
    // the position to float resolution, exactly as the program has always done, so a
    // tempo change lands on the same sample it always did.
    const auto oldBpm = bpm.load();
    const auto position = (double) (float) timeInSamples.load();
    timeInSamples.store ((juce::int64) std::floor (position * oldBpm / newBpm));
    bpm.store (newBpm);

    if (notify && onBpmChanged != nullptr)
        notices.post (bpmNotice);
}

void KTStandalonePlayhead::setPlayingAndNotify (bool shouldPlay)
{
    if (playing.exchange (shouldPlay) == shouldPlay)
        return;

    // Whether a callback is installed is looked at on the message thread, where it is
    // set and cleared, never here (this may run on the audio thread).
    notices.post (playStateNotice);
}

void KTStandalonePlayhead::deliverNotice (int kind)
{
    if (kind == bpmNotice && onBpmChanged != nullptr)
        onBpmChanged (getBPM());
    else if (kind == playStateNotice && onPlayStateChanged != nullptr)
        onPlayStateChanged (isPlaying());
}
