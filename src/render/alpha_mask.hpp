#pragma once

// The hand picture combined with its alpha mask: colour from one image, alpha scaled by the red
// channel of the other, sampled nearest at the colour image's size.

#include <cstdint>
#include <vector>

namespace kavro_engine {

struct RgbaView {
    const uint8_t* pixels = nullptr; // width x height x 4 bytes, top row first
    int32_t width = 0;
    int32_t height = 0;
};

// RGB of the colour image; A = mask red x colour alpha / 255. Empty when either image is empty.
std::vector<uint8_t> combineColorWithAlphaMask(const RgbaView& color, const RgbaView& mask);

} // namespace kavro_engine
