#pragma once

// The two requests of the inspector's mesh preview: re-render a thumbnail PNG with the current
// pose, and draw the live preview of a mesh into a rectangle of this frame.

#include "document/value_types.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace kavro_engine {

struct PreviewMesh;

// Render the widget's current pose into the thumbnail file of an asset or a preset.
struct AssetPreviewPngRequest {
    const PreviewMesh* mesh = nullptr;
    std::string key;        // asset id, or the path of a preset file
    float rotationX = 0.0f; // radians
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
    bool flipY = false;
    bool edges = true;
    uint64_t revision = 0; // the pose revision the request belongs to
};

// Draw this live preview into the widget's image area this frame (and optionally pick on it).
struct AssetPreviewVulkanRequest {
    const PreviewMesh* mesh = nullptr;
    std::string key;    // asset id or preset key; the draw uses "preview" when it is empty
    float rectX = 0.0f; // top-left corner; interface pixels from the widget, framebuffer pixels at the draw
    float rectY = 0.0f;
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    float zoom = 1.0f; // clamped to 1..8 by the draw
    float panX = 0.0f; // pixels
    float panY = 0.0f;
    float rotationX = 0.0f; // radians, added to the mesh's preview-plane rotation
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
    bool flipY = false;
    bool edges = false;
    bool gizmoVisible = false;
    int32_t highlightedGizmoAxis = -1;       // 0..2, other values none
    std::array<Vec3, 3> calibrationPoints{}; // tip, back, up in mesh space
    std::array<bool, 3> calibrationPointValid{};
    int32_t activeCalibrationPoint = -1; // the selected marker, -1 none
    bool calibrationEditing = false;     // the move gizmo is shown at the selected marker
    int32_t highlightedPointAxis = -1;   // 0 x, 1 y, 2 z, other values none
    bool pickRequested = false;
    int32_t pickMode = -1; // the calibration point a pick answers
    float pickX = 0.0f;    // pixel inside the rectangle, origin at its top-left corner
    float pickY = 0.0f;
};

} // namespace kavro_engine
