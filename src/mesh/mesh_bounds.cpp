// The vertex bounding box and the centre and extent read from it.

#include "mesh/mesh_bounds.hpp"

#include <algorithm>

namespace kavro_engine {

MeshBounds vertexBounds(std::span<const Vec3> vertices)
{
    MeshBounds bounds;
    if (vertices.empty()) return bounds;
    bounds.low = vertices.front();
    // Starting from a vertex instead of the origin keeps the box tight: x values 5 and 7 give 5 to
    // 7, not 0 to 7.
    bounds.high = bounds.low;
    bounds.empty = false;
    for (const Vec3& v : vertices) {
        // The bound must stay the first argument: std::min and std::max return it when a
        // comparison with NaN fails.
        bounds.low = {std::min(bounds.low.x, v.x), std::min(bounds.low.y, v.y), std::min(bounds.low.z, v.z)};
        bounds.high = {std::max(bounds.high.x, v.x), std::max(bounds.high.y, v.y), std::max(bounds.high.z, v.z)};
    }
    return bounds;
}

Vec3 boundsCentre(const MeshBounds& bounds)
{
    return {(bounds.low.x + bounds.high.x) * 0.5f, (bounds.low.y + bounds.high.y) * 0.5f,
            (bounds.low.z + bounds.high.z) * 0.5f};
}

Vec3 boundsExtent(const MeshBounds& bounds)
{
    return {bounds.high.x - bounds.low.x, bounds.high.y - bounds.low.y, bounds.high.z - bounds.low.z};
}

} // namespace kavro_engine
