// The mesh preview widget: pure geometry of its layout, zoom, gizmo and overlay projection, and the
// Dear ImGui layer that reads the mouse, updates the pose and draws.

#include "editor/previews/mesh_preview_widget.hpp"

#include "document/rotation_math.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/previews/pencil_calibration_editor.hpp"
#include "mesh/mesh_bounds.hpp"
#include "mesh/preview_mesh.hpp"
#include "render/pencil_frame.hpp"
#include "editor/core/panels_constants.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_engine {

namespace {

// Shows a mesh as a still picture until the user moves it, then as a live view drawn by the
// renderer callback or, without one, through the ImGui draw list. Each frame drawMeshPreview fills
// a PreviewFrame with layout, hover and gizmo hits, lets the mouse change the caller's
// MeshPreviewPose, sends the picture and live requests and paints the overlays. The pose carries
// drags, dirty marks and revisions from frame to frame, while PreviewFrame is rebuilt each time.
// The steps depend on their order: toolbar clicks and gizmo hits must be known before presses are
// read, and presses before drags.
constexpr const char* kMeshPreviewButtonId = "##asset_mesh_preview";
constexpr float kMeshPreviewMinZoom = 1.0f;
constexpr float kMeshPreviewMaxZoom = 8.0f;
constexpr float kMeshPreviewWheelZoomRate = 0.18f;
constexpr float kMeshPreviewRotateRate = 0.012f;
constexpr float kPointGizmoHandleLength = 44.0f;
constexpr const char* kGizmoToggleTooltip = "Independent rotation axes";
constexpr const char* kGizmoToggleDisabledTooltip =
    "Independent rotation gizmo is disabled while placing calibration points";
constexpr const char* kResetPoseTooltip = "Reset pose (rotation, pan and zoom)";
constexpr const char* kResetPoseIdleTooltip = "Preview pose is already at its default";
constexpr const char* kNoFilledTrianglesText = "No filled triangles";

} // namespace

// ----- Geometry -----

PreviewRect meshPreviewWidgetSize(float width, float height, float availableWidth)
{
    // A width or height of zero or less asks for the default. The position stays 0, 0 until the
    // caller places the rectangle.
    return {0.0f, 0.0f, width > 0.0f ? width : availableWidth, height > 0.0f ? height : kMeshPreviewDefaultHeight};
}

PreviewRect meshPreviewImageArea(const PreviewRect& widget, float aspect)
{
    const float a = aspect > 0.0f ? aspect : kMeshPreviewDefaultAspect;
    PreviewRect area;
    // The tighter side decides, so the whole picture fits and is centred. A 400 by 200 widget with
    // aspect 1.5 has ratio 2, so the height is kept, the width becomes 300 and x moves in by 50.
    if (a < widget.width / std::max(widget.height, 1.0f)) {
        area.height = widget.height;
        area.width = widget.height * a;
    } else {
        area.width = widget.width;
        area.height = widget.width / a;
    }
    area.x = widget.x + (widget.width - area.width) * 0.5f;
    area.y = widget.y + (widget.height - area.height) * 0.5f;
    return area;
}

bool previewPoseDiffers(const MeshPreviewPose& pose)
{
    // The tolerances swallow float residue: 1e-4 for angles and zoom, 0.01 pixel for pan. The
    // reset button is active only when one of them is exceeded.
    return std::fabs(pose.rotationX) > 1e-4f || std::fabs(pose.rotationY) > 1e-4f ||
           std::fabs(pose.rotationZ) > 1e-4f || std::fabs(pose.panX) > 0.01f || std::fabs(pose.panY) > 0.01f ||
           std::fabs(pose.zoom - 1.0f) > 1e-4f;
}

namespace {

float clampZoom(float zoom)
{
    return std::clamp(zoom, kMeshPreviewMinZoom, kMeshPreviewMaxZoom);
}

} // namespace

bool applyPreviewWheelZoom(MeshPreviewPose& pose, float wheel, float dx, float dy)
{
    if (std::fabs(wheel) <= 1e-4f) return false;
    const float z0 = clampZoom(pose.zoom);
    // The exponential makes steps multiply, so one notch in and one out cancel unless the clamp
    // cuts in. One notch is a factor of about 1.197, and twelve notches lead from 1 to the limit
    // of 8.
    const float z1 = clampZoom(std::exp(wheel * kMeshPreviewWheelZoomRate) * z0);
    // At a zoom limit further wheel turns change nothing, so the pose is not marked as changed and
    // the still picture is not replaced.
    if (std::fabs(z1 - z0) <= 1e-4f) return false;
    pose.zoom = z1;
    // The point under the mouse stays where it is.
    pose.panX = dx - z1 * (dx - pose.panX) / z0;
    // Example: dy 50, panY 0 and zoom 1 to 2 give 50 - 2 * 50 / 1 = -50. The picture point that
    // was 50 below the centre is now drawn at -50 + 2 * 50 = 50, still under the mouse.
    pose.panY = dy - z1 * (dy - pose.panY) / z0;
    // Zooming out to 1 drops the pan, which brings the picture back to the centre.
    if (z1 <= 1.0001f) {
        pose.panX = 0.0f;
        pose.panY = 0.0f;
    }
    pose.poseChanged = true;
    pose.live = true;
    return true;
}

float ringDragAngle(float centreX, float centreY, float mouseX, float mouseY, float lastX, float lastY)
{
    constexpr float pi = std::numbers::pi_v<float>;
    float angle = std::atan2(mouseY - centreY, mouseX - centreX) - std::atan2(lastY - centreY, lastX - centreX);
    // Each atan2 lies within -pi to pi, so their difference is off by one full turn at most and a
    // single correction is enough. Moving from 3.1 to -3.1 gives -6.2, which becomes about 0.083
    // instead of almost a whole turn backwards.
    if (angle > pi)
        angle -= 2.0f * pi;
    else if (angle < -pi)
        angle += 2.0f * pi;
    return angle;
}

