#pragma once

#include "KTGlobal.h"

class KTDice;
class KTScale;

/** The riff generator: rolls a riff's first steps at random inside its dice's ranges,
    its scale and the per-step locks, in place.

    Built for one roll by the riff, which holds its own lock meanwhile; the roll takes the
    dice lock itself. Runs on the audio thread too (MIDI commands roll riffs), so it
    allocates nothing: all its scratch space is fixed in size. */
class KTRiffGenerator
{
public:
    KTRiffGenerator (KTDice& diceToUse, const KTScale& scaleToUse,
                     std::array<KTStep, KTGlobal::maxSteps>& stepsToRoll) noexcept;

    /** Rolls steps 0 .. numSteps - 1, leaving alone whatever the dice's whole-riff locks
        and each step's own locks keep. */
    void roll (int numSteps);

private:
    KTDice& dice;
    const KTScale& scale;
    std::array<KTStep, KTGlobal::maxSteps>& steps;

    void rollPitches (int numSteps);
    void rollDurations (int numSteps);
    void rollVolumes (int numSteps);
    void rollDensities (int numSteps);
    bool hasNonRootScalePitch (int lo, int hi) const noexcept;
    int drawScalePitch (int lo, int hi, bool avoidRoots);

    JUCE_DECLARE_NON_COPYABLE (KTRiffGenerator)
};
