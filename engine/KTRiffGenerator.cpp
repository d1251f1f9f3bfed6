#include "KTRiffGenerator.h"
#include "KTDice.h"
#include "KTScale.h"

#include <algorithm>
#include <random>

KTRiffGenerator::KTRiffGenerator (KTDice& diceToUse, const KTScale& scaleToUse,
                                  std::array<KTStep, KTGlobal::maxSteps>& stepsToRoll) noexcept
    : dice (diceToUse),
      scale (scaleToUse),
      steps (stepsToRoll)
{
}

void KTRiffGenerator::roll (int n)
{
    const juce::ScopedLock diceLock (dice.lock);

    dice.reseed (dice.random);

    if (! dice.lockPitch)
        rollPitches (n);

    if (! dice.lockDuration)
        rollDurations (n);

    if (! dice.lockVolume)
        rollVolumes (n);

    if (! dice.lockDensity)
        rollDensities (n);
}

void KTRiffGenerator::rollPitches (int n)
{
    auto& random = dice.random;
    auto& work = dice.work;
    const int lo = dice.pitch.getStart();
    const int hi = dice.pitch.getEnd();

    // Fixed-size scratch: this runs on the audio thread too.
    std::array<bool, KTGlobal::maxSteps> needsPitch {};
    std::array<int, 128> roots {};
    int numRoots = 0;
    int keptActive = 0, keptActiveRoots = 0;

    for (int i = 0; i < n; ++i)
    {
        auto& s = work[(size_t) i];
        s = steps[(size_t) i];

        if (s.lockPitch)
        {
            if (s.initialized && s.active)
            {
                ++keptActive;

                if (scale.isRoot (s.pitch))
                    ++keptActiveRoots;
            }

            continue;
        }

        s.initialized = true;
        s.active = false;
        needsPitch[(size_t) i] = true;
    }

    for (int p = lo; p <= hi; ++p)
        if (scale.isRoot (p))
            roots[(size_t) numRoots++] = p;

    int toSwitchOn = (int) (int8_t) ((int) dice.activeNotes - keptActive);
    int rootCount = 0;

    if (dice.rootNotesOn)
    {
        rootCount = (int) dice.rootNotes - keptActiveRoots;
    }
    else
    {
        juce::Random rootRandom (0);
        dice.reseed (rootRandom);
        rootCount = KTDice::draw (rootRandom, toSwitchOn / 2);
    }

    for (int drawsLeft = 401; drawsLeft > 0 && toSwitchOn > 0; --drawsLeft)
    {
        const int i = KTDice::draw (random, n);
        auto& s = work[(size_t) i];

        if (s.lockPitch || s.active)
            continue;

        s.active = true;

        if (rootCount > 0 && numRoots > 0)
        {
            s.pitch = roots[(size_t) KTDice::draw (random, numRoots)];
            needsPitch[(size_t) i] = false;
            --rootCount;
        }

        --toSwitchOn;
    }

    // A drawn root is drawn again only when the range holds a scale pitch that is not
    // a root; otherwise (range 60..61 in C Major, a one-class scale) the root stays.
    const bool redrawRoots = scale.getNotes().size() > 1
                              && numRoots != hi - lo + 1
                              && hasNonRootScalePitch (lo, hi);

    for (int i = 0; i < n; ++i)
        if (needsPitch[(size_t) i])
            work[(size_t) i].pitch = drawScalePitch (lo, hi, redrawRoots);

    std::copy (work.begin(), work.begin() + n, steps.begin());
}

bool KTRiffGenerator::hasNonRootScalePitch (int lo, int hi) const noexcept
{
    for (int p = lo; p <= hi; ++p)
        if (scale.contains (p) && ! scale.isRoot (p))
            return true;

    return false;
}

int KTRiffGenerator::drawScalePitch (int lo, int hi, bool avoidRoots)
{
    auto& random = dice.random;

    // When no pitch of lo..hi is in the scale, the search gives back the draw itself:
    // the note keeps the unfitted pitch.
    auto drawFitted = [&] { return scale.nearestPitch (KTDice::drawIn (random, lo, hi), 1, lo, hi); };

    int p = drawFitted();

    if (! avoidRoots)
        return p;

    // Redraws succeed with a chance of at least one in 128; should they all fail, the
    // nearest non-root scale pitch is taken so that the roll always ends.
    for (int attempt = 0; attempt < 256 && scale.isRoot (p); ++attempt)
        p = drawFitted();

    if (! scale.isRoot (p))
        return p;

    for (int offset = 1; offset <= hi - lo; ++offset)
        for (int candidate : { p + offset, p - offset })
            if (candidate >= lo && candidate <= hi && scale.contains (candidate) && ! scale.isRoot (candidate))
                return candidate;

    return p;
}

void KTRiffGenerator::rollDurations (int n)
{
    for (int i = 0; i < n; ++i)
        if (! steps[(size_t) i].lockDuration)
            steps[(size_t) i].duration = (uint8_t) KTDice::drawIn (dice.random, dice.duration.getStart(), dice.duration.getEnd());
}

void KTRiffGenerator::rollVolumes (int n)
{
    for (int i = 0; i < n; ++i)
        if (! steps[(size_t) i].lockVolume)
            steps[(size_t) i].volume = (uint8_t) KTDice::drawIn (dice.random, dice.volume.getStart(), dice.volume.getEnd());
}

void KTRiffGenerator::rollDensities (int n)
{
    const int spread = dice.densitySteps;
    const int lowest = dice.density.getStart();
    const int highest = dice.density.getEnd();

    if (spread == 1)
        return;

    std::array<bool, KTGlobal::maxSteps> flagged {};

    if (spread >= 2)
    {
        for (int i = 0; i < std::min (spread, n); ++i)
            flagged[(size_t) i] = true;

        auto seed = (uint32_t) dice.random.nextInt() % 2147483647u;
        std::minstd_rand shuffler (seed == 0 ? 1u : seed);

        for (int k = 0; k < n - 1; ++k)
        {
            std::uniform_int_distribution<int> pick (0, n - 1 - k);
            std::swap (flagged[(size_t) k], flagged[(size_t) (k + pick (shuffler))]);
        }
    }

    for (int i = 0; i < n; ++i)
    {
        auto& s = steps[(size_t) i];

        if (s.lockDensity)
            continue;

        // A range with no room above its start gives its flagged steps start + 1, except
        // at the top (8..8), where they keep 8: a density above it would never be playable.
        const int value = flagged[(size_t) i] ? KTDice::drawIn (dice.random, lowest + 1, highest) : lowest;
        s.density = (uint8_t) std::min (value, KTDice::densityMax);
    }
}
