#pragma once

// Small RGBA pictures built in tests and written as PNG (file or bytes) with stb_image_write.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kavro_engine::test {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Rgba kBlack{0, 0, 0, 255};

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4 bytes, top row first

    RgbaPicture(int pictureWidth, int pictureHeight, Rgba fill);
    void set(int x, int y, Rgba color);
};

std::vector<uint8_t> encodePng(const RgbaPicture& picture);
// Creates the parent folder; throws when the file cannot be written.
void writePngFixture(const std::filesystem::path& path, const RgbaPicture& picture);

} // namespace kavro_engine::test
