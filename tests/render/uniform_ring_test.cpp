// Where the per-frame uniform blocks go: offsets on the device's alignment, and how a slot buffer
// grows so that a whole block fits behind the next offset.

#include "render/uniform_ring.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(UniformRing, OffsetsFollowTheDeviceAlignment)
{
    struct Case {
        uint64_t used;
        uint64_t alignment;
        uint64_t offset;
    };
    const Case cases[] = {{0, 256, 0},  {1, 256, 256}, {255, 256, 256}, {256, 256, 256}, {257, 256, 512},
                          {48, 16, 48}, {49, 16, 64},  {49, 1, 49},     {49, 0, 49}};
    for (const Case& c : cases)
        EXPECT_EQ(alignUniformOffset(c.used, c.alignment), c.offset) << c.used << " on " << c.alignment;
}

TEST(UniformRing, SlotBufferGrowsByDoublingUntilAWholeBlockFits)
{
    struct Case {
        uint64_t capacity;
        uint64_t offset;
        uint64_t grown;
    };
    // Blocks of 160 bytes, a first buffer of 16 KiB.
    const Case cases[] = {{0, 0, 16384},         {16384, 16256, 32768}, {16384, 16384, 32768}, {16384, 32608, 32768},
                          {16384, 32609, 65536}, {4096, 0, 16384},      {65536, 65500, 131072}};
    for (const Case& c : cases)
        EXPECT_EQ(grownUniformCapacity(c.capacity, c.offset, 160, 16384), c.grown) << c.capacity << " at " << c.offset;
}

} // namespace
} // namespace kavro_engine
