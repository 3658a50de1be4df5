// The tree generator's 48-bit linear congruential generator.

#include "procedural/arbaro_random.hpp"

namespace kavro_engine {
namespace {

// These two constants define the sequence; changing either gives every seed a different tree.
constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kIncrement = 11;
constexpr uint64_t kMask = (uint64_t(1) << 48) - 1;
constexpr double kUnitScale = 1.0 / static_cast<double>(uint64_t(1) << 53);

} // namespace

void ArbaroRandom::seed(uint64_t value)
{
    // Only the low 48 bits of the seed count: two values that differ above them start the same
    // sequence.
    state = (value ^ kMultiplier) & kMask;
}

uint32_t ArbaroRandom::nextBits(int bits)
{
    state = (state * kMultiplier + kIncrement) & kMask;
    return static_cast<uint32_t>(state >> (48 - bits));
}

double ArbaroRandom::nextUnit()
{
    const uint64_t high = nextBits(26);
    const uint64_t low = nextBits(27);
    // The joined integer is at most 2^53 - 1, which a double holds exactly, so the result stays
    // below 1.
    return static_cast<double>((high << 27) + low) * kUnitScale;
}

uint64_t ArbaroRandom::nextWide()
{
    // Two statements fix the order of the draws, which a single expression would leave to the
    // compiler.
    const uint64_t high = nextBits(32);
    const uint64_t low = nextBits(32);
    return (high << 32) | low;
}

float ArbaroRandom::spread(float range)
{
    const auto unit = static_cast<float>(nextUnit());
    return unit * (range * 2.0f) - range;
}

} // namespace kavro_engine
