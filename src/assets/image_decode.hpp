#pragma once

// The program's own picture decoder: PNG and JPEG to 8-bit RGBA, from a file or from bytes in memory.
// Used by raster tracing, the glTF picture loader and the texture cache. The header is read first: a
// picture above the pixel limit, or whose header promises more than the file can hold, is refused
// before anything is allocated for it.

#include "document/project_folder.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace kavro_engine {

struct DecodedPixelsFree {
    void operator()(uint8_t* pixels) const;
};

// A decoded picture: width * height * 4 bytes R, G, B, A, row-major, top row first. The pixels stay
// in the decoder's own block (no copy) and are released with the record.
struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint8_t, DecodedPixelsFree> pixels;
    std::string failure; // why there are no pixels (empty when decoded)

    bool empty() const { return !pixels; }
    std::size_t byteCount() const;
    void release() { pixels.reset(); }
};

// Empty result (no pixels, `failure` set) when the file cannot be opened, is refused or cannot be decoded.
// The picture is a file of `project`, read through its door.
DecodedImage decodeImageFile(const std::filesystem::path& path, const ProjectFolder& project);
// A picture of the preset library (a preset's thumbnail), which no project names.
DecodedImage decodePresetLibraryPicture(const std::filesystem::path& path);
DecodedImage decodeImageMemory(const uint8_t* bytes, std::size_t byteCount);

// One picture decoded at most once for the users of one load (a raster's trace and its preview): the
// first that needs the pixels decodes the file, the later ones read the same pixels. A decode that
// failed is not kept, so that a later user decodes again under its own load budget and names its
// own refusal.
class SharedPictureDecode {
public:
    SharedPictureDecode(std::filesystem::path file, ProjectFolder project)
        : file_(std::move(file)), project_(std::move(project))
    {
    }

    const std::filesystem::path& file() const { return file_; }
    const DecodedImage& image();

private:
    std::filesystem::path file_;
    ProjectFolder project_;
    DecodedImage image_;
};

} // namespace kavro_engine