std::array<float, 4> previewTextureRange(const MeshPreviewPose* pose, float width, float height)
{
    if (!pose) return {0.0f, 0.0f, 1.0f, 1.0f};
    const float z = clampZoom(pose->zoom);
    const float panU = pose->panX / std::max(width, 1e-4f);
    const float panV = pose->panY / std::max(height, 1e-4f);
    // This inverts zoom and pan: the corners of the image area are mapped back to texture
    // coordinates. Zoom 2 without pan shows 0.25 to 0.75; a pan of a tenth of the width to the
    // right shows 0.2 to 0.7, so the picture moves with the mouse.
    return {(-0.5f - panU) / z + 0.5f, (-0.5f - panV) / z + 0.5f, (0.5f - panU) / z + 0.5f, (0.5f - panV) / z + 0.5f};
}

namespace {

Vec3 viewRotation(const PreviewMesh& mesh, const MeshPreviewPose& pose)
{
    // The mesh's own plane rotation is added to the user's angles one by one, so a pose of all
    // zeros shows the mesh in its own base orientation.
    return {pose.rotationX + mesh.previewPlaneRotation.x, pose.rotationY + mesh.previewPlaneRotation.y,
            pose.rotationZ + mesh.previewPlaneRotation.z};
}

Vec3 vertexCentre(const PreviewMesh& mesh)
{
    return boundsCentre(vertexBounds(mesh.vertices));
}

// q = p - centre, y times the flip sign, turned by the view rotation.
Vec3 viewPoint(const Vec3& p, const Vec3& centre, const Vec3& rotation, float ySign)
{
    return rotateByEuler(rotation, Vec3{p.x - centre.x, (p.y - centre.y) * ySign, p.z - centre.z});
}

} // namespace

Vec2 projectCalibrationPoint(const PreviewMesh& mesh, const Vec3& p, const PreviewRect& area,
                             const MeshPreviewPose& pose, bool flipY)
{
    const float z = clampZoom(pose.zoom);
    // The mesh is fitted into 168 by 232 units (height by width) of a 256 by 192 frame, which is
    // then stretched to the area. Bounds of 2 by 2 give min(84, 116) = 84; in a 512 by 384 area at
    // zoom 1 that is 168 pixels per mesh unit on both axes.
    const float f = std::min(168.0f / std::max(mesh.boundsHeight, 1e-4f), 232.0f / std::max(mesh.boundsWidth, 1e-4f));
    const float scaleX = area.width / 256.0f * f * z;
    const float scaleY = area.height / 192.0f * f * z;
    const Vec3 q = viewPoint(p, vertexCentre(mesh), viewRotation(mesh, pose), flipY ? -1.0f : 1.0f);
    // View y points up the picture, screen y down; the pan is a screen offset.
    return {q.x * scaleX + area.x + area.width * 0.5f + pose.panX,
            area.y + area.height * 0.5f - q.y * scaleY + pose.panY};
}

// ----- Dear ImGui layer -----

namespace {

constexpr ImU32 kAxisColors[3] = {IM_COL32(235, 75, 75, 255), IM_COL32(80, 220, 110, 255), IM_COL32(80, 145, 255, 255)};
constexpr const char* kAxisLabels[3] = {"X", "Y", "Z"};

ImVec2 add(ImVec2 a, ImVec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
ImVec2 scaled(ImVec2 a, float s)
{
    return {a.x * s, a.y * s};
}

float segmentDistanceSquared(ImVec2 p, ImVec2 a, ImVec2 b)
{
    // Projects p onto the line and clamps t to the segment, so beyond an end the distance is that
    // to the end point. A segment of zero length counts as the point a. The result is squared, so
    // callers compare it with squared pixel limits.
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = lengthSquared > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = p.x - (a.x + t * dx);
    const float ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

ImVec2 normalisedOr(float x, float y, ImVec2 fallback)
{
    const float length = std::sqrt(x * x + y * y);
    if (length < 0.001f) return fallback;
    return {x / length, y / length};
}

constexpr ImVec2 kFallbackDirections[3] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {-0.707f, 0.707f}};

// The rotation gizmo for one frame: ring radii in pixels and unit screen directions of the axes.
// -1 means nothing is hit. ringHit is kept apart from hovered because a ring and a straight handle
// turn mouse movement into an angle in different ways.
struct GizmoFrame {
    ImVec2 centre;
    float radius = 0.0f;
    float rings[3] = {};
    ImVec2 directions[3];
    int ringHit = -1;
    int hovered = -1;
};

// The move gizmo of the calibration point being edited. lengths holds the pixels one mesh unit
// covers along each axis, which turns mouse pixels into mesh units; a value near 0 means the axis
// faces the viewer and cannot be dragged.
struct PointGizmo {
    bool shown = false;
    ImVec2 screen;
    ImVec2 directions[3];
    float lengths[3] = {};
    int hovered = -1;
};

// Everything one frame of the widget works with.
struct PreviewFrame {
    // The references borrow drawMeshPreview's arguments, so a frame must not outlive that call.
    const PreviewMesh& mesh;
    const MeshPreviewArguments& args;
    const PencilCalibrationHooks& hooks;
    MeshPreviewPose* pose = nullptr;
    ImDrawList* draw = nullptr;
    ImVec2 areaMin;
    ImVec2 areaMax;
    PreviewRect area;
    ImVec2 mouse;
    bool hovered = false;
    bool calibrating = false;
    // Set by a click on a toolbar square, even one without effect, so that handlePresses does not
    // start a drag on the image below it.
    bool toolbarClicked = false;
    float ySign = 1.0f;
    ImGuiMouseButton rotateButton = ImGuiMouseButton_Left;
    ImGuiMouseButton panButton = ImGuiMouseButton_Right;
    GizmoFrame gizmo;
    PointGizmo point;

    bool hasVertices() const { return !mesh.vertices.empty(); }
    bool hasTriangles() const { return !mesh.vertices.empty() && !mesh.triangles.empty(); }
    ImVec2 centre() const { return {(areaMin.x + areaMax.x) * 0.5f, (areaMin.y + areaMax.y) * 0.5f}; }
    // Reads through pose, so it may only be called once the pose is known to be set.
    ImVec2 project(const Vec3& p) const
    {
        const Vec2 s = projectCalibrationPoint(mesh, p, area, *pose, args.flipY);
        return {s.x, s.y};
    }
};

bool insideRect(ImVec2 p, ImVec2 min, ImVec2 max)
{
    // The right and lower edges are outside. A rectangle with max below min holds no point, which
    // is what a toolbar square clipped away completely turns into.
    return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
}

void gizmoToggleRect(const PreviewFrame& f, ImVec2& min, ImVec2& max)
{
    min = {f.areaMax.x - 34.0f, f.areaMin.y + 6.0f};
    max = {f.areaMax.x - 6.0f, f.areaMin.y + 34.0f};
}

void resetRect(const PreviewFrame& f, ImVec2& min, ImVec2& max)
{
    // Both squares measure 28 pixels with a gap of 6 between them. With the area ending at x 400,
    // reset covers 332 to 360 and the toggle 366 to 394.
    min = {f.areaMax.x - 68.0f, f.areaMin.y + 6.0f};
    max = {f.areaMax.x - 40.0f, f.areaMin.y + 34.0f};
}

// A toolbar square is hovered only with a pose, over the widget and inside the window's clip.
bool toolbarHovered(const PreviewFrame& f, ImVec2 min, ImVec2 max)
{
    if (!f.pose || !f.hovered) return false;
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    ImRect square(min, max);
    square.ClipWith(clip);
    return insideRect(f.mouse, square.Min, square.Max);
}

void endGizmoDrag(MeshPreviewPose& pose)
{
    pose.gizmoDragging = false;
    pose.gizmoRingDrag = false;
    pose.gizmoAxis = -1;
}

void sendPng(PreviewFrame& f, float x, float y, float z)
{
    // The caller must have checked that submitPreviewPng is set. The request carries the revision
    // it was made for, so a later turn, which raises pose.revision, leaves submittedRevision
    // behind. While pngRequested is set, handleIdle does not end the live view.
    MeshPreviewPose& pose = *f.pose;
    pose.submittedRevision = pose.revision;
    f.args.submitPreviewPng(
        AssetPreviewPngRequest{&f.mesh, f.args.key, x, y, z, f.args.flipY, f.args.edges, pose.submittedRevision});
    pose.rotationDirty = false;
    pose.pngRequested = true;
}

void drawImage(PreviewFrame& f)
{
    drawPreviewBackground(f.areaMin.x, f.areaMin.y, f.area.width, f.area.height, f.args.background);
    if (f.args.texture != 0) {
        // Zoom and pan act on the still texture through its coordinates, so they need no newly
        // rendered picture; only a rotation does.
        const std::array<float, 4> uv = previewTextureRange(f.pose, f.area.width, f.area.height);
        f.draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(f.args.texture)), f.areaMin, f.areaMax,
                         ImVec2(uv[0], uv[1]), ImVec2(uv[2], uv[3]));
    }
    f.draw->AddRect(f.areaMin, f.areaMax, IM_COL32(78, 82, 92, 255), 4.0f, 0, 1.0f);
}

