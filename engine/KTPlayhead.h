#pragma once

#include "KTGlobal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The processor's transport data, filled once at the start of every block from the
    host's play head and read by the four riffs. Written by the audio thread only; the
    fields the message thread reads without a lock are atomic. */
struct KTPlayhead
{
    std::atomic<bool>          playing  { false };
    std::atomic<double>        bpm      { 120.0 };
    std::atomic<juce::int64>   position { 0 };
    std::atomic<double>        phase    { 0.0 };

    double wholeNote  = 0.0;    // samples per whole note
    std::array<double, KTGlobal::numNoteLengths> noteLengths {};
    std::array<double, KTGlobal::numNoteLengths> pairLengths {};
    double tickLength = 0.0;

    /** Reads the play head for a block of numSamples at sampleRate and returns the
        riffs' start offset s (0..numSamples): the first sample at or after transport
        position 0.

        A missing play head or position, a tempo that is missing, not finite or not
        positive, or a sample rate that is not positive never reaches a division: the
        transport counts as stopped and the last good tempo stays. So do a tempo and
        sample rate whose whole note would be shorter than 64 samples or longer than
        2^40, and a position beyond 2^62 samples, which no host sends but which would
        overflow the clock's integer arithmetic. */
    int fillFromHost (juce::AudioPlayHead* host, int numSamples, double sampleRate);

    /** Rebuilds the length tables from a whole-note length in samples. */
    void updateLengths (double newWholeNote);

private:
    /** The transport counts as stopped at position 0; bpm and the tables stay. */
    int stopTransport() noexcept;
};
