// Depth-field and keyed colour images of depth-sequence frames.

#include "render/depth_frame_images.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kavro_engine;

namespace {

DepthSequenceFrame colorFrame(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    DepthSequenceFrame frame;
    frame.colorWidth = width;
    frame.colorHeight = height;
    for (uint32_t i = 0; i < width * height; ++i)
        frame.color.insert(frame.color.end(), {r, g, b});
    return frame;
}

void setPixel(DepthSequenceFrame& frame, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* p = frame.color.data() + (static_cast<size_t>(y) * frame.colorWidth + x) * 3;
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

uint8_t alphaAt(const std::vector<uint8_t>& image, const DepthSequenceFrame& frame, uint32_t x, uint32_t y)
{
    return image[(static_cast<size_t>(y) * frame.colorWidth + x) * 4 + 3];
}

} // namespace

TEST(DepthFrameFieldImage, SplitsSamplesIntoHighAndLowBytes)
{
    DepthSequenceFrame frame;
    frame.depth = {0x1234, 0xFFFF, 0};
    const std::vector<uint8_t> expected = {0x12, 0x34, 0, 255, 0xFF, 0xFF, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(depthFrameFieldImage(frame), expected);
    EXPECT_TRUE(depthFrameFieldImage(DepthSequenceFrame{}).empty());
}

TEST(DepthFrameColorImage, UniformImageIsTransparentAndCopiesColour)
{
    const DepthSequenceFrame frame = colorFrame(6, 5, 200, 180, 160);
    const std::vector<uint8_t> image = depthFrameColorImage(frame, 0.14f);
    ASSERT_EQ(image.size(), 6u * 5u * 4u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(image[i * 4 + 0], 200);
        EXPECT_EQ(image[i * 4 + 2], 160);
        EXPECT_EQ(image[i * 4 + 3], 0);
    }
}

TEST(DepthFrameColorImage, BorderIsTwoRingsAndFarPixelsAreOpaque)
{
    // White 10 x 10 with black pixels. A black pixel inside the two rings leaves the border mean
    // white: it is at distance sqrt 3, fully opaque. A black pixel on the second ring changes the
    // mean and the mean distance; a grey interior pixel then lands inside the ramp.
    DepthSequenceFrame frame = colorFrame(10, 10, 255, 255, 255);
    setPixel(frame, 2, 2, 0, 0, 0);
    const std::vector<uint8_t> inside = depthFrameColorImage(frame, 0.14f);
    EXPECT_EQ(alphaAt(inside, frame, 2, 2), 255);
    EXPECT_EQ(alphaAt(inside, frame, 5, 5), 0);

    DepthSequenceFrame ringed = colorFrame(10, 10, 255, 255, 255);
    setPixel(ringed, 1, 5, 0, 0, 0);
    setPixel(ringed, 4, 4, 200, 200, 200);
    const std::vector<uint8_t> ring = depthFrameColorImage(ringed, 0.0f);
    // 100 - 6 x 6 = 64 border pixels, one of them black: the mean is 63/64 per channel.
    const float mean = 63.0f / 64.0f;
    const float meanDistance = (63.0f * std::sqrt(3.0f) * (1.0f - mean) + std::sqrt(3.0f) * mean) / 64.0f;
    const float low = meanDistance * 2.2f + 0.035f;
    const float softness = std::max(low * 0.72f, 0.025f);
    const float grey = 200.0f / 255.0f;
    const float a = std::clamp((std::sqrt(3.0f) * (mean - grey) * 0.5773503f - low) / softness, 0.0f, 1.0f);
    EXPECT_GT(a, 0.1f);
    EXPECT_LT(a, 0.9f);
    EXPECT_NEAR(alphaAt(ring, ringed, 4, 4), a * 255.0f, 1.0f);
}

TEST(DepthFrameColorImage, CutoffRaisesThresholdAndNegativeIsIgnored)
{
    DepthSequenceFrame frame = colorFrame(12, 12, 255, 255, 255);
    setPixel(frame, 6, 6, 0, 0, 0);
    EXPECT_EQ(alphaAt(depthFrameColorImage(frame, 1.5f), frame, 6, 6), 0);
    EXPECT_EQ(depthFrameColorImage(frame, -4.0f), depthFrameColorImage(frame, 0.0f));
}

TEST(DepthFrameColorImage, NoColourOrShortColourGivesNoImage)
{
    EXPECT_TRUE(depthFrameColorImage(DepthSequenceFrame{}, 0.1f).empty());
    DepthSequenceFrame frame = colorFrame(4, 4, 1, 2, 3);
    frame.colorHeight = 0;
    EXPECT_TRUE(depthFrameColorImage(frame, 0.1f).empty());
    // Fewer bytes than the stated size must not be read past.
    DepthSequenceFrame shortFrame = colorFrame(4, 4, 1, 2, 3);
    shortFrame.color.resize(10);
    EXPECT_TRUE(depthFrameColorImage(shortFrame, 0.1f).empty());
}
