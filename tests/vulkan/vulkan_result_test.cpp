// The result check: what passes, and the message of what fails.

#include "vulkan/vulkan_result.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

std::string failureOf(VkResult result, const char* label)
{
    try {
        checkVkResult(result, label);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "passed";
}

TEST(VulkanResult, OnlySuccessPassesAndTheMessageKeepsTheResult)
{
    struct Case {
        VkResult result;
        const char* label;
        const char* message;
    };
    const Case cases[] = {
        {VK_SUCCESS, "vkQueueSubmit", "passed"},
        {VK_ERROR_DEVICE_LOST, "vkQueueSubmit", "vkQueueSubmit failed with VkResult -4 (VK_ERROR_DEVICE_LOST)"},
        // Positive status codes are no success either.
        {VK_INCOMPLETE, "vkEnumerateDeviceExtensionProperties",
         "vkEnumerateDeviceExtensionProperties failed with VkResult 5 (VK_INCOMPLETE)"},
        {VK_SUBOPTIMAL_KHR, "vkQueuePresentKHR",
         "vkQueuePresentKHR failed with VkResult 1000001003 (VK_SUBOPTIMAL_KHR)"},
        {VK_ERROR_OUT_OF_DEVICE_MEMORY, "vmaCreateImage thumbnail",
         "vmaCreateImage thumbnail failed with VkResult -2 (VK_ERROR_OUT_OF_DEVICE_MEMORY)"},
        {static_cast<VkResult>(-123456), "vkCreateFence",
         "vkCreateFence failed with VkResult -123456 (VK_RESULT_UNKNOWN)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(c.result, c.label), c.message) << c.label;
}

} // namespace
} // namespace kavro_engine
