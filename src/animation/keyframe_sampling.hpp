#pragma once

// Sampling of keyframed tracks: one procedure for object, visual-layer and content tracks. Pure,
// allocation-free; keyframes are expected in non-decreasing tick order and are never sorted here.

#include "document/rotation_math.hpp"
#include "document/track_records.hpp"
#include "document/value_types.hpp"

#include <span>

namespace kavro_engine {

// The eased fraction of a segment: constant/step 0, smooth 3f²-2f³, cubic 6f⁵-15f⁴+10f³, anything
// else (linear, unset and every unlisted name) f.
float applyEasing(float fraction, KeyframeInterpolation interpolation);

// One component of a cubic Hermite segment; tangents are per second and scale by the segment's
// length in seconds.
float cubicHermite(float fraction, float p0, float p1, float m0, float m1, float segmentSeconds);

KeyframeValue evaluateKeyframes(std::span<const Keyframe> keyframes, float seconds);

// Euler rotation of a rotation track: shortest-arc blend, or per-angle Hermite curves in "cubic"
// segments.
Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds);
// The same, bit for bit, keeping the last shortest-arc segment's ends in `arc`: while a track's
// samples stay between the same two key values, the ends are not converted again. Any arc may come
// in (the ends are compared bit for bit before it is used).
Vec3 evaluateRotationKeyframes(std::span<const Keyframe> keyframes, float seconds, SlerpArc& arc);

} // namespace kavro_engine
