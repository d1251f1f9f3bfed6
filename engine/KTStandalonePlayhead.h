#pragma once

#include "KTNoticeQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** The standalone program's own transport: tempo, position and play state where no
    host supplies them.

    Every write happens under the processor's callback lock (the callers hold it); the
    processor reads the play head at the start of every block under the same lock, so
    a block never sees half an update. The fields are atomic as well, because the
    message thread also reads them (tempo display, undo snapshots) without that lock. */
class KTStandalonePlayhead : public juce::AudioPlayHead
{
public:
    explicit KTStandalonePlayhead (double initialBpm = 120.0);
    ~KTStandalonePlayhead() override;

    /** Tempo, position in samples and quarter notes, and the play state. Nothing else is
        reported: this transport has no time signature, loop or frame rate. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Changes the tempo keeping the musical position: the position in samples is scaled
        by old / new tempo, taken through single precision as the program always did.
        A tempo that is not a positive finite number is ignored. With notify, posts
        onBpmChanged (when one is set), which receives the tempo current when it runs.
        The caller holds the processor's callback lock. */
    void setBPM (double newBpm, bool notify);

    double getBPM() const noexcept                        { return bpm.load(); }
    juce::int64 getTimeInSamples() const noexcept         { return timeInSamples.load(); }
    double getPpqPosition() const noexcept                { return ppqPosition.load(); }
    bool isPlaying() const noexcept                       { return playing.load(); }

    // Plain writers (the caller holds the processor's callback lock).
    void setTimeInSamples (juce::int64 samples) noexcept  { timeInSamples.store (samples); }
    void setPpqPosition (double ppq) noexcept             { ppqPosition.store (ppq); }
    void setPlaying (bool shouldPlay) noexcept            { playing.store (shouldPlay); }
    void advance (int numSamples) noexcept                { timeInSamples.fetch_add (numSamples); }

    /** Stores the play state; when it changed, posts onPlayStateChanged, which receives
        the play state current when it runs. Safe on the audio thread. */
    void setPlayingAndNotify (bool shouldPlay);

    /** Set and cleared on the message thread only; always called there (posted). */
    std::function<void (double)> onBpmChanged;
    std::function<void (bool)> onPlayStateChanged;

private:
    std::atomic<double> bpm;
    std::atomic<juce::int64> timeInSamples { 0 };
    std::atomic<double> ppqPosition { 0.0 };
    std::atomic<bool> playing { false };

    enum Notice { bpmNotice, playStateNotice, numNotices };
    void deliverNotice (int kind);

    // Last: gone before anything a delivery would read.
    KTNoticeQueue notices { numNotices, [this] (int kind, juce::int64) { deliverNotice (kind); } };

    JUCE_DECLARE_NON_COPYABLE (KTStandalonePlayhead)
};
