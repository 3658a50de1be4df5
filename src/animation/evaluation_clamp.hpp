#pragma once

// The clamps of evaluation: a value below the lower bound becomes the lower bound, one above the
// upper bound the upper bound.

namespace kavro_engine {

inline float clampRange(float value, float low, float high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

inline float atLeast(float value, float low)
{
    return value < low ? low : value;
}

} // namespace kavro_engine
