// Decoding pictures to RGBA8 with stb_image (PNG and JPEG only), always asking for four channels.
// The header is checked before the decoder allocates anything.

#include "assets/image_decode.hpp"

#include "assets/assets_constants.hpp"

#include <stb_image.h>

#include <array>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace kavro_engine {
namespace {

constexpr int kRgbaChannels = 4;
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 2> kJpegStart = {0xFF, 0xD8};

template <std::size_t N>
bool startsWith(const uint8_t* bytes, std::size_t byteCount, const std::array<uint8_t, N>& prefix)
{
    return byteCount >= N && std::memcmp(bytes, prefix.data(), N) == 0;
}

DecodedImage refused(std::string_view reason)
{
    DecodedImage image;
    image.failure = std::string(reason);
    return image;
}

// Why the header alone rules the picture out, or empty when it may be decoded.
std::string_view headerRefusal(const uint8_t* bytes, std::size_t byteCount, int width, int height)
{
    if (width <= 0 || height <= 0) return kImageNotDecodable;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > kImageMaxPixels) return kImageTooLarge;
    const uint64_t perByte =
        startsWith(bytes, byteCount, kPngSignature) ? kPngPixelsPerFileByteBound : kJpegPixelsPerFileByteBound;
    if (pixels > (static_cast<uint64_t>(byteCount) + kImageHeaderSlackBytes) * perByte) return kImageTruncated;
    return {};
}

} // namespace

void DecodedPixelsFree::operator()(uint8_t* pixels) const
{
    stbi_image_free(pixels);
}

std::size_t DecodedImage::byteCount() const
{
    if (!pixels) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kRgbaChannels;
}

DecodedImage decodeImageFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return refused(kImageUnreadable);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > static_cast<uint64_t>(INT_MAX)) return refused(kImageUnreadable);
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return refused(kImageUnreadable);
    return decodeImageMemory(bytes.data(), bytes.size());
}

DecodedImage decodeImageMemory(const uint8_t* bytes, std::size_t byteCount)
{
    if (!bytes || byteCount == 0 || byteCount > static_cast<std::size_t>(INT_MAX)) return refused(kImageNotDecodable);
    const bool known = startsWith(bytes, byteCount, kPngSignature) || startsWith(bytes, byteCount, kJpegStart);
    const int length = static_cast<int>(byteCount);
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    if (!known || !stbi_info_from_memory(bytes, length, &width, &height, &channelsInFile))
        return refused(kImageNotDecodable);
    const std::string_view refusal = headerRefusal(bytes, byteCount, width, height);
    if (!refusal.empty()) return refused(refusal);
    stbi_uc* data = stbi_load_from_memory(bytes, length, &width, &height, &channelsInFile, kRgbaChannels);
    DecodedImage image;
    image.pixels.reset(data);
    if (!data || width <= 0 || height <= 0) {
        image.pixels.reset();
        image.failure = std::string(kImageNotDecodable);
        return image;
    }
    image.width = width;
    image.height = height;
    return image;
}

} // namespace kavro_engine
