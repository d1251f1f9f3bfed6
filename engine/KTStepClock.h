#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

/** The clock under a riff's playback: where a transport position lies (two steps per
    pair, the phase inside the step), and what the clock read at the sample before the
    one being played, which decides whether a step starts or a note repeats there.

    Every reading is what the clock's formula gives for its position (readingAt).
    Playback need not read every position: between the positions at which something
    can happen (nextChange finds them) it skips, and the clock then keeps only what is
    known of the sample before: its counter, and a phase at least as high as the one
    last read, in the same step and the same segment of a repeating note. The
    questions playback asks about that sample are answered from this where the answer
    is plain, and otherwise by reading it after all, so that every answer is the one a
    clock that read every sample would give. */
class KTStepClock
{
public:
    struct Reading
    {
        uint64_t counter = 0;
        double phase = 0.0;     // 0 up to just below 1
        double share = 0.5;     // the step's share of its pair
    };

    /** Transport position p (never negative in playback) for a pair of pairLength
        samples whose first step takes the share swing. */
    static Reading readingAt (juce::int64 position, double pairLength, double swing) noexcept;

    /** The share of a step between the repeats of a note of this density: 1 / density,
        as the division gives it (the table holds the same values, without dividing). */
    static double segmentLength (int density) noexcept
    {
        constexpr double lengths[] { 1.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8 };
        return density >= 1 && density <= 8 ? lengths[density] : 1.0 / (double) density;
    }

    //==============================================================================
    /** The reading of the position just played. */
    void remember (juce::int64 position, double pairLength, double swing, const Reading& reading) noexcept;

    /** The positions up to lastSkipped were not read: nothing could change at any of
        them (nextChange said so for a note of watchedDensity, 0 for none). */
    void skip (juce::int64 lastSkipped, double pairLength, double swing, int watchedDensity) noexcept;

    /** The sample before the one at position is the last one remembered or skipped, at
        this pair length and shuffle: nothing has jumped since. */
    bool continuesAt (juce::int64 position, double pairLength, double swing) const noexcept;

    uint64_t getPreviousCounter() const noexcept              { return previousCounter; }

    /** The sample before had a higher phase than this. */
    bool previousPhaseAbove (double phase) noexcept;

    /** The density repeat's test at position, read as now, in the step of the sample
        before: fmod (previous phase, segment) > fmod (phase, segment). */
    bool entersNextSegment (juce::int64 position, double pairLength, double swing,
                            const Reading& now, int density) noexcept;

    /** The first position in from..end at which the counter can change or, for a note
        of this density (0 for none), the phase enter its next segment; end when there is
        none before it. */
    juce::int64 nextChange (double pairLength, double swing, int density, juce::int64 from, juce::int64 end) const noexcept;

private:
    uint64_t previousCounter = 0;
    double previousPhase = 0.0;         // exact, or a lower bound while previousUnread

    // The sample before: its position and the clock it ran at.
    juce::int64 previousPosition = std::numeric_limits<juce::int64>::min();
    double previousPairLength = 0.0;
    double previousSwing = 0.5;

    // Positions were skipped: previousPhase is the last one read, and the density for
    // which the skip kept to one segment.
    bool previousUnread = false;
    int skippedDensity = 0;

    void readPrevious() noexcept;
    static bool crossesIntoNextSegment (double previous, double phase, int density) noexcept;
};
