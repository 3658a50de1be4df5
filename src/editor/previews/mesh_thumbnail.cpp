// CPU rasteriser of mesh thumbnails: triangles by bounding-box scan with edge functions, edges as
// covered-or-not capsules, straight-alpha blending over a transparent background.

#include "editor/previews/mesh_thumbnail.hpp"

#include "document/rotation_math.hpp"
#include "editor/core/authoring_constants.hpp"
#include "mesh/mesh_bounds.hpp"
#include "mesh/preview_mesh.hpp"
#include "render/png_writer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavro_engine {

namespace {

// Draws a mesh into an RGBA buffer in memory and hands the pixels to the PNG writer.
// renderMeshThumbnail fills the buffer with the background, then drawMesh builds one
// ThumbnailProjection and sends the triangles through it to fillTriangle, followed by the edges to
// drawLine. Both rasterisers clip with pixelSpan, test pixel centres and put covered pixels down
// with blend. There is no depth buffer, so drawing order decides what lies on top: later triangles
// go over earlier ones, and edges go over the fill.
constexpr uint8_t kThumbnailBackground[4] = {25, 27, 32, 0};
constexpr uint8_t kThumbnailEdgeColor[4] = {18, 19, 22, 225};
constexpr uint64_t kThumbnailEdgeBudget = 1200;
constexpr float kThumbnailMarginPixels = 12.0f;
constexpr float kThumbnailEdgeRadiusSquared = 0.7225f; // 0.85 pixel

using Rgba = std::array<uint8_t, 4>;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    // Four bytes per pixel, row after row without padding. Nothing is checked here, so callers
    // must pass indices already clipped by pixelSpan.
    uint8_t* at(int column, int row)
    {
        return pixels.data() +
               (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)) * 4;
    }
};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

uint8_t toByte(float unit)
{
    // The cast drops the fraction: 0.25 gives 63, from 63.75.
    return static_cast<uint8_t>(std::clamp(unit, 0.0f, 1.0f) * 255.0f);
}

// Straight-alpha "over": the source lands on whatever the pixel holds.
void blend(uint8_t* pixel, const Rgba& source)
{
    const float a = static_cast<float>(source[3]) / 255.0f;
    const float b = static_cast<float>(pixel[3]) / 255.0f;
    // Alpha of both layers together. Over an empty pixel b is 0 and out equals a, so the division
    // below gives back the source colour and the background's RGB does not bleed in.
    const float out = a + b * (1.0f - a);
    // Both layers are practically transparent; leaving here avoids dividing by zero.
    if (out <= 1e-4f) return;
    for (std::size_t c = 0; c < 3; ++c) {
        const float value = (static_cast<float>(pixel[c]) * b * (1.0f - a) + static_cast<float>(source[c]) * a) / out;
        pixel[c] = static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
    }
    pixel[3] = toByte(out);
}

// The material's colour, or the background (which leaves no trace) without a material.
Rgba triangleColor(const PreviewMesh& mesh, std::size_t triangle)
{
    if (triangle < mesh.triangleMaterials.size()) {
        const int32_t material = mesh.triangleMaterials[triangle];
        if (material >= 0 && static_cast<std::size_t>(material) < mesh.materials.size()) {
            const Color4& color = mesh.materials[static_cast<std::size_t>(material)].baseColor;
            // An opaque material gets alpha 0.86, so what was drawn before shows through slightly;
            // the 0.25 floor keeps a fully transparent material visible.
            return {toByte(color.r), toByte(color.g), toByte(color.b),
                    toByte(std::clamp(color.a * 0.86f, 0.25f, 1.0f))};
        }
    }
    return {kThumbnailBackground[0], kThumbnailBackground[1], kThumbnailBackground[2], kThumbnailBackground[3]};
}

float edgeFunction(const Point& a, const Point& b, const Point& p)
{
    // Twice the signed area of a, b, p: zero on the line through a and b, with opposite signs on
    // its two sides.
    return (b.y - a.y) * (p.x - a.x) - (p.y - a.y) * (b.x - a.x);
}

// First and last pixel index of a span of coordinates, clipped to the image; empty when first > last.
std::array<int, 2> pixelSpan(float low, float high, int size)
{
    // Clipping is done in float before the casts, so coordinates far outside the image cannot
    // overflow an int. With size 100, -3.2 to 4.1 gives 0 to 5, while 120 to 130 gives 120 and 99,
    // which becomes the empty span.
    const float first = std::max(0.0f, std::floor(low));
    const float last = std::min(static_cast<float>(size - 1), std::ceil(high));
    if (!(first <= last)) return {1, 0};
    return {static_cast<int>(first), static_cast<int>(last)};
}

void fillTriangle(Image& image, const Point& a, const Point& b, const Point& c, const Rgba& color)
{
    // Without area all three edge functions can be zero at once, and the inclusive test below
    // would fill pixels that belong to no triangle.
    if (std::fabs(edgeFunction(a, b, c)) < 0.001f) return;
    const auto columns = pixelSpan(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), image.width);
    const auto rows = pixelSpan(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), image.height);
    for (int row = rows[0]; row <= rows[1]; ++row) {
        for (int column = columns[0]; column <= columns[1]; ++column) {
            const Point p{static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f};
            const float e0 = edgeFunction(b, c, p);
            const float e1 = edgeFunction(c, a, p);
            const float e2 = edgeFunction(a, b, p);
            // Either sign is accepted, so both windings are filled and no back face is culled.
            const bool inside = (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
            if (inside) blend(image.at(column, row), color);
        }
    }
}

