#pragma once

// The two checks of Vulkan and allocator results: anything but VK_SUCCESS (positive status codes
// included) throws std::runtime_error. The window's message keeps the result as a number; the
// renderer's names only the call that failed.

#include <volk.h>

#include <string>
#include <string_view>

namespace kavro_engine {

// How a helper shared by the window and the renderer reports a failed call: checkVkResult or
// checkRendererResult.
using VkResultCheck = void (*)(VkResult result, std::string_view label);

// "<label> failed with VkResult <signed value>".
std::string vkResultMessage(std::string_view label, VkResult result);

// The window's check: throws vkResultMessage unless result is VK_SUCCESS.
void checkVkResult(VkResult result, std::string_view label);

// The renderer's check: throws "<what> failed" unless result is VK_SUCCESS.
void checkRendererResult(VkResult result, std::string_view what);

} // namespace kavro_engine
