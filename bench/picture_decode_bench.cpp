// Decoding a 4096 x 4096 PNG and JPEG to RGBA with the program's decoder (libpng, libjpeg-turbo)
// against stb_image, the decoder it replaced, on the same bytes in memory. Target: the program's
// decoder takes at most the time stb_image takes (ratio <= 1.0).

#include "assets/image_decode.hpp"
#include "support/jpeg_fixture.hpp"

#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Times two decoders on the same encoded bytes, held in memory so that no file access enters the
// figures. One synthetic RGBA picture is drawn, encoded once as PNG and once as JPEG, and each
// encoding goes through both decode loops. The picture and its encodings are function-local
// statics, built on first use and then shared by the cases. Each case fetches its bytes before its
// timed loop starts, so drawing and encoding stay out of the measurement.
constexpr int kSide = 4096;

// A painted picture: soft gradients, a few hard-edged shapes and a little grain, as a scanned
// drawing or a photographed background holds.
std::vector<uint8_t> drawPicture()
{
    // Four bytes per pixel, rows without padding: 4096 * 4096 * 4 = 67,108,864 bytes.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    // The seed is fixed, so every run decodes the same picture. It must not be zero: the xor and
    // shift steps below would then yield zero forever.
    uint32_t grain = 2463534242u;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            grain ^= grain << 13;
            grain ^= grain >> 17;
            grain ^= grain << 5;
            const float fx = static_cast<float>(x) / kSide;
            const float fy = static_cast<float>(y) / kSide;
            // Two kinds of hard edge: slanted stripes covering 8% of each period, and whole
            // 512-pixel tiles. For example x = 1024, y = 1536 gives 2 + 3 = 5, so that tile is
            // marked.
            const bool shape = std::fmod(fx * 7.0f + fy * 3.0f, 1.0f) < 0.08f || (x / 512 + y / 512) % 5 == 0;
            const int noise = static_cast<int>(grain % 9) - 4;
            uint8_t* pixel = pixels.data() + (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
            // Noise runs from -4 to 4, so a dark pixel can fall below zero. Without the clamp, -4
            // would wrap to 252 in the cast and leave a bright speck.
            pixel[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(200 * fx) + noise + (shape ? 40 : 0), 0, 255));
            pixel[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(180 * fy) + noise, 0, 255));
            pixel[2] =
                static_cast<uint8_t>(std::clamp(static_cast<int>(120 + 100 * std::sin(fx * 9.0f)) + noise, 0, 255));
            pixel[3] = 255;
        }
    }
    return pixels;
}

const std::vector<uint8_t>& picture()
{
    static const std::vector<uint8_t> pixels = drawPicture();
    return pixels;
}

// Write callback for stb_image_write; context is the vector that receives the output. It appends,
// so output arriving in several pieces would still be joined in order.
void appendBytes(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

const std::vector<uint8_t>& pngBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        // The last argument is the row stride in bytes, 4096 * 4 = 16,384, matching the unpadded
        // rows of the picture.
        stbi_write_png_to_func(appendBytes, &out, kSide, kSide, 4, picture().data(), kSide * 4);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& jpegBytes()
{
    static const std::vector<uint8_t> bytes = kavro_engine::test::encodeJpeg(picture().data(), kSide, kSide);
    return bytes;
}

void decodeWithStb(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        // The final 4 asks for RGBA whatever the file stores; channels receives the file's own
        // count and is not used.
        stbi_uc* pixels =
            stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
        if (!pixels) state.SkipWithError("stb_image could not decode the picture");
        benchmark::DoNotOptimize(pixels);
        // Freed within the timed loop, so releasing the pixels counts towards the time. The
        // program's image likewise goes out of scope on each pass.
        stbi_image_free(pixels);
    }
    state.counters["file MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void decodeWithProgram(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    for (auto _ : state) {
        const kavro_engine::DecodedImage image = kavro_engine::decodeImageMemory(bytes.data(), bytes.size());
        if (image.empty()) state.SkipWithError(image.failure.c_str());
        benchmark::DoNotOptimize(image.pixels.get());
    }
    // Size of the encoded input, not of the decoded pixels, in units of 1,048,576 bytes.
    state.counters["file MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void PngStb(benchmark::State& state)
{
    decodeWithStb(state, pngBytes());
}
void PngLibpng(benchmark::State& state)
{
    decodeWithProgram(state, pngBytes());
}
void JpegStb(benchmark::State& state)
{
    decodeWithStb(state, jpegBytes());
}
void JpegLibjpegTurbo(benchmark::State& state)
{
    decodeWithProgram(state, jpegBytes());
}

BENCHMARK(PngStb)->Unit(benchmark::kMillisecond);
BENCHMARK(PngLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegStb)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegLibjpegTurbo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
