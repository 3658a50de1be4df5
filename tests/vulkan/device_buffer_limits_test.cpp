// The check every buffer request meets before it is made: which of the device's limits a size
// passes, and the message that names it.

#include "vulkan/device_buffer_limits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavro_engine;

namespace {

// Three limits of different sizes, so each case shows which one answers.
DeviceBufferLimits smallLimits()
{
    DeviceBufferLimits limits;
    limits.maxMemoryAllocationSize = 1000;
    limits.maxBufferSize = 800;
    limits.maxStorageBufferRange = 500;
    return limits;
}

} // namespace

TEST(DeviceBufferLimits, NamesTheFirstLimitASizePasses)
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

TEST(DeviceBufferLimits, RefusalSaysWhatHowLargeAndWhichLimit)
{
    EXPECT_EQ(bufferRefusal(smallLimits(), "edge buffer", 1440, BufferBinding::Vertex),
              "edge buffer of 1440 bytes passes the device's maxMemoryAllocationSize of 1000 bytes");
    EXPECT_EQ(bufferRefusal(smallLimits(), "edge buffer", 800, BufferBinding::Vertex), "");
    // Sizes beyond 32 bits are written whole.
    DeviceBufferLimits lavapipe;
    lavapipe.maxMemoryAllocationSize = uint64_t{1} << 31;
    EXPECT_EQ(bufferRefusal(lavapipe, "fill buffer", 5000000000ull, BufferBinding::Vertex),
              "fill buffer of 5000000000 bytes passes the device's maxMemoryAllocationSize of 2147483648 bytes");
}

TEST(DeviceBufferLimits, TightestLimitIsTheSmallestThatApplies)
{
    // A device that reports no maxBufferSize is held to its allocation size.
    DeviceBufferLimits unreported;
    unreported.maxMemoryAllocationSize = 4096;
    EXPECT_EQ(tightestBufferLimit(unreported, BufferBinding::Vertex).name, "maxMemoryAllocationSize");
    EXPECT_EQ(tightestBufferLimit(unreported, BufferBinding::Vertex).bytes, 4096u);

    EXPECT_EQ(tightestBufferLimit(smallLimits(), BufferBinding::Vertex).name, "maxBufferSize");
    EXPECT_EQ(tightestBufferLimit(smallLimits(), BufferBinding::Storage).name, "maxStorageBufferRange");
    EXPECT_EQ(tightestBufferLimit(smallLimits(), BufferBinding::Storage).bytes, 500u);
    EXPECT_EQ(describeBufferLimit(tightestBufferLimit(smallLimits(), BufferBinding::Vertex)),
              "maxBufferSize of 800 bytes");
}