void handleToolbar(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    ImVec2 gizmoMin, gizmoMax, resetMin, resetMax;
    gizmoToggleRect(f, gizmoMin, gizmoMax);
    resetRect(f, resetMin, resetMax);
    const bool overGizmo = toolbarHovered(f, gizmoMin, gizmoMax);
    const bool overReset = toolbarHovered(f, resetMin, resetMax);
    const bool differs = previewPoseDiffers(pose);
    const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    if (overGizmo && clicked) {
        f.toolbarClicked = true;
        // While calibration points are being placed the toggle does nothing but show its other
        // tooltip. Otherwise switching modes ends a running rotation, as the two modes read the
        // drag differently.
        if (!pose.placingCalibration) {
            pose.gizmoEnabled = !pose.gizmoEnabled;
            endGizmoDrag(pose);
            pose.rotating = false;
        }
    }
    if (overGizmo) ImGui::SetTooltip("%s", pose.placingCalibration ? kGizmoToggleDisabledTooltip : kGizmoToggleTooltip);
    if (overReset) ImGui::SetTooltip("%s", differs ? kResetPoseTooltip : kResetPoseIdleTooltip);
    if (overReset && clicked) {
        f.toolbarClicked = true;
        if (differs) {
            pose.zoom = 1.0f;
            pose.panX = pose.panY = 0.0f;
            pose.rotationX = pose.rotationY = pose.rotationZ = 0.0f;
            pose.rotating = pose.panning = false;
            endGizmoDrag(pose);
            pose.poseChanged = true;
            pose.live = true;
            // The revision must rise before sendPng copies it, or the picture of the reset pose
            // would carry the number of the old one.
            ++pose.revision;
            // The reset picture is requested at once, not when the mouse leaves. Without a
            // callback or triangles the pose stays dirty, and handleIdle sends the request as soon
            // as both are there.
            if (f.args.submitPreviewPng && f.hasTriangles())
                sendPng(f, 0.0f, 0.0f, 0.0f);
            else
                pose.rotationDirty = true;
        }
    }
    if (pose.placingCalibration) pose.gizmoEnabled = false;
}

