// Decoding pictures to RGBA8 with stb_image, always asking for four channels.

#include "assets/image_decode.hpp"

#include <stb_image.h>

#include <climits>
#include <cstdio>

namespace kavro_engine {
namespace {

constexpr int kRgbaChannels = 4;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::unique_ptr<std::FILE, FileClose> openForReading(const std::filesystem::path& path)
{
#ifdef _WIN32
    return std::unique_ptr<std::FILE, FileClose>(_wfopen(path.c_str(), L"rb"));
#else
    return std::unique_ptr<std::FILE, FileClose>(std::fopen(path.c_str(), "rb"));
#endif
}

DecodedImage takeDecoded(stbi_uc* data, int width, int height)
{
    DecodedImage image;
    image.pixels.reset(data);
    if (!data || width <= 0 || height <= 0) {
        image.pixels.reset();
        return image;
    }
    image.width = width;
    image.height = height;
    return image;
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
    const auto file = openForReading(path);
    if (!file) return {};
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    stbi_uc* data = stbi_load_from_file(file.get(), &width, &height, &channelsInFile, kRgbaChannels);
    return takeDecoded(data, width, height);
}

DecodedImage decodeImageMemory(const uint8_t* bytes, std::size_t byteCount)
{
    if (!bytes || byteCount == 0 || byteCount > static_cast<std::size_t>(INT_MAX)) return {};
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    stbi_uc* data =
        stbi_load_from_memory(bytes, static_cast<int>(byteCount), &width, &height, &channelsInFile, kRgbaChannels);
    return takeDecoded(data, width, height);
}

} // namespace kavro_engine
