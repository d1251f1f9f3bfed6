#pragma once

#include "KTManager.h"

/** Busy playback: all four riffs at "1/64" with the given density on every step, each
    step a different pitch. Density 8 is the busiest the riffs can produce. */
inline void makeRiffsBusy (KTManager& manager, int density = 8)
{
    for (int r = 0; r < KTGlobal::numRiffs; ++r)
    {
        auto& riff = manager.getRiff (r);
        riff.setQuantization (noteLength1_64, false);

        for (int i = 0; i < riff.getStepsCount(); ++i)
        {
            KTStep step;
            step.initialized = true;
            step.pitch = 48 + (i * 7 + r * 5) % 36;
            step.density = (uint8_t) density;
            step.duration = 100;
            riff.setStep ((uint8_t) i, step);
        }
    }
}

/** The same on the longest riffs: 64 steps, all of them in the loop. */
inline void makeLongRiffsBusy (KTManager& manager)
{
    for (int r = 0; r < KTGlobal::numRiffs; ++r)
    {
        manager.getRiff (r).setStepsCount (KTGlobal::maxSteps);
        manager.getRiff (r).setRange ({ 0, KTGlobal::maxSteps - 1 });
    }

    makeRiffsBusy (manager);
}
