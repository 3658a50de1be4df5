#pragma once

// The tree generator's own random generator: the 48-bit linear congruential recurrence of the
// drand48 family, so that a tree grown from a seed is the same on every platform and build.

#include <cstdint>

namespace kavro_engine {

struct ArbaroRandom {
    uint64_t state = 0; // holds 48 bits

    void seed(uint64_t value);
    // Steps once and returns the top `bits` bits (1..32) of the 48-bit state.
    uint32_t nextBits(int bits);
    // Uniform double in [0, 1) from 53 random bits (two steps).
    double nextUnit();
    // Two 32-bit draws joined as the upper and lower halves of a 64-bit value.
    uint64_t nextWide();
    // Uniform f32 in [-range, range), computed in f32 from one nextUnit.
    float spread(float range);
};

} // namespace kavro_engine
