#include "KTStepClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The step clock takes short cuts (no library floor, doubling for a half, no fmod where
// the answer is plain). Whatever it answers must be what the clock's formula and the
// density repeat's fmod comparison give, to the last bit, for the positions and phases
// playback meets and for the awkward ones next to every boundary.

namespace
{
    KTStepClock::Reading formula (juce::int64 p, double L, double w)
    {
        const double x = (double) p / L;
        const double pairs = std::floor (x);
        const double f = x - pairs;
        const auto counter = 2 * (uint64_t) pairs;

        if (f > w)
            return { counter + 1, (f - w) / (1.0 - w), 1.0 - w };

        return { counter, f / w, w };
    }

    bool repeatsByFmod (double previous, double phase, int density)
    {
        const double segment = 1.0 / (double) density;
        return std::fmod (previous, segment) > std::fmod (phase, segment);
    }
}

TEST (StepClock, ReadingsAreTheClocksFormula)
{
    std::mt19937_64 random (20261216);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int i = 0; i < 200000; ++i)
    {
        // Pair lengths from "1/64" of a 64-sample whole note up to "1/1" of 2^40 samples;
        // positions near the start, and far along; no shuffle, any, and the most.
        const double L = std::exp2 (1.0 + 40.0 * unit (random));
        const double w = i % 3 == 0 ? 0.5 : (i % 3 == 1 ? 0.5 + 0.25 * unit (random) : 0.75);
        const auto p = (juce::int64) (i % 2 == 0 ? unit (random) * 64.0 * L : std::exp2 (62.0 * unit (random)));

        // The boundary itself and the positions around it, where rounding decides.
        for (const auto q : { p, (juce::int64) std::ceil (std::floor ((double) p / L) * L), (juce::int64) ((std::floor ((double) p / L) + w) * L) })
        {
            for (juce::int64 d = -1; d <= 1; ++d)
            {
                const auto position = juce::jmax ((juce::int64) 0, q + d);
                const auto fast = KTStepClock::readingAt (position, L, w);
                const auto slow = formula (position, L, w);

                ASSERT_EQ (fast.counter, slow.counter) << position << " " << L << " " << w;
                ASSERT_EQ (fast.phase, slow.phase) << position << " " << L << " " << w;
                ASSERT_EQ (fast.share, slow.share);
            }
        }
    }
}

TEST (StepClock, DensityRepeatIsTheFmodComparison)
{
    std::mt19937_64 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    // Phases on a segment's edge and a few units in the last place either side, phases
    // anywhere, one sample apart at any step length, and phases that went back.
    const auto near = [&] (double value, int ulps)
    {
        for (; ulps > 0; --ulps)
            value = std::nextafter (value, 2.0);

        for (; ulps < 0; ++ulps)
            value = std::nextafter (value, -1.0);

        return juce::jlimit (0.0, std::nextafter (1.0, 0.0), value);
    };

    for (int i = 0; i < 400000; ++i)
    {
        const int density = 2 + (int) (unit (random) * 7.0);
        const double segment = KTStepClock::segmentLength (density);
        const double edge = segment * (double) (int) (unit (random) * density);
        const int kind = i % 4;

        double previous = unit (random);
        double phase = unit (random);

        if (kind == 0)
        {
            previous = near (edge, (int) (unit (random) * 9.0) - 4);
            phase = near (edge, (int) (unit (random) * 9.0) - 4);
        }
        else if (kind == 1)
        {
            phase = juce::jmin (std::nextafter (1.0, 0.0), previous + std::exp2 (-12.0 * unit (random)) * segment * 2.0);
        }
        else if (kind == 2)
        {
            previous = near (edge, -(int) (unit (random) * 3.0) - 1);
            phase = near (edge + segment * unit (random) * 1.5, 0);
        }

        KTStepClock clock;
        clock.remember (1000, 4410.0, 0.5, { 2, previous, 0.5 });

        ASSERT_EQ (clock.entersNextSegment (1001, 4410.0, 0.5, { 2, phase, 0.5 }, density),
                   repeatsByFmod (previous, phase, density))
            << previous << " " << phase << " " << density;
    }
}

TEST (StepClock, SegmentLengthIsTheDivision)
{
    for (int density = 1; density <= 9; ++density)
        EXPECT_EQ (KTStepClock::segmentLength (density), 1.0 / (double) density);
}
