/*
 * Each loss or failed opening sets the due time that isDue() checks.
 */
#include "KTSoundCardRetries.h"

#include <algorithm>

void KTSoundCardRetries::cardWent (double nowMs, double ranForMs) noexcept
{
    if (ranForMs >= steadyRunMs)
    {
        delayMs = 0.0;
        pending = true;
        dueMs = nowMs;
        return;
    }

    waitLonger (nowMs);
}

void KTSoundCardRetries::openFailed (double nowMs) noexcept
{
    waitLonger (nowMs);
}

void KTSoundCardRetries::waitLonger (double nowMs) noexcept
{
    // From zero the waits run 2000, 4000, 8000, 16000, then stay at 32000; opened() keeps delayMs,
    // so a short run doubles it further.
    delayMs = delayMs <= 0.0 ? firstDelayMs : std::min (2.0 * delayMs, longestDelayMs);
    pending = true;
    dueMs = nowMs + delayMs;
}
