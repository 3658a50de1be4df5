// The platform the renderer stands on: the window fixture's instance and device on the software
// driver, and the device's one VMA allocator, which the window makes, with one buffer.

#include "support/gui/gpu_window_fixture.hpp"
#include "vulkan/vulkan_constants.hpp"
#include "window/window_constants.hpp"

#include <vk_mem_alloc.h>

#include <gtest/gtest.h>

namespace kavro_engine::test {
namespace {

using VulkanSmoke = GpuWindowFixture;

TEST_F(VulkanSmoke, SoftwareDeviceAndAllocatorOnTheWindowsInstance)
{
    VulkanWindow& window = gpu->window;
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(window.physicalDevice, &properties);
    EXPECT_EQ(properties.deviceType, VK_PHYSICAL_DEVICE_TYPE_CPU) << properties.deviceName;
    EXPECT_GE(properties.apiVersion, kVulkanApiVersion);
    // Every push of the program fits the minimum limit, so a conformant device starts without a word.
    EXPECT_GE(properties.limits.maxPushConstantsSize, kRequiredPushConstantBytes);
    EXPECT_TRUE(gpu->logLines.empty());

    VmaAllocator allocator = window.allocator;
    ASSERT_NE(allocator, nullptr);

    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = 4096;
    bufferInfo.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.usage = VMA_MEMORY_USAGE_AUTO;
    allocationInfo.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation allocation = VK_NULL_HANDLE;
    EXPECT_EQ(vmaCreateBuffer(allocator, &bufferInfo, &allocationInfo, &buffer, &allocation, nullptr), VK_SUCCESS);
    vmaDestroyBuffer(allocator, buffer, allocation);
}

} // namespace
} // namespace kavro_engine::test
