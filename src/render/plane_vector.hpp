#pragma once

// Arithmetic on 2-D points and directions of the scene geometry (world units or pixels).

#include "document/value_types.hpp"

#include <cmath>

namespace kavro_engine {

inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s)
{
    return {a.x * s, a.y * s};
}
inline float planeLength(Vec2 a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}
// Counter-clockwise turn by `angle` radians (world axes, y up).
inline Vec2 rotatePlane(Vec2 a, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// Unit vector along `a`, or `fallback` when `a` is not longer than `minimum`.
inline Vec2 unitOr(Vec2 a, Vec2 fallback, float minimum)
{
    const float length = planeLength(a);
    if (!(length > minimum)) return fallback;
    return a * (1.0f / length);
}

} // namespace kavro_engine
