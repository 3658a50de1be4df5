// The pure half of preview picking: the read-back window, the nearest covered texel and the
// barycentric weights of a surface point.

#include "render/preview_pick.hpp"

#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_engine {

namespace {

// Texels taken on each side of the clicked pixel. 2 + 1 + 2 gives the 5 of kPickWindowSize, so the
// two values must change together or the click is no longer in the middle.
constexpr uint32_t kPickWindowReach = 2;
constexpr float kPickMinWeightSum = 0.00001f;

} // namespace

uint32_t pickTargetExtent(float size)
{
    const float rounded = std::ceil(size);
    // The negated test also catches NaN, which fails every comparison; converting it to an integer
    // would be undefined. Sizes of zero or below give 1 as well.
    if (!(rounded >= 1.0f)) return 1;
    return static_cast<uint32_t>(rounded);
}

// Both extents must be at least 1, because extent - 1 wraps on zero. On a target 100 wide, a click
// at 50.7 gives x 48, width 5 and pixelX 2; a click at 99 gives x 97, width 3 and pixelX 2; a
// click at 1 gives x 0, width 5 and pixelX 1.
PreviewPickWindow previewPickWindow(uint32_t targetWidth, uint32_t targetHeight, float pickX, float pickY)
{
    const auto clampPixel = [](float value, uint32_t extent) {
        const float floored = std::floor(value);
        if (!(floored > 0.0f)) return 0u; // also a NaN click
        const float last = static_cast<float>(extent - 1);
        // Compared as floats before the cast, so a huge or infinite click ends on the last pixel
        // instead of overflowing the conversion.
        return floored >= last ? extent - 1 : static_cast<uint32_t>(floored);
    };
    const uint32_t px = clampPixel(pickX, targetWidth);
    const uint32_t py = clampPixel(pickY, targetHeight);
    PreviewPickWindow window;
    window.x = px > kPickWindowReach ? px - kPickWindowReach : 0;
    window.y = py > kPickWindowReach ? py - kPickWindowReach : 0;
    window.width = std::min(targetWidth - window.x, kPickWindowSize);
    window.height = std::min(targetHeight - window.y, kPickWindowSize);
    window.pixelX = px - window.x;
    window.pixelY = py - window.y;
    return window;
}

std::optional<uint32_t> nearestCoveredTexel(const uint32_t* texels, const PreviewPickWindow& window)
{
    std::optional<uint32_t> best;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (uint32_t i = 0; i < window.height; ++i) {
        for (uint32_t j = 0; j < window.width; ++j) {
            const uint32_t index = i * window.width + j;
            if (texels[index * 4] == 0) continue;
            // Widened to signed 64 bits first: texels above or left of the click have negative
            // offsets, which would wrap in uint32_t.
            const int64_t dy = static_cast<int64_t>(i) - window.pixelY;
            const int64_t dx = static_cast<int64_t>(j) - window.pixelX;
            const int64_t distance = dy * dy + dx * dx;
            if (distance >= bestDistance) continue; // the first found keeps a tie
            bestDistance = distance;
            best = index;
        }
    }
    return best;
}

namespace {

struct Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

Point toPoint(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

Point operator-(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

bool barycentricOnTriangle(const PreviewMesh& mesh, uint32_t triangle, Vec3 point, Vec3& out)
{
    if (triangle >= mesh.triangles.size()) return false;
    const MeshTriangle& corners = mesh.triangles[triangle];
    // The corner indices are checked before any vertex is read. Every false return leaves out
    // untouched.
    for (uint32_t index : corners)
        if (index >= mesh.vertices.size()) return false;
    const Point a = toPoint(mesh.vertices[corners[0]]);
    const Point e1 = toPoint(mesh.vertices[corners[1]]) - a;
    const Point e2 = toPoint(mesh.vertices[corners[2]]) - a;
    const Point w = toPoint(point) - a;
    const double d11 = dot(e1, e1);
    const double d22 = dot(e2, e2);
    const double d12 = dot(e1, e2);
    // This is the squared length of the cross product of the two edges, so it falls to zero as the
    // triangle collapses. With e1 = (2,0,0), e2 = (0,2,0) and w = (0.5,1,0), den is 16 and the
    // weights are wB 0.25, wC 0.5 and wA 0.25.
    const double den = d22 * d11 - d12 * d12;
    // A triangle whose edges are (nearly) parallel has no usable weights.
    const double tolerance =
        32.0 * std::numeric_limits<double>::epsilon() * std::max(d22 * d11, std::numeric_limits<double>::min());
    if (!std::isfinite(den) || std::fabs(den) <= tolerance) return false;
    const double d1 = dot(w, e1);
    const double d2 = dot(w, e2);
    const double wB = (d22 * d1 - d12 * d2) / den;
    const double wC = (d11 * d2 - d12 * d1) / den;
    const double wA = 1.0 - wB - wC;
    if (!std::isfinite(wA) || !std::isfinite(wB) || !std::isfinite(wC)) return false;
    // A point outside the triangle has a negative weight, which becomes 0 before the rest is
    // rescaled: -0.2, 0.6, 0.6 turns into 0, 0.5, 0.5.
    const auto clampWeight = [](double weight) { return static_cast<float>(std::clamp(weight, 0.0, 1.0)); };
    const float a0 = clampWeight(wA);
    const float b0 = clampWeight(wB);
    const float c0 = clampWeight(wC);
    const float sum = a0 + b0 + c0;
    if (sum <= kPickMinWeightSum) return false;
    out = {a0 / sum, b0 / sum, c0 / sum};
    return true;
}

} // namespace kavro_engine
