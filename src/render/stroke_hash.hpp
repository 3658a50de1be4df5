#pragma once

// The integer hash behind every hand-drawn wobble and cluster effect: reproducible from a seed.

#include <cstdint>

namespace kavro_engine {

// lowbias32 finaliser mapped to [-1, 1].
inline float lowbias32Signed(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<float>(x) * 0x1p-32f * 2.0f - 1.0f;
}

} // namespace kavro_engine
