#pragma once

// Sampling of keyframed tracks: one procedure for object, visual-layer and content tracks. Pure,
// allocation-free; keyframes are expected in non-decreasing tick order and are never sorted here.
// A segment is found by scanning the keys from the start; a caller sampling the same track frame
// after frame may keep a KeyframeSegmentHint, so that a time in the last segment or after it is found
// from that segment on, and only a time before it scans from the start.

#include "document/rotation_math.hpp"
#include "document/track_records.hpp"
#include "document/value_types.hpp"

#include <cstddef>
#include <span>

namespace kavro_engine {

// The eased fraction of a segment: constant/step 0, smooth 3f²-2f³, cubic 6f⁵-15f⁴+10f³, anything
// else (linear, unset and every unlisted name) f.
float applyEasing(float fraction, KeyframeInterpolation interpolation);

// One component of a cubic Hermite segment; tangents are per second and scale by the segment's
// length in seconds.
float cubicHermite(float fraction, float p0, float p1, float m0, float m1, float segmentSeconds);

// The keyframe that ended a track's last sampled segment, with the key storage it was found in. Set
// only on keys found in non-decreasing tick order; any hint may come in (it is checked before use).
struct KeyframeSegmentHint {
    const Keyframe* keys = nullptr;
    std::size_t count = 0;
    std::size_t next = 0; // index of the segment's later keyframe; 0 while no segment is known
};

KeyframeValue evaluateKeyframes(std::span<const Keyframe> keyframes, float seconds);
// The same, bit for bit, for keys in non-decreasing tick order, starting from the segment in `hint`
// and keeping the segment found there.
KeyframeValue evaluateKeyframes(std::span<const Keyframe> keyframes, float seconds, KeyframeSegmentHint& hint);

// Euler rotation of a rotation track: shortest-arc blend, or per-angle Hermite curves in "cubic"
// segments.
Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds);
// The same, bit for bit, keeping the last shortest-arc segment's ends in `arc`: while a track's
// samples stay between the same two key values, the ends are not converted again. Any arc may come
// in (the ends are compared bit for bit before it is used).
Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds, SlerpArc& arc);
// The same with the segment remembered in `hint`, as evaluateKeyframes does.
Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds, SlerpArc& arc,
                               KeyframeSegmentHint& hint);

} // namespace kavro_engine
