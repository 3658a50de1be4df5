// Picture decoding: PNG and JPEG decode to RGBA; other formats and hostile headers are refused
// before anything large is allocated, with the reason.

#include "assets/image_decode.hpp"

#include "assets/assets_constants.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

void putBigEndian32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG signature and IHDR chunk only (no picture data) with the given size.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height, uint8_t colorType = 6)
{
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    putBigEndian32(bytes, width);
    putBigEndian32(bytes, height);
    bytes.insert(bytes.end(), {8, colorType, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

// A JPEG start and baseline frame header only, three components.
std::vector<uint8_t> jpegHeader(uint16_t width, uint16_t height)
{
    return {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
            static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
}

TEST(ImageDecode, HostileHeadersAreRefusedWithTheReason)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string_view reason;
    };
    const std::vector<Case> cases = {
        {"16-bit PGM header", bytesOf("P5\n4000 4000\n65535\n"), kImageNotDecodable},
        {"PPM header", bytesOf("P6\n30000 30000\n255\n"), kImageNotDecodable},
        {"BMP header", bytesOf(std::string("BM") + std::string(52, '\x10')), kImageNotDecodable},
        {"GIF", bytesOf("GIF89a\x01\x00\x01\x00"), kImageNotDecodable},
        {"grey PNG above the pixel limit", pngHeader(20000, 20000, 0), kImageTooLarge},
        {"PNG header with no data", pngHeader(16000, 16000), kImageTruncated},
        {"JPEG header with no data", jpegHeader(16000, 16000), kImageTruncated},
        {"empty", {}, kImageNotDecodable},
    };
    for (const Case& c : cases) {
        const DecodedImage image = decodeImageMemory(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(image.empty()) << c.name;
        EXPECT_EQ(image.failure, c.reason) << c.name;
    }
}

TEST(ImageDecode, PngFileDecodesAndHostileFileIsRefused)
{
    test::TempDir dir;
    const test::RgbaPicture picture(3, 2, test::kBlack);
    test::writePngFixture(dir / "ok.png", picture);
    const DecodedImage ok = decodeImageFile(dir / "ok.png");
    ASSERT_FALSE(ok.empty()) << ok.failure;
    EXPECT_EQ(ok.width, 3);
    EXPECT_EQ(ok.height, 2);
    EXPECT_EQ(ok.byteCount(), 24u);

    {
        std::ofstream out(dir / "pgm.png", std::ios::binary);
        out << "P5\n4000 4000\n65535\n";
    }
    EXPECT_EQ(decodeImageFile(dir / "pgm.png").failure, kImageNotDecodable);
    EXPECT_EQ(decodeImageFile(dir / "missing.png").failure, kImageUnreadable);
}

} // namespace
} // namespace kavro_engine
