// Conversion of read-back offscreen pixels to straight-alpha RGBA8.

#include "render/offscreen_readback.hpp"

#include <algorithm>

namespace kavro_engine {

// Converts tightly packed pixels one at a time. The format settles two things: the byte stride,
// which also tells whether there is an alpha byte to divide by, and whether red and blue trade
// places.
uint32_t colorBytesPerPixel(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R8G8B8_UNORM:
    case VK_FORMAT_R8G8B8_SRGB:
    case VK_FORMAT_B8G8R8_UNORM:
    case VK_FORMAT_B8G8R8_SRGB: return 3;
    default: return 4;
    }
}

std::vector<uint8_t> readbackToStraightRgba(const uint8_t* bytes, uint32_t width, uint32_t height, VkFormat format)
{
    const bool bgr = format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB ||
                     format == VK_FORMAT_B8G8R8_UNORM || format == VK_FORMAT_B8G8R8_SRGB;
    const uint32_t stride = colorBytesPerPixel(format);
    // Widened before multiplying, so the product is not limited to 32 bits.
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* in = bytes + i * stride;
        uint8_t* out = rgba.data() + i * 4;
        uint32_t color[3] = {bgr ? in[2] : in[0], in[1], bgr ? in[0] : in[2]};
        const uint32_t alpha = stride == 4 ? in[3] : 255u;
        if (alpha == 0) continue; // stays (0, 0, 0, 0)
        // At alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128, while a stored 200 would
        // become 398 and is capped at 255.
        for (int c = 0; c < 3; ++c) {
            // Undo the premultiplication of the blend; three-byte targets carry no alpha.
            if (stride == 4) color[c] = std::min((color[c] * 255u + alpha / 2u) / alpha, 255u);
            out[c] = static_cast<uint8_t>(color[c]);
        }
        out[3] = static_cast<uint8_t>(alpha);
    }
    return rgba;
}

} // namespace kavro_engine
