#pragma once

// Pixels read back from an offscreen target (thumbnails, screenshots) turned into the straight-
// alpha RGBA8 rows a PNG holds.

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <vector>

namespace kavro_engine {

// 3 for the three-channel formats R8G8B8 and B8G8R8 (UNORM or SRGB), else 4.
uint32_t colorBytesPerPixel(VkFormat format);

// Red and blue swap places for the B8G8R8 formats. With four bytes the blend's premultiplied
// colour is divided by alpha again (rounded, at most 255) and alpha 0 gives (0, 0, 0, 0); with
// three bytes alpha is 255.
std::vector<uint8_t> readbackToStraightRgba(const uint8_t* bytes, uint32_t width, uint32_t height, VkFormat format);

} // namespace kavro_engine