void drawLine(Image& image, const Point& a, const Point& b, const Rgba& color)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // lengthSquared is a divisor below, so a segment of almost no length has to stop here.
    if (lengthSquared < 1e-4f) return;
    // The padding of 2 leaves room for the 0.85 pixel radius around the segment.
    const auto columns = pixelSpan(std::min(a.x, b.x) - 2.0f, std::max(a.x, b.x) + 2.0f, image.width);
    const auto rows = pixelSpan(std::min(a.y, b.y) - 2.0f, std::max(a.y, b.y) + 2.0f, image.height);
    for (int row = rows[0]; row <= rows[1]; ++row) {
        for (int column = columns[0]; column <= columns[1]; ++column) {
            const float px = static_cast<float>(column) + 0.5f;
            const float py = static_cast<float>(row) + 0.5f;
            // Nearest position on the segment, clamped to its ends, which makes the caps round.
            // For (0, 0) to (10, 0), the centre (12.5, 0.5) gets t = 1 and lies about 2.55 pixels
            // away, so it stays untouched.
            const float t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / lengthSquared, 0.0f, 1.0f);
            const float ex = px - (a.x + t * dx);
            const float ey = py - (a.y + t * dy);
            if (ex * ex + ey * ey <= kThumbnailEdgeRadiusSquared) blend(image.at(column, row), color);
        }
    }
}

// Centre of the vertices, the fitting scale and the flip: vertex to image pixel.
struct ThumbnailProjection {
    Vec3 centre;
    Vec3 rotation;
    float scale = 1.0f;
    float ySign = 1.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;

    Point operator()(const Vec3& v) const
    {
        // The flip comes before the rotation because it mirrors the model's own y axis, not the
        // image's.
        const Vec3 p{v.x - centre.x, (v.y - centre.y) * ySign, v.z - centre.z};
        const Vec3 r = rotateByEuler(rotation, p);
        // The rotated z is dropped, so there is no perspective. y is subtracted because image rows
        // grow downwards.
        return {r.x * scale + halfWidth, halfHeight - r.y * scale};
    }
};

ThumbnailProjection makeProjection(const PreviewMesh& mesh, bool flipY, int width, int height)
{
    ThumbnailProjection projection;
    projection.centre = boundsCentre(vertexBounds(mesh.vertices));
    projection.rotation = mesh.previewPlaneRotation;
    const float margin = 2.0f * kThumbnailMarginPixels;
    // The smaller fit wins so both dimensions stay inside the margin: a 2 by 1 mesh in 200 by 124
    // pixels gets min(100 / 1, 176 / 2) = 88. The 0.001 floor avoids dividing by zero for a flat
    // mesh.
    projection.scale = std::min((static_cast<float>(height) - margin) / std::max(mesh.boundsHeight, 0.001f),
                                (static_cast<float>(width) - margin) / std::max(mesh.boundsWidth, 0.001f));
    projection.ySign = flipY ? -1.0f : 1.0f;
    projection.halfWidth = static_cast<float>(width) / 2.0f;
    projection.halfHeight = static_cast<float>(height) / 2.0f;
    return projection;
}

void drawMesh(Image& image, const PreviewMesh& mesh, bool flipY, bool edges)
{
    const ThumbnailProjection project = makeProjection(mesh, flipY, image.width, image.height);
    const std::size_t vertexCount = mesh.vertices.size();
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const MeshTriangle& triangle = mesh.triangles[t];
        if (triangle[0] >= vertexCount || triangle[1] >= vertexCount || triangle[2] >= vertexCount) continue;
        // t also indexes triangleMaterials, so skipping a triangle with a bad vertex index must
        // not shift the count.
        fillTriangle(image, project(mesh.vertices[triangle[0]]), project(mesh.vertices[triangle[1]]),
                     project(mesh.vertices[triangle[2]]), triangleColor(mesh, t));
    }
    if (!edges || mesh.edges.empty()) return;
    const Rgba edgeColor{kThumbnailEdgeColor[0], kThumbnailEdgeColor[1], kThumbnailEdgeColor[2],
                         kThumbnailEdgeColor[3]};
    // A dense mesh draws fewer than two budgets of lines however many edges it has.
    const std::size_t stride = std::max<std::size_t>(1, mesh.edges.size() / kThumbnailEdgeBudget);
    for (std::size_t e = 0; e < mesh.edges.size(); e += stride) {
        const MeshEdge& edge = mesh.edges[e];
        if (edge[0] >= vertexCount || edge[1] >= vertexCount) continue;
        drawLine(image, project(mesh.vertices[edge[0]]), project(mesh.vertices[edge[1]]), edgeColor);
    }
}

} // namespace

bool renderMeshThumbnail(const PreviewMesh& mesh, const std::filesystem::path& output, bool flipY, int width,
                         int height, bool edges, const std::vector<std::filesystem::path>& keep)
{
    if (width < 1 || height < 1) return false;
    Image image;
    image.width = width;
    image.height = height;
    // Each factor is widened first, so the product is not computed in int.
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        std::copy(std::begin(kThumbnailBackground), std::end(kThumbnailBackground),
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    if (!mesh.vertices.empty() && !mesh.triangles.empty()) drawMesh(image, mesh, flipY, edges);
    return writeRgbaPngAtomically(image.pixels.data(), width, height, output, keep);
}

} // namespace kavro_engine
