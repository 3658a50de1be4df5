#pragma once

// Fixed texts and numbers of the presentation window and the GUI context. Each section belongs to
// one concept.

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Vulkan instance and device ---

inline constexpr uint32_t kNoQueueFamily = 0xFFFFFFFFu;

// The most push-constant bytes any pipeline of the program uses: the minimum every Vulkan device
// guarantees. A device reporting less is not conformant and is refused with this message.
inline constexpr uint32_t kRequiredPushConstantBytes = 128;

// --- Swapchain, targets and frames ---

inline constexpr uint32_t kSwapchainMinImageCount = 2;
inline constexpr float kDefaultClearColor[4] = {0.055f, 0.047f, 0.055f, 1.0f};

// --- Resources, theme and fonts ---

inline constexpr std::string_view kShadersFolderName = "shaders";
inline constexpr std::string_view kThemeNotFound = "theme file not found: ";

} // namespace kavro_engine
