#pragma once

// Timeline time: signed 64-bit ticks, 6000 per second.

#include "document/document_constants.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kavro_engine {

// Seconds become ticks as seconds * 6000 + 0.5 in double precision, truncated toward zero (for
// non-negative seconds: the nearest tick, halves upward). Values beyond the tick range saturate and
// a NaN gives 0, so no conversion is ever out of range.
inline int64_t secondsToTicks(double seconds)
{
    const double ticks = seconds * kTicksPerSecond + 0.5;
    if (std::isnan(ticks)) return 0;
    if (ticks >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (ticks <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::lowest();
    return static_cast<int64_t>(ticks);
}

inline double ticksToSeconds(int64_t ticks)
{
    return static_cast<double>(ticks) / kTicksPerSecond;
}

} // namespace kavro_engine
