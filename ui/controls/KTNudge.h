#pragma once

#include <optional>

/** One press of a +/- button or stepper: the value moved by delta and kept within the
    inclusive bounds lo..hi, or nothing when the value already sits at the bound it
    moves towards. A value that an owner left outside the bounds is brought back inside
    by the first press that moves towards them. */
namespace KTNudge
{
    inline std::optional<int> nudged (int value, int delta, int lo, int hi) noexcept
    {
        if (lo > hi || delta == 0)
            return std::nullopt;

        if ((delta > 0 && value >= hi) || (delta < 0 && value <= lo))
            return std::nullopt;

        const auto next = value + delta;
        return next < lo ? lo : (next > hi ? hi : next);
    }
}