void computeGizmo(PreviewFrame& f)
{
    const MeshPreviewPose& pose = *f.pose;
    GizmoFrame& g = f.gizmo;
    g.centre = f.centre();
    // The gizmo takes 24% of the shorter side within 28 to 72 pixels: an area of 400 by 300 gives
    // 72, one of 200 by 100 gives 24 and is raised to 28. At 72 the rings lie at about 52, 68 and
    // 84 pixels.
    g.radius = std::clamp(std::min(f.area.width, f.area.height) * 0.24f, 28.0f, 72.0f);
    g.rings[0] = 0.72f * g.radius;
    g.rings[1] = 0.94f * g.radius;
    g.rings[2] = 1.16f * g.radius;
    const Vec3 rotation = viewRotation(f.mesh, pose);
    // The Y axis is mirrored together with the mesh, so the handle points the way the shown mesh
    // does.
    const Vec3 units[3] = {{1, 0, 0}, {0, f.ySign, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        const Vec3 d = rotateByEuler(rotation, units[k]);
        g.directions[k] = normalisedOr(d.x, -d.y, kFallbackDirections[k]); // view y up, screen y down
    }
    // The directions are computed before this exit because a drag that has left the widget still
    // needs them. Only the hit test depends on hovering.
    if (!pose.gizmoEnabled || !f.hovered) return;
    const float mouseDistance = std::hypot(f.mouse.x - g.centre.x, f.mouse.y - g.centre.y);
    // A ring is caught within 9 pixels. The handle limit is a squared distance, so 100 means 10
    // pixels.
    float bestRing = 9.0f;
    float bestHandle = 100.0f;
    int handleHit = -1;
    for (int k = 0; k < 3; ++k) {
        const float ring = std::fabs(mouseDistance - g.rings[k]);
        if (ring < bestRing) {
            bestRing = ring;
            g.ringHit = k;
        }
        const float handle =
            segmentDistanceSquared(f.mouse, g.centre, add(g.centre, scaled(g.directions[k], g.radius)));
        if (handle < bestHandle) {
            bestHandle = handle;
            handleHit = k;
        }
    }
    // A ring within reach wins over a handle, even when the handle is nearer to the mouse.
    g.hovered = g.ringHit != -1 ? g.ringHit : handleHit;
}

void computePointGizmo(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    if (!f.calibrating) return;
    // The slot is loaded before pointSlotLoaded is tested below. If that test fails, shown stays
    // false and the lengths stay 0, so handleDrags cannot move a point either.
    loadCalibrationSlot(f.mesh, *f.hooks.calibration, pose, pose.calibrationPoint);
    const int index = pose.calibrationPoint;
    if (!pose.pointEditing || index < 0 || index > 2 || !pose.pointSlotLoaded[static_cast<std::size_t>(index)]) return;
    PointGizmo& g = f.point;
    g.shown = true;
    const Vec3 p = pose.pointSlots[static_cast<std::size_t>(index)];
    g.screen = f.project(p);
    const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float best = 121.0f;
    for (int k = 0; k < 3; ++k) {
        // The end point lies one mesh unit along the axis, so its distance on screen is the scale
        // of that axis at the current rotation and zoom. The flip needs no care here because
        // project applies it.
        const ImVec2 end = f.project(Vec3{p.x + units[k].x, p.y + units[k].y, p.z + units[k].z});
        const float dx = end.x - g.screen.x;
        const float dy = end.y - g.screen.y;
        g.lengths[k] = std::sqrt(dx * dx + dy * dy);
        g.directions[k] = g.lengths[k] < 0.001f ? kFallbackDirections[k] : ImVec2(dx / g.lengths[k], dy / g.lengths[k]);
        if (!f.hovered || g.lengths[k] < 0.001f) continue;
        // The handle has a fixed length on screen whatever the zoom, unlike lengths[k]. It is
        // caught within 11 pixels, the root of the 121 above.
        const float distance =
            segmentDistanceSquared(f.mouse, g.screen, add(g.screen, scaled(g.directions[k], kPointGizmoHandleLength)));
        if (distance < best) {
            best = distance;
            g.hovered = k;
        }
    }
}

void addRotation(MeshPreviewPose& pose, int axis, float angle)
{
    float* angles[3] = {&pose.rotationX, &pose.rotationY, &pose.rotationZ};
    if (axis >= 0 && axis <= 2) *angles[axis] += angle;
}

void handlePresses(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    // A point handle comes first and always uses the left button, even when rotation is on the
    // right one. It stops rotating and panning so that one movement does not do two things.
    if (f.point.shown && f.point.hovered != -1 && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        pose.pointDragging = true;
        pose.pointDragAxis = f.point.hovered;
        pose.live = true;
        pose.lastMouseX = f.mouse.x;
        pose.lastMouseY = f.mouse.y;
        pose.rotating = pose.panning = false;
    }
    const bool free = !pose.pointDragging && f.point.hovered == -1 && !f.toolbarClicked && f.hovered;
    if (!free) return;
    // While points are placed, a left click that does not move becomes a pick of the surface point
    // under it (see handlePickClick); a drag still rotates.
    if (f.calibrating && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) pose.pickArmed = true;
    // A press arms its drag; the live view takes the thumbnail's place only once the drag moves the
    // pose, so a click that does not move (a right click looking for a menu) leaves the picture as it is.
    if (ImGui::IsMouseClicked(f.panButton)) {
        // Storing the mouse position at the press makes the first drag step start from zero;
        // otherwise the pose would jump by the distance from the last drag's end.
        pose.lastMouseX = f.mouse.x;
        pose.lastMouseY = f.mouse.y;
        pose.rotating = false;
        pose.panning = true;
    }
    if (!ImGui::IsMouseClicked(f.rotateButton)) return;
    // Without the gizmo a press anywhere on the free image rotates. With it, the press must hit a
    // ring or handle, and one beside them does nothing.
    if (!pose.gizmoEnabled) {
        pose.lastMouseX = f.mouse.x;
        pose.lastMouseY = f.mouse.y;
        pose.rotating = true;
        endGizmoDrag(pose);
    } else if (f.gizmo.hovered != -1) {
        pose.lastMouseX = f.mouse.x;
        pose.lastMouseY = f.mouse.y;
        pose.rotating = false;
        pose.gizmoDragging = true;
        pose.gizmoRingDrag = f.gizmo.ringHit != -1;
        pose.gizmoAxis = f.gizmo.hovered;
    }
}

void markRotated(MeshPreviewPose& pose)
{
    // The still picture shows the old angles, so the live view takes over, and rotationDirty makes
    // handleIdle ask for a new picture later. The raised revision tells this pose from the one
    // last submitted.
    pose.live = true;
    pose.rotationDirty = true;
    pose.poseChanged = true;
    ++pose.revision;
}

void handleDrags(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    const float dx = f.mouse.x - pose.lastMouseX;
    const float dy = f.mouse.y - pose.lastMouseY;
    const int axis = pose.pointDragAxis;
    // Of point, gizmo and free rotation one at most runs per frame, in this order. The length test
    // also guards the division below.
    if (pose.pointDragging && ImGui::IsMouseDown(ImGuiMouseButton_Left) && axis >= 0 && axis <= 2 &&
        f.point.lengths[axis] > 0.001f) {
        // The movement along the handle, in pixels, is divided by the pixels per mesh unit: 42
        // pixels along an axis that shows 168 per unit move the point by 0.25. The change goes to
        // the slot in the pose, not to the calibration.
        const ImVec2 d = f.point.directions[axis];
        Vec3& slot = pose.pointSlots[static_cast<std::size_t>(pose.calibrationPoint)];
        float* components[3] = {&slot.x, &slot.y, &slot.z};
        *components[axis] += (dy * d.y + dx * d.x) / f.point.lengths[axis];
    } else if (pose.gizmoDragging && ImGui::IsMouseDown(f.rotateButton)) {
        const GizmoFrame& g = f.gizmo;
        float angle = 0.0f;
        if (pose.gizmoRingDrag) {
            angle = ringDragAngle(g.centre.x, g.centre.y, f.mouse.x, f.mouse.y, pose.lastMouseX, pose.lastMouseY);
        } else if (pose.gizmoAxis >= 0 && pose.gizmoAxis <= 2) {
            const ImVec2 d = g.directions[pose.gizmoAxis];
            // Only movement across the handle turns the mesh; pixels over radius give radians.
            // With the handle pointing right and a radius of 72, moving the mouse 7.2 pixels down
            // gives 0.1.
            angle = (dy * d.x - dx * d.y) / std::max(g.radius, 1.0f);
        }
        addRotation(pose, pose.gizmoAxis, angle);
        if (std::fabs(angle) > 1e-4f) markRotated(pose);
    } else if (pose.rotating && ImGui::IsMouseDown(f.rotateButton)) {
        // Sideways movement turns about Y and up or down about X, at 0.012 radians per pixel, so
        // 100 pixels give 1.2.
        pose.rotationY += dx * kMeshPreviewRotateRate;
        pose.rotationX += dy * kMeshPreviewRotateRate;
        if (std::fabs(dx) > 1e-4f || std::fabs(dy) > 1e-4f) markRotated(pose);
    }
    // Panning stands outside the chain above and so can run beside a rotation. It does not set
    // rotationDirty, as the finished picture can be shifted without rendering it again.
    if (pose.panning && ImGui::IsMouseDown(f.panButton)) {
        pose.panX += dx;
        pose.panY += dy;
        if (std::fabs(dx) > 1e-4f || std::fabs(dy) > 1e-4f) {
            pose.poseChanged = true;
            pose.live = true;
        }
    }
    // The position is renewed after its use, so the next frame measures only the new movement.
    if (pose.rotating || pose.panning || pose.gizmoDragging || pose.pointDragging) {
        pose.lastMouseX = f.mouse.x;
        pose.lastMouseY = f.mouse.y;
    }
    // Button states are read every frame of a drag, so a release outside the widget ends it too.
    if (!ImGui::IsMouseDown(f.rotateButton)) {
        pose.rotating = false;
        endGizmoDrag(pose);
    }
    if (!ImGui::IsMouseDown(f.panButton)) pose.panning = false;
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        pose.pointDragging = false;
        pose.pointDragAxis = -1;
    }
}

