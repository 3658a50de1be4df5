// The window's and the renderer's result checks.

#include "vulkan/vulkan_result.hpp"

#include "vulkan/vulkan_constants.hpp"

#include <cstdint>
#include <stdexcept>

namespace kavro_engine {

// Both checks return quietly on success and otherwise throw a text that starts with the caller's
// label; the window's goes through vkResultMessage to add the number.
std::string vkResultMessage(std::string_view label, VkResult result)
{
    // VK_ERROR_DEVICE_LOST under the label "submit" reads "submit failed with VkResult -4".
    return std::string(label) + std::string(kVkResultFailure) + std::to_string(static_cast<int32_t>(result));
}

void checkVkResult(VkResult result, std::string_view label)
{
    if (result == VK_SUCCESS) return;
    throw std::runtime_error(vkResultMessage(label, result));
}

void checkRendererResult(VkResult result, std::string_view what)
{
    if (result == VK_SUCCESS) return;
    throw std::runtime_error(std::string(what) + std::string(kRendererCallFailure));
}

} // namespace kavro_engine
