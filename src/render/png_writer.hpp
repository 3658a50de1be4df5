#pragma once

// PNG files of rendered pictures (thumbnails, screenshots), never seen half-written.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kavro_engine {

// Writes width x height RGBA8 pixels (rows of width x 4 bytes, top first) as an 8-bit RGBA PNG
// through a temporary file beside the output renamed onto it, creating missing parent folders; the
// tidy of leftover temporary files after it leaves every file of `keep` (what a project beside the
// output lists). False for null pixels, a non-positive size, or any failure to encode, create, write or
// rename; never throws.
bool writeRgbaPngAtomically(const uint8_t* rgba, int width, int height, const std::filesystem::path& output,
                            const std::vector<std::filesystem::path>& keep = {});

} // namespace kavro_engine
