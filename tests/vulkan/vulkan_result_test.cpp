// The window's and the renderer's result checks: what passes, and the message of what fails.

#include "vulkan/vulkan_result.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

// Turns the outcome of a check into text, the exception's message or "passed", so that one table
// can compare successes and failures alike.
std::string failureOf(VkResultCheck check, VkResult result, const char* label)
{
    try {
        // Only std::runtime_error is caught; an exception of another type would leave the helper
        // and fail the test.
        check(result, label);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "passed";
}

TEST(VulkanResult, OnlySuccessPassesAndEachCheckHasItsMessage)
{
    struct Case {
        VkResultCheck check;
        VkResult result;
        const char* label;
        const char* message;
    };
    // checkVkResult adds the numeric result to the label, while checkRendererResult gives the
    // label alone. The value -123456 stands for a code without a named enumerator, which still has
    // to appear as its number.
    const Case cases[] = {
        {checkVkResult, VK_SUCCESS, "vkQueueSubmit", "passed"},
        {checkVkResult, VK_ERROR_DEVICE_LOST, "vkQueueSubmit", "vkQueueSubmit failed with VkResult -4"},
        // Positive status codes are no success either.
        {checkVkResult, VK_INCOMPLETE, "vkEnumerateDeviceExtensionProperties",
         "vkEnumerateDeviceExtensionProperties failed with VkResult 5"},
        {checkVkResult, VK_SUBOPTIMAL_KHR, "vkQueuePresentKHR", "vkQueuePresentKHR failed with VkResult 1000001003"},
        {checkVkResult, static_cast<VkResult>(-123456), "vkCreateFence", "vkCreateFence failed with VkResult -123456"},
        {checkRendererResult, VK_SUCCESS, "vmaCreateBuffer", "passed"},
        {checkRendererResult, VK_ERROR_OUT_OF_DEVICE_MEMORY, "vmaCreateImage thumbnail",
         "vmaCreateImage thumbnail failed"},
        {checkRendererResult, VK_INCOMPLETE, "vmaFlushAllocation", "vmaFlushAllocation failed"},
    };
    // The label is printed on a mismatch to show which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(c.check, c.result, c.label), c.message) << c.label;
}

} // namespace
} // namespace kavro_engine
