#pragma once

// Rotations: Euler angles in radians composed as Z * Y * X (turn about X first), and quaternions
// (x, y, z, w) for composition, interpolation and turning points. All arithmetic is in 32-bit floats.

#include "document/value_types.hpp"

#include <numbers>

namespace kavro_engine {

// Factors between degrees and radians, divided in 32-bit floats: kRadiansToDegrees lies one float step
// below the float nearest to 180/π, and generated tree geometry depends on these exact bits.
inline constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
inline constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    bool operator==(const Quat&) const = default;
};

Quat quatFromEuler(const Vec3& euler);
// Unit quaternion; the identity when the squared length is at most 1e-12 or not a number.
Quat normalizeQuat(const Quat& quat);
Vec3 rotateVector(const Quat& quat, const Vec3& vector);
Vec3 rotateByEuler(const Vec3& euler, const Vec3& vector);
// x, y, z of the normalised quaternion with w made non-negative (w = sqrt(1 - x² - y² - z²)).
Vec3 packQuatXyz(const Quat& quat);
// Euler angles of the quaternion, each brought within π of the matching reference angle.
Vec3 eulerFromQuat(const Quat& quat, const Vec3& reference);
// The angle moved by whole turns to within π of the reference; non-finite inputs come back unchanged.
float unwrapAngleNear(float angle, float reference);
// Shortest-arc interpolation; t is clamped to [0, 1] and the ends come back bit for bit.
Vec3 slerpEuler(const Vec3& from, const Vec3& to, float t);

// What a shortest-arc interpolation computes from its two ends alone, kept so that many samples
// between the same ends (a rotation track's segment, frame after frame) skip the ends' quaternions.
struct SlerpArc {
    Vec3 from;
    Vec3 to;
    Quat q0;            // of `from`
    Quat q1;            // of `to`, negated onto q0's side of the sphere
    float dot = 1.0f;   // of q0 and q1, never negative
    float theta = 0.0f; // acos(dot) and its sine, set when the blend is spherical (dot at most 0.9999999)
    float sinTheta = 0.0f;

    // The default arc is the one between two zero rotations.
    bool operator==(const SlerpArc&) const = default;
};

SlerpArc slerpArc(const Vec3& from, const Vec3& to);
// slerpEuler(arc.from, arc.to, t), bit for bit.
Vec3 slerpEuler(const SlerpArc& arc, float t);
// Hamilton product lhs ⊗ rhs (turns by rhs first, then by lhs); not normalised.
Quat multiplyQuat(const Quat& lhs, const Quat& rhs);

} // namespace kavro_engine
