#pragma once

// Fixed texts and numbers of the Vulkan foundation the window and the renderer stand on.

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// 1.1: the version the instance asks for and the one memory allocator of the device is told; the
// two must agree.
inline constexpr uint32_t kVulkanApiVersion = (1u << 22) | (1u << 12);

// A failed call of the window reads "<label> failed with VkResult <signed value>", one of the
// renderer "<label> failed".
inline constexpr std::string_view kVkResultFailure = " failed with VkResult ";
inline constexpr std::string_view kRendererCallFailure = " failed";

inline constexpr std::string_view kUnsupportedSampleCount = "Unsupported Vulkan sample count: ";

inline constexpr std::string_view kLabelCreateAllocator = "vmaCreateAllocator";

// A buffer refused before it is made: "<what> of <n> bytes passes the device's <limit> of <m> bytes".
inline constexpr std::string_view kBufferPassesLimit = " bytes passes the device's ";
inline constexpr std::string_view kLimitMaxMemoryAllocationSize = "maxMemoryAllocationSize";
inline constexpr std::string_view kLimitMaxBufferSize = "maxBufferSize";
inline constexpr std::string_view kLimitMaxStorageBufferRange = "maxStorageBufferRange";
inline constexpr std::string_view kLimitMaxImageDimension2D = "maxImageDimension2D";

} // namespace kavro_engine
