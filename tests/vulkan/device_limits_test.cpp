// The checks every buffer and texture request meets before it is made: which of the device's limits
// a size passes, and the message that names it.

#include "vulkan/device_limits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavro_engine;

namespace {

// Three limits of different sizes, so each case shows which one answers.
DeviceLimits smallLimits()
{
    DeviceLimits limits;
    limits.maxMemoryAllocationSize = 1000;
    limits.maxBufferSize = 800;
    limits.maxStorageBufferRange = 500;
    return limits;
}

} // namespace

TEST(DeviceLimits, NamesTheFirstLimitASizePasses)
{
    struct Case {
        uint64_t bytes;
        BufferBinding binding;
        const char* limit; // null: fits
        uint64_t limitBytes;
    };
    const Case cases[] = {
        {0, BufferBinding::Vertex, nullptr, 0},
        {800, BufferBinding::Vertex, nullptr, 0},
        {801, BufferBinding::Vertex, "maxBufferSize", 800},
        {801, BufferBinding::Uniform, "maxBufferSize", 800},
        {1001, BufferBinding::Transfer, "maxMemoryAllocationSize", 1000},
        // The storage range binds storage buffers only.
        {600, BufferBinding::Vertex, nullptr, 0},
        {500, BufferBinding::Storage, nullptr, 0},
        {501, BufferBinding::Storage, "maxStorageBufferRange", 500},
        {900, BufferBinding::Storage, "maxBufferSize", 800},
    };
    for (const Case& c : cases) {
        const std::optional<BufferLimit> passed = bufferLimitPassed(smallLimits(), c.bytes, c.binding);
        if (c.limit == nullptr) {
            EXPECT_FALSE(passed.has_value()) << c.bytes;
            continue;
        }
        ASSERT_TRUE(passed.has_value()) << c.bytes;
        EXPECT_EQ(passed->name, c.limit) << c.bytes;
        EXPECT_EQ(passed->bytes, c.limitBytes) << c.bytes;
    }
}

TEST(DeviceLimits, RefusalSaysWhatHowLargeAndWhichLimit)
{
    EXPECT_EQ(bufferRefusal(smallLimits(), "edge buffer", 1440, BufferBinding::Vertex),
              "edge buffer of 1440 bytes passes the device's maxMemoryAllocationSize of 1000 bytes");
    EXPECT_EQ(bufferRefusal(smallLimits(), "edge buffer", 800, BufferBinding::Vertex), "");
    // Sizes beyond 32 bits are written whole.
    DeviceLimits lavapipe;
    lavapipe.maxMemoryAllocationSize = uint64_t{1} << 31;
    EXPECT_EQ(bufferRefusal(lavapipe, "fill buffer", 5000000000ull, BufferBinding::Vertex),
              "fill buffer of 5000000000 bytes passes the device's maxMemoryAllocationSize of 2147483648 bytes");
}

TEST(DeviceLimits, TightestLimitIsTheSmallestThatApplies)
{
    // A device that reports no maxBufferSize is held to its allocation size.
    DeviceLimits unreported;
    unreported.maxMemoryAllocationSize = 4096;
    EXPECT_EQ(tightestBufferLimit(unreported, BufferBinding::Vertex).name, "maxMemoryAllocationSize");
    EXPECT_EQ(tightestBufferLimit(unreported, BufferBinding::Vertex).bytes, 4096u);

    EXPECT_EQ(tightestBufferLimit(smallLimits(), BufferBinding::Vertex).name, "maxBufferSize");
    EXPECT_EQ(tightestBufferLimit(smallLimits(), BufferBinding::Storage).name, "maxStorageBufferRange");
    EXPECT_EQ(tightestBufferLimit(smallLimits(), BufferBinding::Storage).bytes, 500u);
    EXPECT_EQ(describeBufferLimit(tightestBufferLimit(smallLimits(), BufferBinding::Vertex)),
              "maxBufferSize of 800 bytes");
}

TEST(DeviceLimits, PictureRefusalNamesTheLongSideOrTheStagingBuffer)
{
    DeviceLimits limits; // lavapipe's picture side, and a small allocation size
    limits.maxImageDimension2D = 16384;
    limits.maxMemoryAllocationSize = uint64_t{1} << 30;
    limits.maxBufferSize = uint64_t{1} << 29;
    struct Case {
        uint64_t width;
        uint64_t height;
        const char* refusal;
    };
    const Case cases[] = {
        {40000, 4, "picture of 40000 x 4 pixels passes the device's maxImageDimension2D of 16384 pixels"},
        {4, 16385, "picture of 4 x 16385 pixels passes the device's maxImageDimension2D of 16384 pixels"},
        {16384, 8192, ""}, // 512 MiB of staging: exactly the buffer limit
        {16384, 8193, "staging buffer of 536936448 bytes passes the device's maxBufferSize of 536870912 bytes"},
        {1, 1, ""},
        // Sides far past any limit are named as they are, not wrapped.
        {4294967295ull, 4294967295ull,
         "picture of 4294967295 x 4294967295 pixels passes the device's maxImageDimension2D of 16384 pixels"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageRefusal(limits, c.width, c.height), c.refusal) << c.width << " x " << c.height;

    // A device that reports no picture limit: only the staging buffer can refuse, and its byte count
    // saturates instead of wrapping.
    DeviceLimits unreported;
    unreported.maxMemoryAllocationSize = uint64_t{1} << 31;
    EXPECT_EQ(imageRefusal(unreported, 4294967295ull, 4294967295ull),
              "staging buffer of 18446744073709551615 bytes passes the device's maxMemoryAllocationSize of "
              "2147483648 bytes");
    EXPECT_EQ(imageRefusal(DeviceLimits{}, 40000, 4), "");
}
