// Picture decoding: PNG and JPEG decode to RGBA; other formats and hostile headers are refused
// before anything large is allocated, with the reason.

#include "assets/image_decode.hpp"

#include "assets/assets_constants.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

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
    return {0xFF,
            0xD8,
            0xFF,
            0xC0,
            0x00,
            0x11,
            8,
            static_cast<uint8_t>(height >> 8),
            static_cast<uint8_t>(height),
            static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(width),
            3,
            1,
            0x11,
            0,
            2,
            0x11,
            0,
            3,
            0x11,
            0};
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

// One PNG chunk with its length and checksum.
std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data, uint32_t length)
{
    std::vector<uint8_t> chunk;
    putBigEndian32(chunk, length);
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    putBigEndian32(chunk, static_cast<uint32_t>(crc));
    return chunk;
}

std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data = {})
{
    return pngChunk(type, data, static_cast<uint32_t>(data.size()));
}

// A PNG of the given size whose picture data is `compressed` (or the given chunks).
std::vector<uint8_t> pngWith(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    const std::vector<uint8_t> ihdr = pngChunk("IHDR", header);
    bytes.insert(bytes.end(), ihdr.begin(), ihdr.end());
    for (const std::vector<uint8_t>& chunk : chunks)
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    const std::vector<uint8_t> end = pngChunk("IEND");
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// Files of the kind that broke the old decoder: each one ends in a refusal with the library's reason,
// and nothing large is allocated for it.
TEST(ImageDecode, HostileFilesEndWithTheDecodersReason)
{
    const std::vector<uint8_t> oneRowOfZeros(1 + 1448 * 4, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string_view prefix;
    };
    const std::vector<Case> cases = {
        {"empty picture data chunk", pngWith(4, 4, {pngChunk("IDAT")}), kImagePngFailedPrefix},
        // 2.1 Mpx announced, one row present: the decode stops at the end of the data.
        {"2.1 Mpx from one row", pngWith(1448, 1448, {pngChunk("IDAT", deflated(oneRowOfZeros))}),
         kImagePngFailedPrefix},
        // A text chunk announcing 2 GB: refused by its length before libpng sees it.
        {"chunk of 2 GB", pngWith(4, 4, {pngChunk("tEXt", {'a', 0, 'b'}, 0x7FFFFFF0u)}), kImageTruncated},
        {"picture data past the end", pngWith(4, 4, {pngChunk("IDAT", {0x78, 0x9C}, 4000)}), kImageTruncated},
        {"broken checksum",
         [] {
             std::vector<uint8_t> bytes = pngWith(4, 4, {pngChunk("IDAT", deflated(std::vector<uint8_t>(4 * 17, 0)))});
             bytes[29] ^= 0xFF; // inside IHDR's checksum
             return bytes;
         }(),
         kImagePngFailedPrefix},
        // Huffman tables whose code counts add up to more codes than a table holds.
        {"9-byte JPEG", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF}, kImageJpegFailedPrefix},
        {"JPEG Huffman table overflow",
         [] {
             std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
             bytes.insert(bytes.end(), 16, 0xFF);
             return bytes;
         }(),
         kImageJpegFailedPrefix},
        {"JPEG frame with no components",
         {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x08, 8, 0, 16, 0, 16, 0, 0xFF, 0xD9},
         kImageJpegFailedPrefix},
        {"JPEG start only", {0xFF, 0xD8}, kImageJpegFailedPrefix},
    };
    for (const Case& c : cases) {
        const DecodedImage image = decodeImageMemory(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(image.empty()) << c.name;
        EXPECT_TRUE(image.failure.starts_with(c.prefix)) << c.name << ": " << image.failure;
        if (c.prefix != kImageTruncated) {
            EXPECT_GT(image.failure.size(), c.prefix.size()) << c.name;
        }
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
