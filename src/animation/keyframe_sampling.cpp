#include "animation/keyframe_sampling.hpp"

#include "document/rotation_math.hpp"
#include "document/ticks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace kavro_engine {

namespace {

// The segment around a tick strictly inside the first and last keyframes.
struct Segment {
    const Keyframe* prev = nullptr;
    const Keyframe* next = nullptr;
    float fraction = 0.0f;
    float seconds = 0.0f;
    KeyframeInterpolation interpolation = KeyframeInterpolation::Linear;
};

Segment findSegment(std::span<const Keyframe> keyframes, int64_t tick)
{
    std::size_t index = 1;
    while (index + 1 < keyframes.size() && keyframes[index].timeTick < tick)
        ++index;
    Segment segment;
    segment.prev = &keyframes[index - 1];
    segment.next = &keyframes[index];
    const int64_t length = std::max<int64_t>(segment.next->timeTick - segment.prev->timeTick, 1);
    segment.fraction = static_cast<float>(tick - segment.prev->timeTick) / static_cast<float>(length);
    segment.seconds = static_cast<float>(static_cast<double>(length) / kTicksPerSecond);
    segment.interpolation = segment.prev->outInterpolation == KeyframeInterpolation::Unset
                                ? segment.next->inInterpolation
                                : segment.prev->outInterpolation;
    return segment;
}

Vec3 firstThree(const KeyframeValue& value)
{
    return {value[0], value[1], value[2]};
}

} // namespace

float applyEasing(float f, KeyframeInterpolation interpolation)
{
    switch (interpolation) {
    case KeyframeInterpolation::Constant:
    case KeyframeInterpolation::Step: return 0.0f;
    case KeyframeInterpolation::Smooth: return 3.0f * f * f - 2.0f * f * f * f;
    case KeyframeInterpolation::Cubic: return f * f * f * (f * (6.0f * f - 15.0f) + 10.0f);
    default: return f; // linear, unset and every unlisted name
    }
}

float cubicHermite(float f, float p0, float p1, float m0, float m1, float segmentSeconds)
{
    const float f2 = f * f;
    const float f3 = f2 * f;
    const float h00 = 2.0f * f3 - 3.0f * f2 + 1.0f;
    const float h10 = f3 - 2.0f * f2 + f;
    const float h01 = 3.0f * f2 - 2.0f * f3;
    const float h11 = f3 - f2;
    return h00 * p0 + h10 * m0 * segmentSeconds + h01 * p1 + h11 * m1 * segmentSeconds;
}

namespace {

// A cubic segment's value: each component through the Hermite curve of its keys and tangents.
KeyframeValue cubicSegmentValue(const Segment& segment)
{
    KeyframeValue result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = cubicHermite(segment.fraction, segment.prev->value[i], segment.next->value[i],
                                 segment.prev->outTangent[i], segment.next->inTangent[i], segment.seconds);
    }
    return result;
}

} // namespace

KeyframeValue evaluateKeyframes(std::span<const Keyframe> keyframes, float seconds)
{
    if (keyframes.empty()) return {0.0f, 0.0f, 0.0f, 0.0f};
    const int64_t tick = secondsToTicks(static_cast<double>(seconds));
    if (tick <= keyframes.front().timeTick) return keyframes.front().value;
    if (tick >= keyframes.back().timeTick) return keyframes.back().value;

    const Segment segment = findSegment(keyframes, tick);
    if (segment.interpolation == KeyframeInterpolation::Cubic) return cubicSegmentValue(segment);
    KeyframeValue result{};
    const float g = applyEasing(segment.fraction, segment.interpolation);
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = segment.prev->value[i] + (segment.next->value[i] - segment.prev->value[i]) * g;
    }
    return result;
}

namespace {

bool sameBits(const Vec3& a, const Vec3& b)
{
    return std::bit_cast<std::array<uint32_t, 3>>(a) == std::bit_cast<std::array<uint32_t, 3>>(b);
}

// Rotation sampling with the segment's shortest arc supplied by `arcFor(from, to)`.
template <class ArcFor> Vec3 sampleRotation(std::span<const Keyframe> keyframes, float seconds, ArcFor&& arcFor)
{
    if (keyframes.empty()) return {};
    const int64_t tick = secondsToTicks(static_cast<double>(seconds));
    if (tick <= keyframes.front().timeTick) return firstThree(keyframes.front().value);
    if (tick >= keyframes.back().timeTick) return firstThree(keyframes.back().value);

    const Segment segment = findSegment(keyframes, tick);
    if (segment.interpolation == KeyframeInterpolation::Cubic) return firstThree(cubicSegmentValue(segment));
    const Vec3 from = firstThree(segment.prev->value);
    const Vec3 to = firstThree(segment.next->value);
    const float eased = applyEasing(segment.fraction, segment.interpolation);
    return arcFor(from, to, eased);
}

} // namespace

Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds)
{
    return sampleRotation(keyframes, seconds,
                          [](const Vec3& from, const Vec3& to, float eased) { return slerpEuler(from, to, eased); });
}

Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds, SlerpArc& arc)
{
    return sampleRotation(keyframes, seconds, [&arc](const Vec3& from, const Vec3& to, float eased) {
        // The ends (and a fraction that is not a number) need no arc.
        if (!(eased > 0.0f && eased < 1.0f)) return slerpEuler(from, to, eased);
        if (!sameBits(arc.from, from) || !sameBits(arc.to, to)) arc = slerpArc(from, to);
        return slerpEuler(arc, eased);
    });
}

} // namespace kavro_engine
