#pragma once

// Turning one polygonal face into triangles: the face is laid onto the plane of its area-weighted
// (Newell) normal and cut by clipping ears, with the reflex corners kept in a grid so that an ear is
// tested against the few corners near it. Where ears come too slowly (spirals, combs), the rest of the
// face is split by a sweep into pieces monotone in height, each cut in linear time. A face of n
// corners takes time near n log n; a face that does not cross itself gets no triangle outside itself.
// Faces that are not simple, flat or folded end without a hang.

#include "document/value_types.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kavro_engine {

// Three corners of a face, by their position in the face's corner list (0 .. corners - 1), in the
// face's own turning order.
using PolygonTriangle = std::array<uint32_t, 3>;

struct PolygonTriangulation {
    // corners - 2 triangles for a face of three corners or more; none for fewer.
    std::vector<PolygonTriangle> triangles;
    // False when the face could not be cut inside itself: a face that crosses itself, lies on a line or
    // a point, or holds a non-finite coordinate. Its last corners were then joined as a fan, which may
    // cover ground outside the face.
    bool insideFace = true;
};

// Triangulates the face whose corners are `corners`, in order.
PolygonTriangulation triangulatePolygon(std::span<const Vec3> corners);

// Whether `triangles` cut the face `corners` into corners - 2 triangles that each turn as the face
// turns about its Newell normal (a flat triangle, of collinear corners, turns neither way and passes):
// a triangle that turns the other way covers ground outside the face.
bool trianglesFollowPolygon(std::span<const Vec3> corners, std::span<const PolygonTriangle> triangles);

} // namespace kavro_engine
