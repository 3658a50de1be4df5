// PNG encoding of RGBA8 pictures through the atomic file writer.

#include "render/png_writer.hpp"

#include "document/atomic_file.hpp"

#include <stb_image_write.h>

#include <exception>
#include <string>
#include <system_error>

namespace kavro_engine {
namespace {

// Encodes the whole picture into a string in memory and only then passes it to the atomic file
// writer, so a failed encode never touches the output. The callback receives that string through
// its context pointer and appends, since the encoder may deliver the data in pieces.
void appendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

bool writeRgbaPngAtomically(const uint8_t* rgba, int width, int height, const std::filesystem::path& output,
                            const std::vector<std::filesystem::path>& keep)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || output.empty()) return false;
    // With an error code the call reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::error_code error;
    if (output.has_parent_path()) {
        std::filesystem::create_directories(output.parent_path(), error);
        if (error) return false;
    }
    std::string png;
    if (stbi_write_png_to_func(&appendBytes, &png, width, height, 4, rgba, width * 4) == 0) return false;
    try {
        AtomicWriteMessages messages;
        messages.keep = keep;
        writeFileAtomically(output, png, messages);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace kavro_engine