// A click (the left button released near where it went down) on the image while placing points
// queues a pick for the point being placed; the renderer answers it after the frame.
void handlePickClick(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    if (!pose.pickArmed || !ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return;
    // Disarmed on each release, whether or not the pick goes through, so a refused click cannot
    // become a pick later.
    pose.pickArmed = false;
    const ImGuiIO& io = ImGui::GetIO();
    const float threshold = io.MouseDragThreshold;
    // This is the greatest squared distance since the press, not the final one, so dragging away
    // and coming back does not count as a click.
    if (io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] > threshold * threshold) return;
    // One pick is under way at a time: pickPending is set when the request goes out and blocks
    // further clicks while it stays set. Without the renderer callback nobody could answer a pick.
    if (!f.calibrating || pose.pickPending || !f.args.requestVulkanPreview) return;
    if (!insideRect(f.mouse, f.areaMin, f.areaMax)) return;
    pose.pickQueued = true;
    pose.pickX = f.mouse.x - f.areaMin.x;
    pose.pickY = f.mouse.y - f.areaMin.y;
}

void handleInteraction(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    // The widget takes the wheel so that the window under it does not scroll.
    ImGui::SetItemKeyOwner(ImGuiKey_MouseWheelY);
    ImGui::SetItemKeyOwner(ImGuiKey_MouseWheelX);
    const ImVec2 centre = f.centre();
    // The mouse is passed relative to the centre of the image, the same origin the pan is measured
    // from.
    applyPreviewWheelZoom(pose, ImGui::GetIO().MouseWheel, f.mouse.x - centre.x, f.mouse.y - centre.y);
    // Presses come before drags because they store the start position the drag reads, and before
    // the pick, which they arm.
    handlePresses(f);
    handleDrags(f);
    handlePickClick(f);
}

void handleIdle(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    // Runs when the mouse is off the widget and no drag is active, so a long turn costs one
    // picture at its end instead of one per step. sendPng clears rotationDirty, so the next idle
    // frame does not ask again.
    if (pose.rotationDirty && f.args.submitPreviewPng && f.hasTriangles()) {
        sendPng(f, pose.rotationX, pose.rotationY, pose.rotationZ);
        pose.live = true;
    } else if (f.calibrating) {
        // While points are placed the live view stays on. Otherwise it ends here unless a picture
        // has been requested, and the still texture shows again.
        pose.live = true;
    } else if (!pose.pngRequested) {
        pose.live = false;
    }
    pose.rotating = pose.panning = false;
    endGizmoDrag(pose);
    pose.pointDragging = false;
    pose.pointDragAxis = -1;
    pose.pickArmed = false;
}

