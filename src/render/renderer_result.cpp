// Vulkan result checking of the renderer.

#include "render/renderer_result.hpp"

#include "render/render_constants.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

constexpr std::string_view kVulkanCallFailedSuffix = " failed";

} // namespace

void checkRendererResult(VkResult result, const char* what)
{
    if (result == VK_SUCCESS) return;
    throw std::runtime_error(std::string(what) + std::string(kVulkanCallFailedSuffix));
}

} // namespace kavro_engine
