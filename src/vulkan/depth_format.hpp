#pragma once

// The depth format of every depth attachment of the program: the window's targets, the scene
// layer, the thumbnail, screenshot and preview-pick targets.

#include <volk.h>

#include <functional>

namespace kavro_engine {

// The candidates in order of preference.
inline constexpr VkFormat kDepthFormatCandidates[] = {VK_FORMAT_D32_SFLOAT, VK_FORMAT_D24_UNORM_S8_UINT,
                                                      VK_FORMAT_D16_UNORM};

// The first candidate whose optimal-tiling features include a depth attachment, or
// VK_FORMAT_UNDEFINED when none has. optimalTilingFeatures answers for one format.
VkFormat chooseDepthFormat(const std::function<VkFormatFeatureFlags(VkFormat)>& optimalTilingFeatures);

// chooseDepthFormat over the device's format properties; VK_FORMAT_UNDEFINED when none fits (each
// caller names its own failure).
VkFormat findDepthFormat(VkPhysicalDevice physicalDevice);

} // namespace kavro_engine
