/*
 * Converts between Euler angles, quaternions and rotated vectors, and blends two Euler rotations
 * along the shorter arc. A blend turns both ends into quaternions, mixes them, then converts back
 * to Euler angles near a straight-line guess, so that neighbouring samples stay on the same turn.
 * slerpArc holds the work that depends on the two ends alone and slerpInside does the work per
 * sample; both compare the dot product with kSlerpLinearDot, so the two tests must stay the same.
 * The functions keep no state between calls.
 */
#include "document/rotation_math.hpp"

#include "document/document_constants.hpp"

#include <cmath>
#include <numbers>

namespace kavro_engine {

namespace {

// Compared with a squared length, so it corresponds to a length of about 1e-6.
constexpr float kQuatDegenerateLengthSquared = 1e-12f;
// Above this the angle between the quaternions is so small that dividing by its sine loses
// precision, so the blend is linear instead.
constexpr float kSlerpLinearDot = 0.9999999f;
// Beyond this many whole turns the unwrap takes them in one step instead of one at a time.
constexpr float kUnwrapStepwiseTurns = 64.0f;

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Quat& a, const Quat& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace

Quat multiplyQuat(const Quat& a, const Quat& b)
{
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

// Both tests are written as a negated "greater than" so that NaN, which fails every comparison,
// also yields the identity.
Quat normalizeQuat(const Quat& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(n > kQuatDegenerateLengthSquared)) return {};
    const float length = std::sqrt(n);
    if (!(length > 0.0f)) return {};
    const float inverse = 1.0f / length;
    return {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

// Half angles go into each quaternion. The product qz * qy * qx turns about X first, so swapping
// factors changes the result whenever more than one angle is set.
Quat quatFromEuler(const Vec3& e)
{
    const float hx = e.x * 0.5f;
    const float hy = e.y * 0.5f;
    const float hz = e.z * 0.5f;
    const Quat qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    const Quat qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    const Quat qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    return normalizeQuat(multiplyQuat(multiplyQuat(qz, qy), qx));
}

// Computes v + 2w(u × v) + 2u × (u × v) without building a matrix. A quarter turn about Z, q = (0,
// 0, 0.707, 0.707), on (1, 0, 0) gives t = (0, 0.707, 0) and ut = (-0.5, 0, 0), hence (0, 1, 0).
Vec3 rotateVector(const Quat& quat, const Vec3& v)
{
    const Quat q = normalizeQuat(quat);
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = cross(u, v);
    const Vec3 ut = cross(u, t);
    return {v.x + 2.0f * (q.w * t.x + ut.x), v.y + 2.0f * (q.w * t.y + ut.y), v.z + 2.0f * (q.w * t.z + ut.z)};
}

Vec3 rotateByEuler(const Vec3& euler, const Vec3& vector)
{
    return rotateVector(quatFromEuler(euler), vector);
}

// q and -q are the same rotation, so flipping the signs loses nothing: (0, 0, 0.6, -0.8) packs to
// z = -0.6, and w is recovered as +0.8.
Vec3 packQuatXyz(const Quat& quat)
{
    const Quat q = normalizeQuat(quat);
    if (q.w < 0.0f) return {-q.x, -q.y, -q.z};
    return {q.x, q.y, q.z};
}

float unwrapAngleNear(float angle, float reference)
{
    // Already within π (the common case): no step below would move it. Non-finite inputs fail this
    // test and come back unchanged below.
    const float near = angle - reference;
    if (near <= std::numbers::pi_v<float> && near >= -std::numbers::pi_v<float>) return angle;
    if (!std::isfinite(angle) || !std::isfinite(reference)) return angle;
    // Far apart, take the whole turns in one step (a one-turn loop would run for ever once a step of
    // 2π no longer changes the sum); near, step one turn at a time so ordinary results keep their
    // exact float rounding.
    const double difference = static_cast<double>(angle) - static_cast<double>(reference);
    // Angle 1000 near reference 0 gives 159 turns, above 64, so the single step leaves about 0.97.
    // Angle 3.5 gives 1 turn and is left to the loop below, which returns about -2.78.
    const double turns = std::floor((difference + std::numbers::pi_v<float>) / (2.0f * std::numbers::pi_v<float>));
    if (std::fabs(turns) > kUnwrapStepwiseTurns) {
        angle = static_cast<float>(static_cast<double>(reference) +
                                   (difference - turns * (2.0f * std::numbers::pi_v<float>)));
    }
    // These loops also correct a rounding remainder after the single step; the cap of 256 steps
    // guarantees that they end.
    for (int step = 0;
         angle - reference > std::numbers::pi_v<float> && step < 4 * static_cast<int>(kUnwrapStepwiseTurns); ++step) {
        angle -= (2.0f * std::numbers::pi_v<float>);
    }
    for (int step = 0;
         angle - reference < -std::numbers::pi_v<float> && step < 4 * static_cast<int>(kUnwrapStepwiseTurns); ++step) {
        angle += (2.0f * std::numbers::pi_v<float>);
    }
    return angle;
}

Vec3 eulerFromQuat(const Quat& quat, const Vec3& reference)
{
    const Quat q = normalizeQuat(quat);
    const float x = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    float s = 2.0f * (q.w * q.y - q.z * q.x);
    // Rounding can push s just past ±1, where asin would return NaN.
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    // asin stays within a quarter turn of zero, so a Y angle of 2.0 comes back as about 1.14 with
    // X and Z half a turn away: the same rotation in other angles.
    const float y = std::asin(s);
    const float z = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    return {unwrapAngleNear(x, reference.x), unwrapAngleNear(y, reference.y), unwrapAngleNear(z, reference.z)};
}

SlerpArc slerpArc(const Vec3& from, const Vec3& to)
{
    SlerpArc arc;
    arc.from = from;
    arc.to = to;
    arc.q0 = quatFromEuler(from);
    arc.q1 = quatFromEuler(to);
    arc.dot = dot(arc.q0, arc.q1);
    // Negating q1 keeps its rotation but makes the blend take the shorter way round.
    if (arc.dot < 0.0f) {
        arc.q1 = {-arc.q1.x, -arc.q1.y, -arc.q1.z, -arc.q1.w};
        arc.dot = -arc.dot;
    }
    // Rounding can lift dot above 1, where acos is NaN; such values skip this branch. theta and
    // sinTheta then stay 0, and slerpInside never divides by them because it tests dot the same
    // way.
    if (!(arc.dot > kSlerpLinearDot)) {
        arc.theta = std::acos(arc.dot);
        arc.sinTheta = std::sin(arc.theta);
    }
    return arc;
}

namespace {

float clampUnit(float t)
{
    float c = t;
    if (c < 0.0f) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    return c;
}

// The blend at c strictly between the ends.
Vec3 slerpInside(const SlerpArc& arc, float c)
{
    const Quat& q0 = arc.q0;
    const Quat& q1 = arc.q1;
    Quat q;
    if (arc.dot > kSlerpLinearDot) {
        const float a = 1.0f - c;
        q = {a * q0.x + c * q1.x, a * q0.y + c * q1.y, a * q0.z + c * q1.z, a * q0.w + c * q1.w};
    } else {
        const float theta = arc.theta;
        const float s = arc.sinTheta;
        const float w0 = std::sin((1.0f - c) * theta);
        const float w1 = std::sin(c * theta);
        q = {(q0.x * w0 + q1.x * w1) / s, (q0.y * w0 + q1.y * w1) / s, (q0.z * w0 + q1.z * w1) / s,
             (q0.w * w0 + q1.w * w1) / s};
    }
    q = normalizeQuat(q);
    const Vec3& from = arc.from;
    const Vec3& to = arc.to;
    // The componentwise blend of the ends serves only to choose the whole turns of the result.
    const Vec3 reference{from.x + (to.x - from.x) * c, from.y + (to.y - from.y) * c, from.z + (to.z - from.z) * c};
    return eulerFromQuat(q, reference);
}

} // namespace

Vec3 slerpEuler(const SlerpArc& arc, float t)
{
    const float c = clampUnit(t);
    // The ends are returned as given, since a trip through quaternions could alter their rounding
    // or replace them by equivalent angles.
    if (c <= 0.0f) return arc.from;
    if (c >= 1.0f) return arc.to;
    return slerpInside(arc, c);
}

Vec3 slerpEuler(const Vec3& from, const Vec3& to, float t)
{
    const float c = clampUnit(t);
    if (c <= 0.0f) return from;
    if (c >= 1.0f) return to;
    return slerpInside(slerpArc(from, to), c);
}

} // namespace kavro_engine