void sendLiveRequest(PreviewFrame& f)
{
    MeshPreviewPose& pose = *f.pose;
    if (!pose.live || !(f.hovered || pose.pngRequested || f.calibrating)) return;
    // Vertices are enough for the live view, while the still picture also needs triangles.
    if (!f.args.requestVulkanPreview || !f.hasVertices()) return;
    AssetPreviewVulkanRequest request;
    request.mesh = &f.mesh;
    request.key = f.args.key;
    request.rectX = f.areaMin.x;
    request.rectY = f.areaMin.y;
    request.rectWidth = f.area.width;
    request.rectHeight = f.area.height;
    request.zoom = clampZoom(pose.zoom);
    request.panX = pose.panX;
    request.panY = pose.panY;
    request.rotationX = pose.rotationX;
    request.rotationY = pose.rotationY;
    request.rotationZ = pose.rotationZ;
    request.flipY = f.args.flipY;
    request.edges = f.args.edges;
    request.gizmoVisible = pose.gizmoEnabled;
    // During a drag the dragged axis stays lit even when the mouse crosses another ring.
    request.highlightedGizmoAxis = pose.gizmoDragging ? pose.gizmoAxis : f.gizmo.hovered;
    if (f.calibrating) {
        const PencilCalibration& calibration = *f.hooks.calibration;
        const PencilCalibrationPoint* points[3] = {&calibration.tip, &calibration.back, &calibration.up};
        for (std::size_t i = 0; i < 3; ++i)
            request.calibrationPointValid[i] =
                resolvePencilCalibrationPoint(f.mesh, *points[i], request.calibrationPoints[i]);
        if (f.point.shown) {
            const auto edited = static_cast<std::size_t>(pose.calibrationPoint);
            // The slot being edited replaces the saved point, so the renderer shows the position
            // during the drag.
            request.calibrationPoints[edited] = pose.pointSlots[edited];
            request.calibrationPointValid[edited] = true;
        }
        request.activeCalibrationPoint = f.point.shown ? pose.calibrationPoint : -1;
        request.calibrationEditing = f.point.shown;
        request.highlightedPointAxis = pose.pointDragging ? pose.pointDragAxis : f.point.hovered;
        if (pose.pickQueued) {
            request.pickRequested = true;
            request.pickMode = pose.calibrationPoint;
            request.pickX = pose.pickX;
            request.pickY = pose.pickY;
            // The pick goes out with one request only; from then on pickPending marks it as
            // awaiting its answer.
            pose.pickQueued = false;
            pose.pickPending = true;
        }
    }
    f.args.requestVulkanPreview(request);
}

ImU32 materialColor(const PreviewMesh& mesh, std::size_t triangle)
{
    if (triangle < mesh.triangleMaterials.size()) {
        const int32_t material = mesh.triangleMaterials[triangle];
        if (material >= 0 && static_cast<std::size_t>(material) < mesh.materials.size()) {
            const Color4& c = mesh.materials[static_cast<std::size_t>(material)].baseColor;
            // Opacity is raised to at least 0.35, so a fully transparent material still shows in
            // the preview.
            return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.35f, 1.0f)));
        }
    }
    // Used when the triangle has no material entry, or its index is negative or beyond the list.
    return ImGui::ColorConvertFloat4ToU32(ImVec4(0.42f, 0.38f, 0.32f, 0.92f));
}

void drawCpuLiveView(const PreviewFrame& f)
{
    const PreviewMesh& mesh = f.mesh;
    const MeshPreviewPose& pose = *f.pose;
    // The tighter side decides and 14% is left as margin. Bounds of 2 by 2 in a 400 by 300 area
    // give min(150, 200) * 0.86 = 129 pixels per unit at zoom 1.
    const float fit =
        std::min(f.area.height / std::max(mesh.boundsHeight, 1e-4f), f.area.width / std::max(mesh.boundsWidth, 1e-4f)) *
        0.86f;
    const float scale = fit * clampZoom(pose.zoom);
    const ImVec2 origin = add(f.centre(), ImVec2(pose.panX, pose.panY));
    const Vec3 centre = vertexCentre(mesh);
    const Vec3 rotation = viewRotation(mesh, pose);
    // The index is used unchecked, so both loops compare it with vertexCount first. Centre and
    // rotation are taken once outside because they are the same for every vertex.
    auto screen = [&](uint32_t index) {
        const Vec3 q = viewPoint(mesh.vertices[index], centre, rotation, f.ySign);
        return ImVec2(origin.x + scale * q.x, origin.y - scale * q.y);
    };
    const std::size_t vertexCount = mesh.vertices.size();
    f.draw->PushClipRect(f.areaMin, f.areaMax, true);
    if (f.args.edges && !mesh.edges.empty()) {
        // Large meshes are thinned by skipping edges. Integer division keeps all of 7999 edges
        // (stride 1) and every second one of 8000 (stride 2), so fewer than 8000 lines are drawn;
        // the triangles below follow the same scheme with their own budget.
        const std::size_t stride = std::max<std::size_t>(1, mesh.edges.size() / 4000);
        const float thickness = std::max(std::min(f.area.width, f.area.height) * 0.006f, 1.0f);
        for (std::size_t e = 0; e < mesh.edges.size(); e += stride) {
            const MeshEdge& edge = mesh.edges[e];
            if (edge[0] >= vertexCount || edge[1] >= vertexCount) continue;
            f.draw->AddLine(screen(edge[0]), screen(edge[1]), IM_COL32(230, 224, 210, 225), thickness);
        }
    } else {
        const std::size_t stride = std::max<std::size_t>(1, mesh.triangles.size() / kPreviewTriangleBudget);
        for (std::size_t t = 0; t < mesh.triangles.size(); t += stride) {
            const MeshTriangle& tri = mesh.triangles[t];
            if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) continue;
            f.draw->AddTriangleFilled(screen(tri[0]), screen(tri[1]), screen(tri[2]), materialColor(mesh, t));
        }
    }
    f.draw->PopClipRect();
}

