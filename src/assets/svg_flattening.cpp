// Cubic segments to line pieces, with a fixed tolerance in SVG pixels.

#include "assets/svg_flattening.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

// The point of the cubic p0 c1 c2 p1 (x, y pairs) at t.
Vec3 cubicPoint(const float* p, float t)
{
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * u * u * t;
    const float c = 3.0f * u * t * t;
    const float d = t * t * t;
    return Vec3{a * p[0] + b * p[2] + c * p[4] + d * p[6], a * p[1] + b * p[3] + c * p[5] + d * p[7], 0.0f};
}

} // namespace

int cubicSegmentPieceCount(const float* p, float tolerance, int maxPieces)
{
    const double dx1 = static_cast<double>(p[0]) - 2.0 * p[2] + p[4];
    const double dy1 = static_cast<double>(p[1]) - 2.0 * p[3] + p[5];
    const double dx2 = static_cast<double>(p[2]) - 2.0 * p[4] + p[6];
    const double dy2 = static_cast<double>(p[3]) - 2.0 * p[5] + p[7];
    // Squares of float differences cannot overflow a double, so no hypot is needed.
    const double bend = std::sqrt(std::max(dx1 * dx1 + dy1 * dy1, dx2 * dx2 + dy2 * dy2));
    // Wang: n >= sqrt(3 * 2 / 8 * bend / tolerance) pieces keep a cubic within tolerance.
    const double pieces = std::ceil(std::sqrt(0.75 * bend / static_cast<double>(tolerance)));
    if (!(pieces >= 1.0)) return 1; // also NaN coordinates
    return static_cast<int>(std::min(pieces, static_cast<double>(maxPieces)));
}

void appendFlattenedSvgPath(const float* points, int pointCount, float tolerance, int maxPieces,
                            std::vector<Vec3>& vertices)
{
    if (pointCount <= 0) return;
    vertices.push_back(Vec3{points[0], points[1], 0.0f});
    for (int start = 0; start + 3 < pointCount; start += 3) {
        const float* segment = points + 2 * start;
        const int pieces = cubicSegmentPieceCount(segment, tolerance, maxPieces);
        for (int k = 1; k < pieces; ++k)
            vertices.push_back(cubicPoint(segment, static_cast<float>(k) / static_cast<float>(pieces)));
        vertices.push_back(Vec3{segment[6], segment[7], 0.0f});
    }
}

std::size_t flattenedSvgPathVertexCount(const float* points, int pointCount, float tolerance, int maxPieces)
{
    if (pointCount <= 0) return 0;
    std::size_t count = 1;
    for (int start = 0; start + 3 < pointCount; start += 3)
        count += static_cast<std::size_t>(cubicSegmentPieceCount(points + 2 * start, tolerance, maxPieces));
    return count;
}

} // namespace kavro_engine
