#include "KTStepClock.h"

#include <cmath>

namespace
{
    /** floor, for the clock's positions and phases, which are never negative: converting
        to a whole number truncates, which for them is the same, without a library call. */
    double wholePart (double x) noexcept
    {
        return x >= 0.0 && x < 0x1.0p62 ? (double) (juce::int64) x : std::floor (x);
    }

    /** Which segment of a note of this density a phase lies in, counted by multiplying
        rather than dividing by the segment's length. That errs by far less than the
        margin, so the count is sure unless the phase lies within it of a boundary. */
    struct Segment
    {
        double index;
        bool sure;
    };

    Segment segmentOf (double phase, int density) noexcept
    {
        constexpr double margin = 1.0e-9;
        const double scaled = phase * density;
        const double index = wholePart (juce::jmax (0.0, scaled - margin));
        return { index, index == wholePart (scaled + margin) };
    }

    /** The first transport position in lo..hi that can lie at or past a boundary which
        the clock's formula puts at a real position (in samples). The clock's own
        arithmetic (a division by the pair length, whole pairs taken off) moves where it
        actually crosses by a few units in the last place of the position, far less than
        the slack allowed here: the position returned is never later than the first one
        at which the clock has crossed, and as a rule it is that very one. */
    juce::int64 firstPositionFrom (double boundary, juce::int64 lo, juce::int64 hi) noexcept
    {
        // The whole part of this is the first position after boundary - slack; the
        // clock, whose rounding moves the boundary by less than the slack, cannot have
        // crossed before it.
        const double slack = 1.0e-3 + std::abs (boundary) * 0x1.0p-40;
        const double first = boundary + (1.0 - slack);

        if (! (first >= (double) lo + 1.0))
            return lo;

        if (! (first < (double) hi))
            return hi;

        return (juce::int64) first;
    }
}

//==============================================================================
/** The comparison f > w is strict, so a sample exactly on the shuffle point still
    belongs to the first step of the pair. */
KTStepClock::Reading KTStepClock::readingAt (juce::int64 p, double pairLength, double w) noexcept
{
    const double x = (double) p / pairLength;
    const double pairs = wholePart (x);
    const double f = x - pairs;
    const auto pairCounter = 2 * (uint64_t) pairs;

    // Without shuffle each step is half its pair, and dividing by a half is doubling,
    // exactly.
    if (w == 0.5)
        return f > w ? Reading { pairCounter + 1, (f - w) * 2.0, w } : Reading { pairCounter, f * 2.0, w };

    if (f > w)
        return { pairCounter + 1, (f - w) / (1.0 - w), 1.0 - w };

    return { pairCounter, f / w, w };
}

//==============================================================================
void KTStepClock::remember (juce::int64 position, double pairLength, double swing, const Reading& reading) noexcept
{
    previousCounter = reading.counter;
    previousPhase = reading.phase;
    previousPosition = position;
    previousPairLength = pairLength;
    previousSwing = swing;
    previousUnread = false;
}

void KTStepClock::skip (juce::int64 lastSkipped, double pairLength, double swing, int watchedDensity) noexcept
{
    // The counter stayed and the phase only grew: the last reading is a lower bound. A
    // note's segment stayed only if every skip since that reading watched for it.
    skippedDensity = previousUnread && skippedDensity != watchedDensity ? 0 : watchedDensity;
    previousUnread = true;
    previousPosition = lastSkipped;
    previousPairLength = pairLength;
    previousSwing = swing;
}

bool KTStepClock::continuesAt (juce::int64 position, double pairLength, double swing) const noexcept
{
    return previousPosition != std::numeric_limits<juce::int64>::min()
            && position - 1 == previousPosition
            && pairLength == previousPairLength && swing == previousSwing;
}

void KTStepClock::readPrevious() noexcept
{
    const auto reading = readingAt (previousPosition, previousPairLength, previousSwing);
    previousCounter = reading.counter;
    previousPhase = reading.phase;
    previousUnread = false;
}

bool KTStepClock::previousPhaseAbove (double phase) noexcept
{
    if (previousPhase > phase)
        return true;

    if (! previousUnread)
        return false;

    readPrevious();
    return previousPhase > phase;
}

bool KTStepClock::entersNextSegment (juce::int64 position, double pairLength, double swing,
                                     const Reading& now, int density) noexcept
{
    if (previousUnread)
    {
        // Running on at one clock, the sample before lies in this step, in the segment
        // of the last reading, at or after it. Unless either phase lies at a segment's
        // edge, the test fails while now stays in that segment; and where one sample
        // moves the phase by less than half a segment, it holds when now has entered the
        // next one (the two cannot be a whole segment apart). Positions beyond 2^40
        // pairs are left to the reading: the clock's rounding grows with them.
        if (skippedDensity == density && continuesAt (position, pairLength, swing))
        {
            const auto before = segmentOf (previousPhase, density);
            const auto after = segmentOf (now.phase, density);

            if (before.sure && after.sure)
            {
                if (after.index == before.index)
                    return false;

                if (after.index == before.index + 1 && now.counter < ((uint64_t) 1 << 41)
                     && segmentLength (density) * now.share * pairLength >= 2.0)
                    return true;
            }
        }

        readPrevious();
    }

    return crossesIntoNextSegment (previousPhase, now.phase, density);
}

/** fmod (previous, segment) > fmod (phase, segment), exactly as written, worked out
    without fmod where the answer is plain: within a step the phase only grows, so while
    both lie well inside one segment the test fails, and when the phase has just entered
    the next segment it holds unless the two lie a whole segment apart. Near an edge,
    and for a phase that went back (a host's jump), fmod itself decides. */
bool KTStepClock::crossesIntoNextSegment (double previous, double phase, int density) noexcept
{
    constexpr double margin = 1.0e-9;
    const auto before = segmentOf (previous, density);
    const auto after = segmentOf (phase, density);

    if (phase >= previous && before.sure && after.sure)
    {
        if (after.index == before.index)
            return false;

        if (after.index == before.index + 1 && (phase - previous) * density < 1.0 - margin)
            return true;
    }

    const double segment = segmentLength (density);
    return std::fmod (previous, segment) > std::fmod (phase, segment);
}

//==============================================================================
juce::int64 KTStepClock::nextChange (double pairLength, double swing, int density,
                                     juce::int64 from, juce::int64 end) const noexcept
{
    // The clock never runs backwards: its counter never falls, and within one step the
    // phase only grows. So a step start can only come where the counter changes, and a
    // density repeat only where the phase enters its next segment (the fmod comparison
    // cannot fire while both phases lie in one segment). Each lies just past a boundary
    // that the clock's formula puts at a real position: the step's end, a whole number
    // of pairs moved by the shuffle, and the segment's, a fixed share of the step on
    // from its start. The position found is the first that can have crossed either, so
    // nothing is missed.
    const bool secondOfPair = (previousCounter & 1) != 0;
    const double stepStart = (double) (previousCounter / 2) + (secondOfPair ? swing : 0.0);   // in pairs
    const double share = secondOfPair ? 1.0 - swing : swing;

    double boundary = (stepStart + share) * pairLength;

    if (density >= 2)
    {
        // Counting one segment too few only makes the next boundary an earlier one,
        // which costs a look at a sample where nothing happens; one too many would miss
        // a repeat.
        const double segmentsPassed = wholePart (juce::jmax (0.0, previousPhase * density - 1.0e-9));
        boundary = juce::jmin (boundary, (stepStart + share * (segmentsPassed + 1.0) * segmentLength (density)) * pairLength);
    }

    return firstPositionFrom (boundary, from, end);
}
