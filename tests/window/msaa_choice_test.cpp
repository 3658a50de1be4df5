// The sample-count choice against the counts a device offers, and the device-creation choices.

#include "window/device_selection.hpp"
#include "window/msaa_choice.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Feeds tables of made-up device properties to the selection functions and compares the results,
// so no Vulkan device is needed. The first test covers the sample count and its warning text, the
// others the choice of device and queue family and the push constant limit.
TEST(MsaaChoice, TakesTheHighestOfferedCountNotAboveTheRequest)
{
    struct Case {
        MsaaMode requested;
        // Each Vulkan sample-count bit has the value of its count, so 1 | 4 offers 1x and 4x.
        uint32_t offered; // framebufferColorSampleCounts
        int samples;
        const char* warning;
    };
    // An offered 2x is passed over: X8 against 1 | 2 gives 1 sample and a warning that says None.
    // A higher offer does not raise the request either, as X8 against 1 | 4 | 8 | 16 stays at 8.
    // The value 7 is no listed mode and behaves like None, without a warning.
    const Case cases[] = {
        {MsaaMode::X16, 1 | 4, 4, "Requested MSAA 16x is unavailable; using 4x"},
        {MsaaMode::X16, 1 | 2 | 4 | 8, 8, "Requested MSAA 16x is unavailable; using 8x"},
        {MsaaMode::X4, 1, 1, "Requested MSAA 4x is unavailable; using None"},
        {MsaaMode::X8, 1 | 2, 1, "Requested MSAA 8x is unavailable; using None"},
        {MsaaMode::X8, 1 | 4 | 8 | 16, 8, ""},
        {MsaaMode::X4, 1 | 4, 4, ""},
        // "none" asks nothing of the device: no counts offered still gives 1 without a warning.
        {MsaaMode::None, 0, 1, ""},
        {static_cast<MsaaMode>(7), 1 | 4, 1, ""},
    };
    for (const Case& c : cases) {
        const MsaaChoice choice = chooseMsaaSamples(c.requested, c.offered);
        EXPECT_EQ(choice.samples, c.samples) << static_cast<int>(c.requested) << " of " << c.offered;
        EXPECT_EQ(choice.warning, c.warning) << static_cast<int>(c.requested) << " of " << c.offered;
    }
}

TEST(DeviceSelection, PrefersTheFirstDiscreteGpuAndTheFirstGraphicsFamily)
{
    EXPECT_EQ(choosePhysicalDevice({}), std::nullopt);
    // With no discrete GPU the first device wins, even a CPU one listed before an integrated GPU.
    EXPECT_EQ(choosePhysicalDevice({VK_PHYSICAL_DEVICE_TYPE_CPU, VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU}), 0u);
    EXPECT_EQ(choosePhysicalDevice({VK_PHYSICAL_DEVICE_TYPE_CPU, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU,
                                    VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU}),
              1u);

    VkQueueFamilyProperties compute{};
    compute.queueFlags = VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
    VkQueueFamilyProperties graphics{};
    graphics.queueFlags = VK_QUEUE_GRAPHICS_BIT;
    // The result is an index into the list: the compute family at 0 is skipped and the first of
    // two graphics families is taken.
    EXPECT_EQ(chooseGraphicsQueueFamily({compute, graphics, graphics}), 1u);
    // All bits set is the answer when no family can draw; it is not a usable index.
    EXPECT_EQ(chooseGraphicsQueueFamily({compute}), 0xFFFFFFFFu);
}

TEST(DeviceSelection, RefusesOnlyADeviceBelowVulkansPushConstantMinimum)
{
    // 127 and 128 sit on either side of the limit; an empty string means the device is accepted.
    EXPECT_EQ(pushConstantLimitRefusal(127),
              "Vulkan device reports maxPushConstantsSize 127 bytes; KavroEngine needs at least 128 bytes");
    EXPECT_EQ(pushConstantLimitRefusal(0),
              "Vulkan device reports maxPushConstantsSize 0 bytes; KavroEngine needs at least 128 bytes");
    EXPECT_EQ(pushConstantLimitRefusal(128), "");
    EXPECT_EQ(pushConstantLimitRefusal(256), "");
}

} // namespace
} // namespace kavro_engine
