#include "KTPlayhead.h"

#include <cmath>

namespace
{
    constexpr std::array<double, KTGlobal::numNoteLengths> stepsPerWholeNote
        { 1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0, 32.0, 48.0, 64.0 };

    constexpr int quarterNote = 3;

    // A whole note shorter than 64 samples would make a "1/64" step shorter than one
    // sample, and one longer than 2^40 samples (weeks) would overflow the note-length
    // arithmetic; hosts never send such tempos, so they count as no tempo at all.
    constexpr double minWholeNote = 64.0;
    constexpr double maxWholeNote = 1099511627776.0;   // 2^40

    // Positions beyond this (millions of years) would overflow the per-sample
    // position arithmetic; they count as no position.
    constexpr double maxPosition = 4611686018427387904.0;   // 2^62

    bool isUsablePosition (double samples) noexcept
    {
        return std::isfinite (samples) && std::abs (samples) < maxPosition;
    }
}

int KTPlayhead::fillFromHost (juce::AudioPlayHead* host, int numSamples, double sampleRate)
{
    const int n = juce::jmax (0, numSamples);

    juce::Optional<juce::AudioPlayHead::PositionInfo> info;

    if (host != nullptr)
        info = host->getPosition();

    if (! info.hasValue())
        return stopTransport();

    const auto tempo = info->getBpm();

    if (! tempo.hasValue() || ! std::isfinite (*tempo) || *tempo <= 0.0)
        return stopTransport();

    // The tempo display follows the host even before the sample rate is known.
    bpm.store (*tempo, std::memory_order_relaxed);

    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return stopTransport();

    const double newWholeNote = 240.0 / *tempo * sampleRate;

    if (! std::isfinite (newWholeNote) || newWholeNote < minWholeNote || newWholeNote > maxWholeNote)
        return stopTransport();

    if (newWholeNote != wholeNote)
        updateLengths (newWholeNote);

    const auto timeInSamples = info->getTimeInSamples();
    const auto ppq = info->getPpqPosition();

    if (! timeInSamples.hasValue() && ! ppq.hasValue())
        return stopTransport();

    const bool isPlaying = info->getIsPlaying();
    juce::int64 newPosition = 0;

    if (timeInSamples.hasValue() && *timeInSamples != 0)
    {
        if (! isUsablePosition ((double) *timeInSamples))
            return stopTransport();

        newPosition = *timeInSamples;
    }
    else if (ppq.hasValue() && *ppq != 0.0)
    {
        const double samples = std::floor (*ppq * noteLengths[quarterNote]);

        if (! isUsablePosition (samples))
            return stopTransport();

        newPosition = (juce::int64) samples;
    }
    else
    {
        playing.store (isPlaying, std::memory_order_relaxed);
        position.store (0, std::memory_order_relaxed);
        phase.store (0.0, std::memory_order_relaxed);
        return 0;
    }

    playing.store (isPlaying, std::memory_order_relaxed);
    position.store (newPosition, std::memory_order_relaxed);

    // The fraction of the quarter notes (positive here): what fmod (beats, 1) gives,
    // without its cost.
    const double beats = (double) (newPosition + n) / noteLengths[quarterNote];
    const double newPhase = (isPlaying && newPosition > 0) ? beats - std::floor (beats) : 0.0;
    phase.store (newPhase, std::memory_order_relaxed);

    if (newPosition >= 0)
        return 0;

    if (newPosition > -(juce::int64) n)
        return (int) -newPosition;

    return n;
}

int KTPlayhead::stopTransport() noexcept
{
    playing.store (false, std::memory_order_relaxed);
    position.store (0, std::memory_order_relaxed);
    phase.store (0.0, std::memory_order_relaxed);
    return 0;
}

void KTPlayhead::updateLengths (double newWholeNote)
{
    wholeNote = newWholeNote;

    for (size_t i = 0; i < stepsPerWholeNote.size(); ++i)
    {
        noteLengths[i] = wholeNote / stepsPerWholeNote[i];
        pairLengths[i] = 2.0 * noteLengths[i];
    }

    tickLength = wholeNote / 96.0;
}
