// Colour image with alpha from the red channel of a mask, sampled nearest at the colour's size.

#include "render/alpha_mask.hpp"

#include <gtest/gtest.h>

using namespace kavro_engine;

TEST(CombineColorWithAlphaMask, OneTexelMaskScalesEveryAlpha)
{
    // 2 x 1 colour: alphas 255 and 100.
    const uint8_t color[] = {10, 20, 30, 255, 40, 50, 60, 100};
    const uint8_t half[] = {128, 0, 0, 0};
    const std::vector<uint8_t> out = combineColorWithAlphaMask({color, 2, 1}, {half, 1, 1});
    const std::vector<uint8_t> expected = {10, 20, 30, 128, 40, 50, 60, 50}; // 128 x 100 / 255 = 50
    EXPECT_EQ(out, expected);

    const uint8_t full[] = {255, 0, 0, 0};
    EXPECT_EQ(combineColorWithAlphaMask({color, 2, 1}, {full, 1, 1}),
              std::vector<uint8_t>(std::begin(color), std::end(color)));
}

TEST(CombineColorWithAlphaMask, LargerMaskIsSampledNearestAtColourSize)
{
    // 2 x 2 colour, opaque; 4 x 4 mask whose red is 10 x column + 50 x row.
    std::vector<uint8_t> color(2 * 2 * 4, 255);
    std::vector<uint8_t> mask(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            mask[static_cast<size_t>(y * 4 + x) * 4] = static_cast<uint8_t>(10 * x + 50 * y);
    const std::vector<uint8_t> out = combineColorWithAlphaMask({color.data(), 2, 2}, {mask.data(), 4, 4});
    ASSERT_EQ(out.size(), 16u);
    // Colour (x, y) reads mask (2x, 2y).
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 20);
    EXPECT_EQ(out[11], 100);
    EXPECT_EQ(out[15], 120);
}

TEST(CombineColorWithAlphaMask, EmptyImagesGiveNothing)
{
    const uint8_t pixel[] = {1, 2, 3, 4};
    EXPECT_TRUE(combineColorWithAlphaMask({pixel, 1, 1}, {nullptr, 1, 1}).empty());
    EXPECT_TRUE(combineColorWithAlphaMask({pixel, 1, 1}, {pixel, 0, 1}).empty());
    EXPECT_TRUE(combineColorWithAlphaMask({pixel, 1, -1}, {pixel, 1, 1}).empty());
}
