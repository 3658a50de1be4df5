#pragma once

// The one check of Vulkan and allocator results: anything but VK_SUCCESS (positive status codes
// included) throws, and the message keeps the result as a number and by name.

#include <volk.h>

#include <string>
#include <string_view>

namespace kavro_engine {

// "VK_ERROR_DEVICE_LOST" for VK_ERROR_DEVICE_LOST; "VK_RESULT_UNKNOWN" for a value it does not know.
std::string_view vkResultName(VkResult result);

// "<label> failed with VkResult <signed value> (<result name>)".
std::string vkResultMessage(std::string_view label, VkResult result);

// Throws std::runtime_error with vkResultMessage unless result is VK_SUCCESS.
void checkVkResult(VkResult result, std::string_view label);

} // namespace kavro_engine
