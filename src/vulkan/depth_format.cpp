// The depth-format choice.

#include "vulkan/depth_format.hpp"

namespace kavro_engine {

// Chooses a depth format by putting the candidates, in their order of preference, to a feature
// callback and stopping at the first that fits; findDepthFormat runs the same choice with a
// callback that queries a physical device.
VkFormat chooseDepthFormat(const std::function<VkFormatFeatureFlags(VkFormat)>& optimalTilingFeatures)
{
    for (VkFormat candidate : kDepthFormatCandidates) {
        if ((optimalTilingFeatures(candidate) & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0) return candidate;
    }
    return VK_FORMAT_UNDEFINED;
}

VkFormat findDepthFormat(VkPhysicalDevice physicalDevice)
{
    return chooseDepthFormat([physicalDevice](VkFormat format) {
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &properties);
        return properties.optimalTilingFeatures;
    });
}

} // namespace kavro_engine
