// Picture decoding: PNG and JPEG decode to RGBA; other formats and hostile headers are refused
// before anything large is allocated, with the reason.

#include "assets/image_decode.hpp"

#include "assets/assets_constants.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/load_budget.hpp"
#include "support/heap_peak.hpp"
#include "support/jpeg_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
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
    const DecodedImage ok = decodeImageFile(dir / "ok.png", ProjectFolder((dir / "ok.png").parent_path()));
    ASSERT_FALSE(ok.empty()) << ok.failure;
    EXPECT_EQ(ok.width, 3);
    EXPECT_EQ(ok.height, 2);
    EXPECT_EQ(ok.byteCount(), 24u);

    {
        std::ofstream out(dir / "pgm.png", std::ios::binary);
        out << "P5\n4000 4000\n65535\n";
    }
    EXPECT_EQ(decodeImageFile(dir / "pgm.png", ProjectFolder((dir / "pgm.png").parent_path())).failure,
              kImageNotDecodable);
    EXPECT_EQ(decodeImageFile(dir / "missing.png", ProjectFolder((dir / "missing.png").parent_path())).failure,
              kImageUnreadable);
}

void writePictureBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The coefficients the decoder keeps for a picture of several scans count against the load under
// way: 512 x 512 CMYK needs 1 MB of pixels and 2 MB of coefficients, so under 2.5 MB it is refused by
// the budget's name before either is made, and under 4 MB it decodes.
TEST(ImageDecode, CoefficientsOfAPictureOfSeveralScansCountAgainstTheBudget)
{
    const struct {
        const char* name;
        std::vector<jpeg_scan_info> scans;
    } cases[] = {
        {"progressive-dc.jpg", {{4, {0, 1, 2, 3}, 0, 0, 0, 0}}},
        {"component-scans.jpg",
         {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}, {1, {3}, 0, 63, 0, 0}}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path picture = dir / c.name;
        writePictureBytes(picture, test::encodeCmykJpegInScans(512, 512, c.scans));
        PreviewMesh refused;
        std::optional<uint64_t> peak;
        {
            LoadBudgetScope lower(2'500'000);
            peak = test::heapPeakBytesDuring([&] {
                refused = loadRasterPreview(picture, ProjectFolder((picture).parent_path()), RasterTraceResult{});
            });
        }
        EXPECT_EQ(refused.statusText, "Raster load failed: needs more than 2 MB of memory: " + picture.string());
        if (peak) {
            EXPECT_LT(*peak, 1'000'000u);
        }
        LoadBudgetScope enough(4'000'000);
        const PreviewMesh loaded =
            loadRasterPreview(picture, ProjectFolder((picture).parent_path()), RasterTraceResult{});
        EXPECT_EQ(loaded.statusText, "");
        ASSERT_EQ(loaded.rasterPixels.size(), 96u * 96u);
    }
}

// Under every budget from a few kilobytes up to enough, each decoder's allocations fail at a different point
// (libpng's through the budget, libjpeg's at the charge of its coefficients): each run is refused by
// the budget's name or loads, and nothing is left behind.
TEST(ImageDecode, EveryBudgetRefusesByNameOrLoads)
{
    test::TempDir dir;
    const std::filesystem::path png = dir / "small.png";
    test::writePngFixture(png, test::RgbaPicture(64, 64, test::kBlack));
    const std::filesystem::path jpeg = dir / "small.jpg";
    writePictureBytes(jpeg,
                      test::encodeCmykJpegInScans(64, 64, {{4, {0, 1, 2, 3}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}}));
    for (const std::filesystem::path& picture : {png, jpeg}) {
        SCOPED_TRACE(picture.filename().string());
        bool refused = false;
        bool loaded = false;
        for (uint64_t budget = 2'000; budget <= 200'000; budget += 2'000) {
            PreviewMesh mesh;
            {
                LoadBudgetScope lower(budget);
                mesh = loadRasterPreview(picture, ProjectFolder((picture).parent_path()), RasterTraceResult{});
            }
            if (mesh.statusText.empty()) {
                EXPECT_EQ(mesh.rasterPixels.size(), 64u * 64u);
                loaded = true;
                continue;
            }
            EXPECT_FALSE(loaded) << budget;
            refused = true;
            EXPECT_EQ(mesh.statusText, "Raster load failed: needs more than 0 MB of memory: " + picture.string());
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(loaded);
    }
}

// Text and other chunks the program never reads are skipped unread: a 1 x 1 picture carrying 16 MB
// of compressed text decodes holding a few kilobytes.
TEST(ImageDecode, TextAndUnknownChunksAreSkippedUnread)
{
    std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const std::vector<uint8_t> megabyte = deflated(std::vector<uint8_t>(1'000'000, 'a'));
    text.insert(text.end(), megabyte.begin(), megabyte.end());
    std::vector<std::vector<uint8_t>> chunks(16, pngChunk("zTXt", text));
    chunks.push_back(pngChunk("tEXt", {'a', 0, 'b'}));
    chunks.push_back(pngChunk("vpAg", std::vector<uint8_t>(4000, 1)));
    chunks.push_back(pngChunk("IDAT", deflated({0, 10, 20, 30, 40})));
    const std::vector<uint8_t> bytes = pngWith(1, 1, chunks);

    DecodedImage image;
    const std::optional<uint64_t> peak =
        test::heapPeakBytesDuring([&] { image = decodeImageMemory(bytes.data(), bytes.size()); });
    ASSERT_FALSE(image.empty()) << image.failure;
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
    if (peak) {
        EXPECT_LT(*peak, 100'000u);
    }
}

// A raster's trace and its preview read one decode of the picture: with the file gone after the
// trace, the preview still has the pixels the trace decoded.
TEST(ImageDecode, TraceAndPreviewShareOneDecode)
{
    test::TempDir project;
    const std::filesystem::path file = project / "assets" / "square.png";
    test::RgbaPicture square(8, 8, test::kWhite);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            square.set(x, y, test::kBlack);
    test::writePngFixture(file, square);
    AssetRecord asset;
    asset.id = "asset-square";
    asset.type = AssetKind::Raster;
    asset.source = "assets/square.png";

    SharedPictureDecode picture(file, ProjectFolder(project.path()));
    const RasterTraceResult trace = RasterTraceCache().getOrTrace(asset, project.path(), {}, &picture);
    ASSERT_TRUE(trace.traced) << trace.error;
    EXPECT_EQ(trace.paths.size(), 1u);
    std::filesystem::remove(file);
    const PreviewMesh preview = loadRasterPreview(file, ProjectFolder((file).parent_path()), trace, &picture);
    EXPECT_EQ(preview.statusText, "");
    EXPECT_EQ(preview.rasterWidth, 8);
    EXPECT_EQ(preview.polylines.size(), 1u);
    EXPECT_EQ(loadRasterPreview(file, ProjectFolder((file).parent_path()), trace).statusText,
              "Raster load failed: " + file.string());
}

} // namespace
} // namespace kavro_engine
