#pragma once

// Picking on the asset preview: the pixel window read back around a click, the nearest covered
// texel in it, and the click turned into barycentric weights on its triangle.

#include "document/value_types.hpp"
#include "mesh/preview_mesh.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kavro_engine {

struct PreviewPickResult {
    uint32_t triangle = 0;
    Vec3 barycentric{1.0f, 0.0f, 0.0f}; // weights of the triangle's first, second and third vertex
    bool valid = false;
};

struct PendingPreviewPick {
    std::string previewId;
    int32_t pickSlot = -1; // the calibration point the pick answers
    PreviewPickResult result;
};

// The answer of a pick: the request's id and slot with the result.
using PreviewPick = PendingPreviewPick;

// The at most 5 x 5 texels copied around the clicked pixel, clipped to the target.
struct PreviewPickWindow {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelX = 0; // the clicked pixel inside the window
    uint32_t pixelY = 0;
};

// Target width and height for a preview of this size: max(ceil(size), 1).
uint32_t pickTargetExtent(float size);

// The window around (pickX, pickY) on a targetWidth x targetHeight target; the click is clamped
// into the target first.
PreviewPickWindow previewPickWindow(uint32_t targetWidth, uint32_t targetHeight, float pickX, float pickY);

// Scans the window's texels (4 u32 each, rows of window.width) row by row for a covered one (red
// not 0) nearest to the clicked pixel; the first found wins ties. Its index, or none.
std::optional<uint32_t> nearestCoveredTexel(const uint32_t* texels, const PreviewPickWindow& window);

// Weights of point on triangle t, clamped to 0..1 and renormalised to sum 1. False for a triangle
// or vertex index out of range, a degenerate triangle or a non-finite result.
bool barycentricOnTriangle(const PreviewMesh& mesh, uint32_t triangle, Vec3 point, Vec3& out);

} // namespace kavro_engine
