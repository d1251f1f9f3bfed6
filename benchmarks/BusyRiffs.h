#pragma once

#include "KTManager.h"

/** The busiest playback the riffs can produce: all four riffs at "1/64" with density 8
    on every step, each step a different pitch. */
inline void makeRiffsBusy (KTManager& manager)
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
            step.density = 8;
            step.duration = 100;
            riff.setStep ((uint8_t) i, step);
        }
    }
}
