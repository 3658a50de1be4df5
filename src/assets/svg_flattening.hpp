#pragma once

// Flattening the cubic segments of an SVG path into line pieces for a drawing's vertices.

#include "mesh/preview_mesh.hpp"

#include <cstddef>
#include <vector>

namespace kavro_engine {

// The number of line pieces that keeps a cubic segment within `tolerance` of its curve (Wang's bound
// on the second differences of its control points), from 1 to `maxPieces`. A segment whose control
// points sit evenly on its chord, as the parser writes straight lines, takes one piece.
int cubicSegmentPieceCount(const float* points, float tolerance, int maxPieces);

// Appends the vertices of a parsed path (points x0 y0, then three points per cubic segment: two
// controls and the end point), z = 0: its first point, then each segment's pieces, ending exactly on
// the segment's end point.
void appendFlattenedSvgPath(const float* points, int pointCount, float tolerance, int maxPieces,
                            std::vector<Vec3>& vertices);

// The number of vertices appendFlattenedSvgPath adds for the same path, counted without making them:
// a drawing is weighed against the vertex budget before its geometry is built.
std::size_t flattenedSvgPathVertexCount(const float* points, int pointCount, float tolerance, int maxPieces);

} // namespace kavro_engine
