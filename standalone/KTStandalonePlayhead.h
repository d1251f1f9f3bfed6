#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The standalone program's own transport: tempo, position and play state where no
    host supplies them. Every write happens under the processor's callback lock; the
    processor reads it at the start of every block under the same lock. */
class KTStandalonePlayhead : public juce::AudioPlayHead
{
public:
    explicit KTStandalonePlayhead (double initialBpm = 120.0);
    ~KTStandalonePlayhead() override;

    juce::Optional<PositionInfo> getPosition() const override;

    /** Changes the tempo keeping the musical position (the position in samples is
        scaled in single precision); with notify, posts onBpmChanged. */
    void setBPM (double newBpm, bool notify);

    double getBPM() const noexcept                        { return info.bpm; }
    juce::int64 getTimeInSamples() const noexcept         { return info.timeInSamples; }
    double getPpqPosition() const noexcept                { return info.ppqPosition; }
    bool isPlaying() const noexcept                       { return info.isPlaying; }

    void setTimeInSamples (juce::int64 samples) noexcept  { info.timeInSamples = samples; }
    void setPpqPosition (double ppq) noexcept             { info.ppqPosition = ppq; }
    void setPlaying (bool playing) noexcept               { info.isPlaying = playing; }
    void advance (int numSamples) noexcept                { info.timeInSamples += numSamples; }

    std::function<void (double)> onBpmChanged;
    std::function<void (bool)> onPlayStateChanged;

private:
    CurrentPositionInfo info;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KTStandalonePlayhead)
    JUCE_DECLARE_NON_COPYABLE (KTStandalonePlayhead)
};
