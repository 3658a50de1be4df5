#pragma once

// The interactive preview of one PreviewMesh: thumbnail when idle, a live view while the user
// rotates, pans or zooms it, a reset and a gizmo toggle, the three-ring rotation gizmo and, while a
// pencil model is calibrated, its points with a movable three-axis gizmo. The view of each asset or
// preset lives in a MeshPreviewPose that the caller owns. The geometry is pure and tested headless;
// drawMeshPreview is the thin Dear ImGui layer around it.

#include "document/pencil_calibration_records.hpp"
#include "document/value_types.hpp"
#include "editor/core/mesh_preview_pose.hpp"
#include "render/asset_preview_request.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kavro_engine {

struct PreviewMesh;

// The asset's calibration while the preview is calibrating it; empty otherwise.
struct PencilCalibrationHooks {
    PencilCalibration* calibration = nullptr;
    std::function<void()> beforeChange;
    std::function<void()> changed;
};

using VulkanPreviewCallback = std::function<void(const AssetPreviewVulkanRequest&)>;
using PreviewPngCallback = std::function<void(const AssetPreviewPngRequest&)>;

// Background styles of the editor setting previewBackground.
enum PreviewBackgroundStyle : int32_t {
    kPreviewBackgroundCheckerboard = 0,
    kPreviewBackgroundGray = 1,
    kPreviewBackgroundWhite = 2,
    kPreviewBackgroundCream = 3,
    kPreviewBackgroundGreenscreen = 4,
};

struct MeshPreviewArguments {
    float width = 0.0f;  // non-positive: the available content width
    float height = 0.0f; // non-positive: 120
    bool flipY = false;
    uint64_t texture = 0; // ImGui texture of the thumbnail, 0 for none
    std::string key;
    MeshPreviewPose* pose = nullptr;
    VulkanPreviewCallback requestVulkanPreview;
    bool rotateWithRightButton = false;
    float aspect = 0.0f; // non-positive: 4/3
    int32_t background = kPreviewBackgroundCheckerboard;
    bool edges = false;
    PreviewPngCallback submitPreviewPng;
};

void drawMeshPreview(const PreviewMesh& mesh, const MeshPreviewArguments& args,
                     const PencilCalibrationHooks& calibration);
void drawMeshPreviewNoCallbacks(const PreviewMesh& mesh, const MeshPreviewArguments& args);

// Fills the rectangle (top-left x, y; size w, h) with a background style.
void drawPreviewBackground(float x, float y, float w, float h, int32_t style);

// ----- Geometry -----
struct PreviewRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The widget's size from the requested size and the available width.
PreviewRect meshPreviewWidgetSize(float width, float height, float availableWidth);
// The image area of the aspect, centred in the widget.
PreviewRect meshPreviewImageArea(const PreviewRect& widget, float aspect);
// Rotation, pan or zoom away from the default.
bool previewPoseDiffers(const MeshPreviewPose& pose);
// Wheel zoom about the mouse (dx, dy from the area centre) keeping the point under it in place;
// true when the zoom changed.
bool applyPreviewWheelZoom(MeshPreviewPose& pose, float wheel, float dx, float dy);
// The signed angle from the previous mouse position to the current one around the centre, the short
// way round.
float ringDragAngle(float centreX, float centreY, float mouseX, float mouseY, float lastX, float lastY);
// Thumbnail texture coordinates of the pose's zoom and pan: u0, v0, u1, v1.
std::array<float, 4> previewTextureRange(const MeshPreviewPose* pose, float width, float height);
// The point p of mesh space in the overlay projection of the calibration points.
Vec2 projectCalibrationPoint(const PreviewMesh& mesh, const Vec3& p, const PreviewRect& area,
                             const MeshPreviewPose& pose, bool flipY);

} // namespace kavro_engine
