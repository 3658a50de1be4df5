/*
 * These tests pin the random generator bit for bit, since a tree is reproducible from its seed
 * only while the draws stay the same.
 */
#include "procedural/arbaro_random.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// A change to the seeding or to how bits are joined shows up here as a different constant.
TEST(ArbaroRandom, UnitDrawsMatchKnownAnswers)
{
    ArbaroRandom random;
    random.seed(42);
    EXPECT_DOUBLE_EQ(random.nextUnit(), 0.7275636800328681);
    EXPECT_DOUBLE_EQ(random.nextUnit(), 0.6832234717598454);
    EXPECT_DOUBLE_EQ(random.nextUnit(), 0.30871945533265976);

    random.seed(0);
    EXPECT_DOUBLE_EQ(random.nextUnit(), 0.730967787376657);
}

TEST(ArbaroRandom, WideDrawJoinsTwoUnsignedHalvesWithoutSignExtension)
{
    ArbaroRandom halves;
    halves.seed(7);
    // The high half is drawn first. Were either half sign-extended, its upper ones would spoil the
    // joined value.
    const uint64_t high = halves.nextBits(32);
    const uint64_t low = halves.nextBits(32);

    ArbaroRandom wide;
    wide.seed(7);
    EXPECT_EQ(wide.nextWide(), (high << 32) | low);
    EXPECT_EQ(wide.state, halves.state);
}

TEST(ArbaroRandom, SpreadStaysWithinItsRangeAndSeedingKeeps48Bits)
{
    ArbaroRandom random;
    random.seed(0xFFFFFFFFFFFFFFFFULL);
    // All 64 seed bits are set, so the state fits only if the upper 16 are dropped.
    EXPECT_LT(random.state, uint64_t(1) << 48);
    for (int i = 0; i < 1000; ++i) {
        const float value = random.spread(3.0f);
        EXPECT_GE(value, -3.0f);
        EXPECT_LE(value, 3.0f);
    }
    EXPECT_EQ(random.spread(0.0f), 0.0f);
}

} // namespace
} // namespace kavro_engine
