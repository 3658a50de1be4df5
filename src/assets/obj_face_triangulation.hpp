#pragma once

// The triangles the OBJ reader (tinyobjloader) makes of a face when it triangulates while reading: a
// quad split along its shorter diagonal, a larger face cut by the reader's own ear clipping. The OBJ
// loader reads faces whole and takes these triangles for the faces the reader would cut well, so that
// a model keeps the triangles it always had; other faces go to triangulatePolygon.

#include "mesh/polygon_triangulation.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace kavro_engine {

// The reader's triangles of the face whose corners carry the position indices `vertexIndices` (four
// corners or more), over the file's `positions`; corners by their place in the face. An index that is
// negative or not below the position count is the reader's invalid corner: a quad holding one gives
// no triangle, a larger face reads it at (0, 0). The reader's clipping can stop short, leaving the
// rest of the face without triangles. Its cost grows with the cube of the corners: meant for small faces.
std::vector<PolygonTriangle> objReaderFaceTriangles(std::span<const int> vertexIndices,
                                                    std::span<const Vec3> positions);

} // namespace kavro_engine
