/*
 * Builds RGBA pictures in memory and turns them into PNG bytes through stb_image_write's callback
 * writer; the file writer encodes first, so a failed encode throws before the path is touched.
 */
#include "support/png_fixture.hpp"

#include "support/temp_dir.hpp"

#include <stb_image_write.h>

#include <stdexcept>
#include <string_view>

namespace kavro_engine::test {
namespace {

// `context` is the vector encodePng passes in; appending keeps the bytes in order however many
// pieces they come in.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

RgbaPicture::RgbaPicture(int pictureWidth, int pictureHeight, Rgba fill) : width(pictureWidth), height(pictureHeight)
{
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {fill.r, fill.g, fill.b, fill.a});
}

void RgbaPicture::set(int x, int y, Rgba color)
{
    // Rows lie end to end: in a picture 10 wide, (3, 2) is pixel 23, byte 92. x and y must lie
    // inside the picture.
    uint8_t* pixel = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
    pixel[3] = color.a;
}

std::vector<uint8_t> encodePng(const RgbaPicture& picture)
{
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(&appendBytes, &png, picture.width, picture.height, 4, picture.pixels.data(),
                                picture.width * 4)) {
        throw std::runtime_error("cannot encode PNG fixture");
    }
    return png;
}

void writePngFixture(const std::filesystem::path& path, const RgbaPicture& picture)
{
    const std::vector<uint8_t> png = encodePng(picture);
    // The explicit length keeps the zero bytes a PNG contains from ending the text early.
    writeFileText(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

} // namespace kavro_engine::test