void drawResetButton(const PreviewFrame& f)
{
    ImVec2 min, max;
    resetRect(f, min, max);
    const bool differs = previewPoseDiffers(*f.pose);
    const bool hovered = toolbarHovered(f, min, max);
    // With nothing to reset the button looks disabled, and hovering does not light it.
    const ImU32 fill = !differs  ? IM_COL32(29, 31, 36, 180)
                       : hovered ? IM_COL32(70, 74, 84, 235)
                                 : IM_COL32(35, 38, 45, 220);
    f.draw->AddRectFilled(min, max, fill, 4.0f);
    f.draw->AddRect(min, max, differs ? IM_COL32(145, 150, 165, 255) : IM_COL32(75, 78, 86, 210), 4.0f, 0, 1.0f);
    const ImU32 ink = differs ? IM_COL32(224, 228, 237, 255) : IM_COL32(104, 108, 118, 210);
    const ImVec2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
    // The arc runs clockwise over about 293 degrees and leaves a gap at the upper right; the
    // triangle below sits at its start as an arrow head.
    f.draw->PathArcTo(c, 7.0f, -0.15f * std::numbers::pi_v<float>, 4.6496f, 18);
    f.draw->PathStroke(ink, 0, 2.0f);
    f.draw->AddTriangleFilled(add(c, ImVec2(7.4f, -3.5f)), add(c, ImVec2(10.0f, 2.0f)), add(c, ImVec2(4.0f, 1.0f)),
                              ink);
    f.draw->AddCircleFilled(c, 1.8f, ink);
}

void drawGizmoToggle(const PreviewFrame& f)
{
    ImVec2 min, max;
    gizmoToggleRect(f, min, max);
    const bool hovered = toolbarHovered(f, min, max);
    const ImU32 fill = f.pose->gizmoEnabled ? IM_COL32(70, 105, 155, 235)
                       : hovered            ? IM_COL32(70, 74, 84, 235)
                                            : IM_COL32(35, 38, 45, 220);
    f.draw->AddRectFilled(min, max, fill, 4.0f);
    f.draw->AddRect(min, max, IM_COL32(145, 150, 165, 255), 4.0f, 0, 1.0f);
    const ImVec2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
    f.draw->AddCircle(c, 6.0f, IM_COL32(220, 225, 235, 255), 16, 1.5f);
    f.draw->AddLine(add(c, ImVec2(0, -7)), add(c, ImVec2(8, -7)), kAxisColors[0], 2.0f);
    f.draw->AddLine(add(c, ImVec2(7, 0)), add(c, ImVec2(7, 8)), kAxisColors[1], 2.0f);
    f.draw->AddLine(add(c, ImVec2(-6, 5)), add(c, ImVec2(-11, 9)), kAxisColors[2], 2.0f);
}

void drawGizmoOverlay(const PreviewFrame& f)
{
    const MeshPreviewPose& pose = *f.pose;
    const GizmoFrame& g = f.gizmo;
    // The axis under the mouse is lit first, then the dragged one, so the highlight stays when a
    // drag leaves its ring.
    const int highlighted = g.hovered != -1 ? g.hovered : pose.gizmoAxis;
    const bool ringEmphasis = g.ringHit != -1 || pose.gizmoRingDrag;
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    for (int k = 0; k < 3; ++k) {
        const bool lit = k == highlighted;
        // A wider dark stroke lies under each coloured one and must be drawn first; 6 pixels under
        // 2 leave a rim of 2 on each side, which keeps the ring visible on light backgrounds.
        f.draw->AddCircle(g.centre, g.rings[k], IM_COL32(0, 0, 0, 150), 48, lit ? 8.0f : 6.0f);
        f.draw->AddCircle(g.centre, g.rings[k], lit ? white : kAxisColors[k], 48,
                          lit ? (ringEmphasis ? 4.5f : 3.5f) : 2.0f);
        const ImVec2 end = add(g.centre, scaled(g.directions[k], g.radius));
        f.draw->AddLine(g.centre, end, IM_COL32(0, 0, 0, 180), lit ? 6.0f : 5.0f);
        f.draw->AddLine(g.centre, end, lit ? white : kAxisColors[k], lit ? 3.5f : 2.5f);
        f.draw->AddCircleFilled(end, lit ? 5.0f : 4.0f, lit ? white : kAxisColors[k]);
        f.draw->AddText(add(end, ImVec2(6.0f, -7.0f)), lit ? white : kAxisColors[k], kAxisLabels[k]);
    }
    f.draw->AddCircleFilled(g.centre, 4.0f, IM_COL32(235, 235, 235, 255));
}

ImU32 pointColor(int index, int alpha = 255)
{
    // The index is not checked; the callers pass 0 to 2.
    const uint8_t* c = kCalibrationPointColors[index];
    return IM_COL32(c[0], c[1], c[2], alpha);
}

void drawCalibrationOverlay(const PreviewFrame& f)
{
    const MeshPreviewPose& pose = *f.pose;
    const PencilCalibration& calibration = *f.hooks.calibration;
    const PencilCalibrationPoint* points[3] = {&calibration.tip, &calibration.back, &calibration.up};
    f.draw->PushClipRect(f.areaMin, f.areaMax, true);
    for (int i = 0; i < 3; ++i) {
        const bool edited = f.point.shown && i == pose.calibrationPoint;
        Vec3 position = pose.pointSlots[static_cast<std::size_t>(i)];
        // The edited point keeps its slot position, while the others are resolved from the
        // calibration. One that cannot be resolved is skipped.
        if (!edited && !resolvePencilCalibrationPoint(f.mesh, *points[i], position)) continue;
        const ImVec2 s = f.project(position);
        if (edited) {
            const int lit = pose.pointDragging ? pose.pointDragAxis : f.point.hovered;
            for (int k = 0; k < 3; ++k) {
                const ImVec2 d = f.point.directions[k];
                const ImVec2 end = add(s, scaled(d, kPointGizmoHandleLength));
                const ImU32 color = k == lit ? IM_COL32(255, 210, 45, 255) : kAxisColors[k];
                f.draw->AddLine(s, end, color, 3.0f);
                // The arrow head has its tip at the handle's end and its base 10 pixels back, 5 to
                // each side; side is the direction turned by a quarter.
                const ImVec2 back = add(end, scaled(d, -10.0f));
                const ImVec2 side{-d.y * 5.0f, d.x * 5.0f};
                f.draw->AddTriangleFilled(end, add(back, side), add(back, scaled(side, -1.0f)), color);
            }
            f.draw->AddCircleFilled(s, 5.0f, pointColor(i));
        } else {
            f.draw->AddCircleFilled(s, 6.0f, IM_COL32(0, 0, 0, 210));
            f.draw->AddCircleFilled(s, 4.0f, pointColor(i));
            f.draw->AddText(add(s, ImVec2(8.0f, -9.0f)), pointColor(i), kCalibrationPointNames[i]);
        }
    }
    f.draw->PopClipRect();
}

