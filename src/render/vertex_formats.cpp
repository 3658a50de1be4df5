// Encoders of the packed push-constant fields.

#include "render/vertex_formats.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// clamp(value, 0, 1) x scale, to the nearest integer with halves away from zero. NaN counts as 0.
uint32_t quantizeUnit(float value, float scale)
{
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return static_cast<uint32_t>(std::lround(clamped * scale));
}

} // namespace

float packFillProgress(float a, float b, uint32_t tag)
{
    const uint32_t packed = quantizeUnit(b, 2047.0f) + (quantizeUnit(a, 2047.0f) << 11u) + ((tag & 0xFFu) << 22u);
    return static_cast<float>(packed);
}

float packRgb8(const Vec3& color)
{
    const uint32_t packed =
        quantizeUnit(color.x, 255.0f) + (quantizeUnit(color.y, 255.0f) << 8u) + (quantizeUnit(color.z, 255.0f) << 16u);
    return static_cast<float>(packed);
}

} // namespace kavro_engine
