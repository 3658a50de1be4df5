// Depth-field and keyed colour images of depth-sequence frames.

#include "render/depth_frame_images.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// Turns the depth samples and the colour bytes of one frame into RGBA8 pixels. The depth image is
// a plain repacking, while the colour image is keyed by statistics of its own edge. Two passes
// over the same border pixels give first their mean colour and then their mean distance from it.
// Both passes must finish before the alpha loop, which measures each pixel against those results.
struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

Rgb unitColor(const uint8_t* pixel)
{
    return {static_cast<float>(pixel[0]) / 255.0f, static_cast<float>(pixel[1]) / 255.0f,
            static_cast<float>(pixel[2]) / 255.0f};
}

float colorDistance(const Rgb& a, const Rgb& b)
{
    const float dr = a.r - b.r;
    const float dg = a.g - b.g;
    const float db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// Visits every pixel of the outer rings of the given width, each once.
template <typename Visit>
void forEachBorderPixel(const uint8_t* bytes, uint32_t width, uint32_t height, uint32_t border, Visit visit)
{
    for (uint32_t y = 0; y < height; ++y) {
        const bool rowInBorder = y < border || y + border >= height;
        for (uint32_t x = 0; x < width; ++x) {
            if (!rowInBorder && x >= border && x + border < width) {
                // The loop's ++x moves on to width - border, the first pixel of the right border.
                // With width 100 and border 8, x jumps from 8 to 91 and goes on at 92.
                x = width - border - 1; // skip the interior of this row
                continue;
            }
            visit(bytes + (static_cast<size_t>(y) * width + x) * 3u);
        }
    }
}

} // namespace

std::vector<uint8_t> depthFrameFieldImage(const DepthSequenceFrame& frame)
{
    std::vector<uint8_t> pixels(frame.depth.size() * 4u);
    for (size_t i = 0; i < frame.depth.size(); ++i) {
        const uint16_t sample = frame.depth[i];
        // A sample of 0x1234 becomes red 0x12 and green 0x34, so a reader gets it back as red *
        // 256 + green on 0..255 channels.
        pixels[i * 4u + 0] = static_cast<uint8_t>(sample >> 8u);
        pixels[i * 4u + 1] = static_cast<uint8_t>(sample & 0xFFu);
        pixels[i * 4u + 2] = 0;
        pixels[i * 4u + 3] = 255;
    }
    return pixels;
}

std::vector<uint8_t> depthFrameColorImage(const DepthSequenceFrame& frame, float cutoff)
{
    const uint32_t width = frame.colorWidth;
    const uint32_t height = frame.colorHeight;
    const size_t pixelCount = static_cast<size_t>(width) * height;
    // Colour data that is too short gives an empty result, since the loops below read three bytes
    // for each pixel unchecked.
    if (width == 0 || height == 0 || frame.color.size() < pixelCount * 3u) return {};

    const uint8_t* bytes = frame.color.data();
    const uint32_t border = std::max(2u, std::min(width, height) / 12u);

    Rgb sum;
    size_t borderCount = 0;
    forEachBorderPixel(bytes, width, height, border, [&](const uint8_t* pixel) {
        const Rgb c = unitColor(pixel);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
        ++borderCount;
    });
    const float divisor = static_cast<float>(std::max<size_t>(borderCount, 1));
    const Rgb mean{sum.r / divisor, sum.g / divisor, sum.b / divisor};

    float distanceSum = 0.0f;
    forEachBorderPixel(bytes, width, height, border,
                       [&](const uint8_t* pixel) { distanceSum += colorDistance(unitColor(pixel), mean); });
    const float meanDistance = distanceSum / divisor;

    // A noisy border raises the threshold. A uniform border with cutoff 0 gives low 0.035 and
    // softness 0.0252, so alpha is 0 up to 0.035 and full from 0.0602.
    const float low = std::max(meanDistance * 2.2f + 0.035f, cutoff);
    const float softness = std::max(low * 0.72f, 0.025f);
    std::vector<uint8_t> pixels(pixelCount * 4u);
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t* pixel = bytes + i * 3u;
        const float d = colorDistance(unitColor(pixel), mean);
        // The factor is 1 / sqrt(3), which brings the largest RGB distance, black to white, to 1.
        const float a = std::clamp((d * 0.5773503f - low) / softness, 0.0f, 1.0f);
        pixels[i * 4u + 0] = pixel[0];
        pixels[i * 4u + 1] = pixel[1];
        pixels[i * 4u + 2] = pixel[2];
        pixels[i * 4u + 3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
    }
    return pixels;
}

} // namespace kavro_engine
