#pragma once

// How a preview mesh is fitted into a rectangle (thumbnails, the asset preview and its pick share
// it), the push block of that view, and the gizmo and calibration-marker lines of the asset preview.

#include "document/value_types.hpp"
#include "mesh/preview_mesh.hpp"
#include "render/asset_preview_request.hpp"
#include "render/vertex_formats.hpp"

#include <string_view>
#include <vector>

namespace kavro_engine {

// A mesh fitted into a width x height rectangle: its preview bounds fill 232 x 168 of a
// 256 x 192 reference frame.
struct PreviewView {
    float width = 0.0f;
    float height = 0.0f;
    Vec3 center;       // middle of the vertex bounding box
    float fit = 1.0f;  // reference-frame pixels per mesh unit
    float unit = 1.0f; // pixelsPerUnit: 0.36 x the shorter side
    float fitX = 1.0f; // mesh scale in world units per mesh unit, per axis
    float fitY = 1.0f;
    float zoom = 1.0f;  // clamped to 1..8
    Vec3 rotation;      // the view rotation plus the mesh's preview-plane rotation
    float ySign = 1.0f; // -1 mirrors vertically
};

PreviewView previewView(const PreviewMesh& mesh, float width, float height, float zoom, const Vec3& rotation,
                        bool flipY);

// The block every mesh pass of a preview pushes; panX and panY are the view's pan in pixels.
DrawPushConstants previewPushConstants(const PreviewMesh& mesh, const PreviewView& view, float panX, float panY,
                                       float seed);

// Low 32 bits of the 64-bit FNV-1a hash of the key, as a fraction of 2^32.
float previewSeed(std::string_view key);

void appendGizmoLine(std::vector<GizmoVertex>& lines, float x0, float y0, float x1, float y1, const Color4& color);

// Three rings and three axis lines around the rectangle's centre, in rectangle pixels.
void appendRotationGizmo(std::vector<GizmoVertex>& lines, const PreviewView& view, int32_t highlightedAxis);

// The screen position, in rectangle pixels, of a mesh-space point of the view.
Vec2 previewScreenPoint(const PreviewView& view, const Vec3& point, float panX, float panY);

// Circles and crosses at the visible calibration points, or the move arrows at the selected one.
void appendCalibrationMarkers(std::vector<GizmoVertex>& lines, const PreviewView& view,
                              const AssetPreviewVulkanRequest& request);

} // namespace kavro_engine
