#pragma once

// The axis-aligned box around a mesh's vertices: previews, thumbnails, the pencil model and the
// unit-box normalisation all fit and centre meshes by this one box.

#include "document/value_types.hpp"

#include <span>

namespace kavro_engine {

struct MeshBounds {
    Vec3 low;
    Vec3 high;
    bool empty = true; // no vertices: low and high stay at the origin
};

// Grown from the first vertex with std::min and std::max, so a NaN coordinate of a later vertex
// leaves the box as it is, while one in the first vertex stays in it.
MeshBounds vertexBounds(std::span<const Vec3> vertices);
// (low + high) * 0.5 on each axis: the origin for an empty box.
Vec3 boundsCentre(const MeshBounds& bounds);
// high - low on each axis, without a floor: zero for an empty box or a single point.
Vec3 boundsExtent(const MeshBounds& bounds);

} // namespace kavro_engine
