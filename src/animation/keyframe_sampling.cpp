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

// Where a tick falls among non-empty keyframes: at or before the first, at or after the last, or
// strictly between them in the segment that keyframe `next` ends.
struct Placement {
    enum class Where { First, Last, Inside };
    Where where = Where::First;
    std::size_t next = 0;
};

// The first keyframe from `index` on whose tick is at least `tick`, or the last one.
std::size_t firstKeyNotBefore(std::span<const Keyframe> keyframes, int64_t tick, std::size_t index)
{
    while (index + 1 < keyframes.size() && keyframes[index].timeTick < tick)
        ++index;
    return index;
}

// The scan: the first keyframe from the second on whose tick is at least `tick`, or the last one.
Placement scanPlacement(std::span<const Keyframe> keyframes, int64_t tick)
{
    if (tick <= keyframes.front().timeTick) return {Placement::Where::First};
    if (tick >= keyframes.back().timeTick) return {Placement::Where::Last};
    return {Placement::Where::Inside, firstKeyNotBefore(keyframes, tick, 1)};
}

bool ticksInOrder(std::span<const Keyframe> keyframes)
{
    for (std::size_t i = 1; i < keyframes.size(); ++i) {
        if (keyframes[i].timeTick < keyframes[i - 1].timeTick) return false;
    }
    return true;
}

// The scan's answer, found from the hinted segment on when the tick lies past the segment's first
// key. With the keys in order, key h-1 before the tick means every key from the first up to h-1 is
// before it: the tick is not at or before the first key, and the scan would pass the keys from the
// second up to h-1, so it may as well start at h. From there the scan's own steps follow, so a tick
// that stays in its segment costs two comparisons and one that moved on (playback going forward)
// walks only the keys it passed. Earlier ticks go to the scan from the start. A hint is only set on
// key storage found in order, and only used on the storage it was set on.
Placement hintedPlacement(std::span<const Keyframe> keyframes, int64_t tick, KeyframeSegmentHint& hint)
{
    const std::size_t h = hint.next;
    if (hint.keys == keyframes.data() && hint.count == keyframes.size() && h >= 1 && h < keyframes.size() &&
        keyframes[h - 1].timeTick < tick) {
        if (tick < keyframes[h].timeTick) return {Placement::Where::Inside, h};
        if (tick >= keyframes.back().timeTick) return {Placement::Where::Last};
        hint.next = firstKeyNotBefore(keyframes, tick, h);
        return {Placement::Where::Inside, hint.next};
    }
    const Placement placement = scanPlacement(keyframes, tick);
    if (placement.where == Placement::Where::Inside && ticksInOrder(keyframes)) {
        hint = {keyframes.data(), keyframes.size(), placement.next};
    }
    return placement;
}

Placement placeTick(std::span<const Keyframe> keyframes, int64_t tick, KeyframeSegmentHint* hint)
{
    return hint ? hintedPlacement(keyframes, tick, *hint) : scanPlacement(keyframes, tick);
}

// The segment ending at keyframe `index` around a tick strictly inside the first and last keyframes.
Segment segmentEndingAt(std::span<const Keyframe> keyframes, std::size_t index, int64_t tick)
{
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

KeyframeValue sampleKeyframes(std::span<const Keyframe> keyframes, float seconds, KeyframeSegmentHint* hint)
{
    if (keyframes.empty()) return {0.0f, 0.0f, 0.0f, 0.0f};
    const int64_t tick = secondsToTicks(static_cast<double>(seconds));
    const Placement placement = placeTick(keyframes, tick, hint);
    if (placement.where == Placement::Where::First) return keyframes.front().value;
    if (placement.where == Placement::Where::Last) return keyframes.back().value;

    const Segment segment = segmentEndingAt(keyframes, placement.next, tick);
    if (segment.interpolation == KeyframeInterpolation::Cubic) return cubicSegmentValue(segment);
    KeyframeValue result{};
    const float g = applyEasing(segment.fraction, segment.interpolation);
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = segment.prev->value[i] + (segment.next->value[i] - segment.prev->value[i]) * g;
    }
    return result;
}

} // namespace

KeyframeValue evaluateKeyframes(std::span<const Keyframe> keyframes, float seconds)
{
    return sampleKeyframes(keyframes, seconds, nullptr);
}

KeyframeValue evaluateKeyframes(std::span<const Keyframe> keyframes, float seconds, KeyframeSegmentHint& hint)
{
    return sampleKeyframes(keyframes, seconds, &hint);
}

namespace {

bool sameBits(const Vec3& a, const Vec3& b)
{
    return std::bit_cast<std::array<uint32_t, 3>>(a) == std::bit_cast<std::array<uint32_t, 3>>(b);
}

// Rotation sampling with the segment's shortest arc supplied by `arcFor(from, to)`.
template <class ArcFor>
Vec3 sampleRotation(std::span<const Keyframe> keyframes, float seconds, KeyframeSegmentHint* hint, ArcFor&& arcFor)
{
    if (keyframes.empty()) return {};
    const int64_t tick = secondsToTicks(static_cast<double>(seconds));
    const Placement placement = placeTick(keyframes, tick, hint);
    if (placement.where == Placement::Where::First) return firstThree(keyframes.front().value);
    if (placement.where == Placement::Where::Last) return firstThree(keyframes.back().value);

    const Segment segment = segmentEndingAt(keyframes, placement.next, tick);
    if (segment.interpolation == KeyframeInterpolation::Cubic) return firstThree(cubicSegmentValue(segment));
    const Vec3 from = firstThree(segment.prev->value);
    const Vec3 to = firstThree(segment.next->value);
    const float eased = applyEasing(segment.fraction, segment.interpolation);
    return arcFor(from, to, eased);
}

// Shortest-arc blends through the arc kept in `arc`, converting the segment's ends again only when
// they changed.
Vec3 blendThroughArc(SlerpArc& arc, const Vec3& from, const Vec3& to, float eased)
{
    // The ends (and a fraction that is not a number) need no arc.
    if (!(eased > 0.0f && eased < 1.0f)) return slerpEuler(from, to, eased);
    if (!sameBits(arc.from, from) || !sameBits(arc.to, to)) arc = slerpArc(from, to);
    return slerpEuler(arc, eased);
}

} // namespace

Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds)
{
    return sampleRotation(keyframes, seconds, nullptr,
                          [](const Vec3& from, const Vec3& to, float eased) { return slerpEuler(from, to, eased); });
}

Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds, SlerpArc& arc)
{
    return sampleRotation(keyframes, seconds, nullptr, [&arc](const Vec3& from, const Vec3& to, float eased) {
        return blendThroughArc(arc, from, to, eased);
    });
}

Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds, SlerpArc& arc,
                               KeyframeSegmentHint& hint)
{
    return sampleRotation(keyframes, seconds, &hint, [&arc](const Vec3& from, const Vec3& to, float eased) {
        return blendThroughArc(arc, from, to, eased);
    });
}

} // namespace kavro_engine
