// Read-back pixels to straight-alpha RGBA8, and the atomic PNG writer.

#include "render/offscreen_readback.hpp"
#include "render/png_writer.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace kavro_engine;

TEST(OffscreenReadback, UndoesPremultiplicationAndSwapsBgr)
{
    // Two BGRA pixels: half-transparent premultiplied colour 64, and a fully transparent one.
    const uint8_t bgra[] = {10, 64, 64, 128, 200, 100, 50, 0};
    // The blue byte 10 comes first in the input and third in the output. Alpha 0 has no colour to
    // recover, so that pixel becomes all zero instead of dividing by zero.
    EXPECT_EQ(readbackToStraightRgba(bgra, 2, 1, VK_FORMAT_B8G8R8A8_UNORM),
              (std::vector<uint8_t>{128, 128, 20, 128, 0, 0, 0, 0}));
    // Alpha 255 leaves colours as they are; with alpha 1 the division would give 65025, so the
    // result has to be capped at 255.
    const uint8_t rgba[] = {255, 0, 10, 255, 255, 255, 255, 1};
    EXPECT_EQ(readbackToStraightRgba(rgba, 2, 1, VK_FORMAT_R8G8B8A8_SRGB),
              (std::vector<uint8_t>{255, 0, 10, 255, 255, 255, 255, 1}));
    // A format without alpha takes three bytes per pixel and comes back opaque.
    const uint8_t bgr[] = {1, 2, 3};
    EXPECT_EQ(colorBytesPerPixel(VK_FORMAT_B8G8R8_SRGB), 3u);
    EXPECT_EQ(readbackToStraightRgba(bgr, 1, 1, VK_FORMAT_B8G8R8_SRGB), (std::vector<uint8_t>{3, 2, 1, 255}));
}

TEST(PngWriter, WritesThroughATemporaryFileIntoNewFolders)
{
    test::TempDir dir;
    const std::filesystem::path output = dir / "shots/2026/picture.png";
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128};
    ASSERT_TRUE(writeRgbaPngAtomically(pixels.data(), 2, 1, output));
    EXPECT_FALSE(std::filesystem::exists(output.string() + ".tmp"));

    int width = 0, height = 0, channels = 0;
    std::ifstream file(output, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Four channels are requested, but the reported count is the file's own, so the check below
    // shows that alpha was stored.
    stbi_uc* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                             static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + 8), pixels);
    stbi_image_free(decoded);

    // Bad input is reported by returning false, not by throwing.
    EXPECT_FALSE(writeRgbaPngAtomically(nullptr, 2, 1, output));
    EXPECT_FALSE(writeRgbaPngAtomically(pixels.data(), 0, 1, output));
    // A parent that is a file cannot become a folder.
    EXPECT_FALSE(writeRgbaPngAtomically(pixels.data(), 2, 1, output / "inside.png"));
}
