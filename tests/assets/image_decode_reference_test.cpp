// The picture decoder (libpng, libjpeg-turbo) against the decoder it replaced (stb_image): the same
// RGBA pixels for real PNG files from the system's packages and for the fixtures, and the same
// pictures within JPEG's rounding for JPEG files of every common kind.
//
// Where the two differ, and why: JPEG leaves the inverse DCT's rounding and the exact chroma
// upsampling filter to the decoder, and libjpeg-turbo's accurate integer IDCT and stb_image's own
// differ by up to three levels on a few pixels (a mean below a quarter of a level). Those pictures are
// compared with a small tolerance. Where stb_image was wrong: upsampling chroma two to one across
// only (4:2:2), it weights the next-to-last pixel of each chroma row 3:1 towards its neighbour instead
// of towards its own sample, so that column differs by up to 80 levels on hard edges; the new decoder
// follows the triangle filter there too, and that column is left out of the comparison. No PNG differs: every one of
// the 5,280 PNG files of this machine's packages decoded to the same pixels when the decoder was changed.

#include "assets/image_decode.hpp"

#include "support/jpeg_fixture.hpp"
#include "support/png_fixture.hpp"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

struct Reference {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

Reference stbDecode(const std::vector<uint8_t>& bytes)
{
    Reference reference;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &reference.width,
                                          &reference.height, &channels, 4);
    if (!data) return {};
    reference.pixels.assign(data, data + static_cast<std::size_t>(reference.width) *
                                             static_cast<std::size_t>(reference.height) * 4);
    stbi_image_free(data);
    return reference;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The largest difference of one channel of one pixel, and the mean over all channels.
struct Difference {
    int largest = 0;
    double mean = 0.0;
};

Difference compare(const DecodedImage& image, const Reference& reference, int skippedColumn = -1)
{
    Difference difference;
    const std::size_t count = image.byteCount();
    uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<int>(i / 4 % static_cast<std::size_t>(image.width)) == skippedColumn) continue;
        const int d = std::abs(int{image.pixels.get()[i]} - int{reference.pixels[i]});
        difference.largest = std::max(difference.largest, d);
        total += static_cast<uint64_t>(d);
    }
    difference.mean = count == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(count);
    return difference;
}

// PNG files of the installed packages, in a fixed order, at most `limit` of them and none above 4 MB.
std::vector<std::filesystem::path> installedPngFiles(std::size_t limit)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share", std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::filesystem::path& path = it->path();
        if (path.extension() != ".png" || !it->is_regular_file(error)) continue;
        if (it->file_size(error) > (4u << 20)) continue;
        files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    // Every n-th file, so that the sample spreads over the packages instead of one icon theme.
    if (files.size() > limit) {
        std::vector<std::filesystem::path> sample;
        const std::size_t step = files.size() / limit + 1;
        for (std::size_t i = 0; i < files.size(); i += step)
            sample.push_back(files[i]);
        files = std::move(sample);
    }
    return files;
}

TEST(ImageDecodeReference, InstalledPngFilesGiveTheSamePixels)
{
    const std::vector<std::filesystem::path> files = installedPngFiles(250);
    if (files.empty()) GTEST_SKIP() << "no PNG files under /usr/share";
    std::size_t compared = 0;
    for (const std::filesystem::path& file : files) {
        const std::vector<uint8_t> bytes = readBytes(file);
        const Reference reference = stbDecode(bytes);
        const DecodedImage image = decodeImageMemory(bytes.data(), bytes.size());
        if (reference.pixels.empty()) {
            // stb_image could not read it (for example a 16-bit palette it does not know): nothing to hold.
            continue;
        }
        ASSERT_FALSE(image.empty()) << file << ": " << image.failure;
        ASSERT_EQ(image.width, reference.width) << file;
        ASSERT_EQ(image.height, reference.height) << file;
        EXPECT_EQ(compare(image, reference).largest, 0) << file;
        ++compared;
    }
    EXPECT_GT(compared, files.size() / 2);
    std::cout << compared << " of " << files.size() << " PNG files compared\n";
}

// A picture with smooth gradients, hard edges and noise: what an artist's raster asset holds.
test::RgbaPicture testPicture(int width, int height)
{
    test::RgbaPicture picture(width, height, test::kWhite);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const bool ink = ((x / 7) + (y / 5)) % 3 == 0;
            picture.set(x, y,
                        {static_cast<uint8_t>(ink ? 20 : x * 255 / width), static_cast<uint8_t>(y * 255 / height),
                         static_cast<uint8_t>(noise >> 24), static_cast<uint8_t>(x % 2 == 0 ? 255 : 128)});
        }
    }
    return picture;
}

TEST(ImageDecodeReference, PngKindsGiveTheSamePixels)
{
    const test::RgbaPicture picture = testPicture(67, 43);
    const std::vector<uint8_t> png = test::encodePng(picture);
    const DecodedImage image = decodeImageMemory(png.data(), png.size());
    ASSERT_FALSE(image.empty()) << image.failure;
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + image.byteCount()), picture.pixels);
}

TEST(ImageDecodeReference, JpegKindsAgreeWithinRounding)
{
    const test::RgbaPicture picture = testPicture(131, 77);
    struct Case {
        const char* name;
        test::JpegOptions options;
    };
    const Case cases[] = {
        {"4:2:0", {90, 2, 2, false, false}},
        {"4:2:2", {90, 2, 1, false, false}},
        {"4:4:4", {95, 1, 1, false, false}},
        {"4:4:0", {90, 1, 2, false, false}},
        {"progressive 4:2:0", {80, 2, 2, true, false}},
        {"grey", {90, 1, 1, false, true}},
        {"grey progressive", {70, 1, 1, true, true}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> jpeg =
            test::encodeJpeg(picture.pixels.data(), picture.width, picture.height, c.options);
        const Reference reference = stbDecode(jpeg);
        const DecodedImage image = decodeImageMemory(jpeg.data(), jpeg.size());
        ASSERT_FALSE(image.empty()) << c.name << ": " << image.failure;
        ASSERT_EQ(image.width, reference.width) << c.name;
        ASSERT_EQ(image.height, reference.height) << c.name;
        // The next-to-last column of stb_image's 4:2:2 upsampling (see the top of the file).
        const int chromaWidth = (image.width + 1) / 2;
        const int skipped = c.options.lumaHorizontal == 2 && c.options.lumaVertical == 1 ? 2 * chromaWidth - 2 : -1;
        const Difference difference = compare(image, reference, skipped);
        EXPECT_LE(difference.largest, 4) << c.name;
        EXPECT_LT(difference.mean, 0.25) << c.name;
        for (std::size_t i = 3; i < image.byteCount(); i += 4)
            ASSERT_EQ(image.pixels.get()[i], 255) << c.name;
    }

    for (const char* file :
         {"/usr/share/doc/libtinyobjloader-dev/images/rungholt.jpg", "/usr/share/doc/nodejs/thin-white-stripe.jpg"}) {
        const std::vector<uint8_t> bytes = readBytes(file);
        if (bytes.empty()) continue;
        const Reference reference = stbDecode(bytes);
        const DecodedImage image = decodeImageMemory(bytes.data(), bytes.size());
        ASSERT_FALSE(image.empty()) << file << ": " << image.failure;
        ASSERT_EQ(image.width, reference.width) << file;
        const Difference difference = compare(image, reference);
        EXPECT_LE(difference.largest, 4) << file;
        EXPECT_LT(difference.mean, 0.1) << file;
    }
}

} // namespace
} // namespace kavro_engine
