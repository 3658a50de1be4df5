// Colour image with alpha from a mask image.

#include "render/alpha_mask.hpp"

#include <algorithm>

namespace kavro_engine {

// Copies the colour image's RGB and scales its alpha by the mask's red channel, giving an image of
// the colour image's size. A null pointer or a side of zero or less in either image gives an empty
// result.
std::vector<uint8_t> combineColorWithAlphaMask(const RgbaView& color, const RgbaView& mask)
{
    if (!color.pixels || !mask.pixels || color.width <= 0 || color.height <= 0 || mask.width <= 0 || mask.height <= 0)
        return {};
    const auto width = static_cast<size_t>(color.width);
    const auto height = static_cast<size_t>(color.height);
    const auto maskWidth = static_cast<size_t>(mask.width);
    const auto maskHeight = static_cast<size_t>(mask.height);
    std::vector<uint8_t> out(width * height * 4u, 0);
    for (size_t y = 0; y < height; ++y) {
        // Scales before dividing, so the integer division picks the nearest row at or above: a
        // 2-row mask over 4 image rows gives 0, 0, 1, 1.
        const size_t maskRow = std::min(maskHeight * y / height, maskHeight - 1);
        for (size_t x = 0; x < width; ++x) {
            const size_t maskColumn = std::min(x * maskWidth / width, maskWidth - 1);
            const uint8_t* source = color.pixels + (y * width + x) * 4u;
            const uint8_t maskRed = mask.pixels[(maskRow * maskWidth + maskColumn) * 4u];
            uint8_t* target = out.data() + (y * width + x) * 4u;
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            // Rounds down: red 128 with alpha 200 gives 25600 / 255 = 100.
            target[3] = static_cast<uint8_t>((static_cast<uint32_t>(maskRed) * source[3]) / 255u);
        }
    }
    return out;
}

} // namespace kavro_engine