void drawTexts(const PreviewFrame& f)
{
    const ImVec2 at = add(f.areaMin, ImVec2(12.0f, 12.0f));
    const ImU32 disabled = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    // A live view already shows the mesh, so a missing texture is announced only without one.
    if (f.args.texture == 0 && (!f.pose || !f.pose->live)) f.draw->AddText(at, disabled, kGeneratingPreviewOverlay);
    if (!f.hasTriangles()) f.draw->AddText(at, disabled, kNoFilledTrianglesText);
}

} // namespace

void drawPreviewBackground(float x, float y, float w, float h, int32_t style)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min{x, y};
    const ImVec2 max{x + w, y + h};
    ImU32 solid = IM_COL32(29, 31, 36, 255);
    switch (style) {
    case kPreviewBackgroundCheckerboard: {
        draw->AddRectFilled(min, max, IM_COL32(28, 30, 35, 255));
        draw->PushClipRect(min, max, true);
        // Rounding up covers the last partial cell, and the clip trims what sticks out: a width of
        // 100 needs 9 columns of 12 pixels.
        const int columns = static_cast<int>(std::ceil(w / 12.0f));
        const int rows = static_cast<int>(std::ceil(h / 12.0f));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // Only every other cell is painted; the base fill shows through as the second
                // colour.
                if (((column + row) & 1) == 0) continue;
                const ImVec2 a{x + static_cast<float>(column) * 12.0f, y + static_cast<float>(row) * 12.0f};
                draw->AddRectFilled(a, add(a, ImVec2(12.0f, 12.0f)), IM_COL32(39, 42, 49, 255));
            }
        draw->PopClipRect();
        return;
    }
    case kPreviewBackgroundGray: solid = IM_COL32(83, 87, 96, 255); break;
    case kPreviewBackgroundWhite: solid = IM_COL32(245, 245, 245, 255); break;
    case kPreviewBackgroundCream: solid = IM_COL32(245, 238, 220, 255); break;
    case kPreviewBackgroundGreenscreen: solid = IM_COL32(0, 177, 64, 255); break;
    // An unknown style keeps the dark colour set at the top.
    default: break;
    }
    draw->AddRectFilled(min, max, solid, 4.0f);
}

void drawMeshPreview(const PreviewMesh& mesh, const MeshPreviewArguments& args,
                     const PencilCalibrationHooks& calibration)
{
    PreviewFrame f{mesh, args, calibration};
    f.pose = args.pose;
    PreviewRect widget = meshPreviewWidgetSize(args.width, args.height, ImGui::GetContentRegionAvail().x);
    // A pose belongs to one key. For another asset it starts afresh, so neither its angles nor a
    // running drag or pending request carry over.
    if (f.pose && f.pose->key != args.key) {
        *f.pose = MeshPreviewPose{};
        f.pose->key = args.key;
    }
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    widget.x = origin.x;
    widget.y = origin.y;
    // Dear ImGui asserts on a button of zero size, hence the minimum of 1. Both mouse buttons are
    // enabled so that right drags also belong to this item and not to the window.
    ImGui::InvisibleButton(kMeshPreviewButtonId, ImVec2(std::max(widget.width, 1.0f), std::max(widget.height, 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    f.area = meshPreviewImageArea(widget, args.aspect);
    f.areaMin = {f.area.x, f.area.y};
    f.areaMax = {f.area.x + f.area.width, f.area.y + f.area.height};
    f.draw = ImGui::GetWindowDrawList();
    f.mouse = ImGui::GetIO().MousePos;
    f.ySign = args.flipY ? -1.0f : 1.0f;
    if (args.rotateWithRightButton) std::swap(f.rotateButton, f.panButton);
    if (f.pose) {
        f.pose->imageWidth = f.area.width;
        f.pose->imageHeight = f.area.height;
    }
    drawImage(f);
    // Refers to the item submitted last, so no other ImGui item may come between the invisible
    // button and this line.
    f.hovered = ImGui::IsItemHovered();
    if (!f.pose) {
        drawTexts(f);
        return;
    }
    MeshPreviewPose& pose = *f.pose;
    handleToolbar(f);
    computeGizmo(f);
    f.calibrating = pose.placingCalibration && calibration.calibration;
    computePointGizmo(f);
    // Read before the input is handled, so a drag that left the widget still gets its movement and
    // its release.
    const bool dragging = pose.rotating || pose.panning || pose.gizmoDragging || pose.pointDragging;
    if (f.hovered || dragging)
        handleInteraction(f);
    else
        handleIdle(f);
    sendLiveRequest(f);
    const bool live = pose.live && f.hasVertices();
    // Covers the still picture painted by drawImage, which would otherwise show behind the live
    // mesh.
    if (live) drawPreviewBackground(f.areaMin.x, f.areaMin.y, f.area.width, f.area.height, args.background);
    if (live && !args.requestVulkanPreview) drawCpuLiveView(f);
    if (pose.live) f.draw->AddRect(f.areaMin, f.areaMax, IM_COL32(125, 130, 145, 255), 4.0f, 0, 1.0f);
    drawResetButton(f);
    drawGizmoToggle(f);
    // In a live view with a renderer callback the request already carries the gizmo and the
    // points, so drawing them here as well would show them twice.
    const bool overlays = !args.requestVulkanPreview || !pose.live;
    if (pose.gizmoEnabled && overlays && f.hasTriangles()) drawGizmoOverlay(f);
    if (f.calibrating && overlays) drawCalibrationOverlay(f);
    drawTexts(f);
}

void drawMeshPreviewNoCallbacks(const PreviewMesh& mesh, const MeshPreviewArguments& args)
{
    // Only the calibration hooks are left empty; callbacks set in args still run.
    drawMeshPreview(mesh, args, PencilCalibrationHooks{});
}

} // namespace kavro_engine
