// The pencil calibration block of the Inspector: choose a point, move it with the preview's point
// gizmo, fix it, and apply the three points once they make a valid frame.

#include "editor/previews/pencil_calibration_editor.hpp"

#include "editor/core/authoring_constants.hpp"
#include "mesh/mesh_bounds.hpp"
#include "mesh/preview_mesh.hpp"
#include "render/pencil_frame.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

namespace kavro_engine {

namespace {

// Draws the calibration controls anew each UI frame and keeps its state in two places: the working
// positions and mode flags in MeshPreviewPose, the fixed points in the caller's PencilCalibration.
// startPlacing opens the mode, loadCalibrationSlot gives the current point a working position, and
// fixPoint copies that position into the calibration and moves on to the next empty point. Apply
// is enabled only while computePencilFrame reports a valid frame. Each edit of the calibration
// sits between the beforeChange and changed hooks, whereas choosing a point or closing touches the
// pose alone and calls neither.
constexpr const char* kCalibrateButton = "Calibrate pencil";
constexpr const char* kEditCalibrationButton = "Edit pencil calibration";
constexpr const char* kCalibrateTooltip = "Place Tip, Back and Up in the model's local coordinate system.";
constexpr const char* kCloseCalibrationTooltip = "Close without discarding the fixed model-space points.";
constexpr const char* kCalibrationInvalidText = "Tip/Back must differ; Up must be away from their axis.";

PencilCalibrationPoint& pointAt(PencilCalibration& calibration, int index)
{
    // Index 0 is Tip and 1 is Back; any other value falls through to Up, so callers keep the index
    // within 0 to 2.
    return index == 0 ? calibration.tip : index == 1 ? calibration.back : calibration.up;
}

const PencilCalibrationPoint& pointAt(const PencilCalibration& calibration, int index)
{
    return index == 0 ? calibration.tip : index == 1 ? calibration.back : calibration.up;
}

bool isPointSet(const PencilCalibrationPoint& point)
{
    // A point counts as set through either a stored position or a surface reference; fixPoint
    // leaves only the former.
    return point.positionValid || point.surface.valid;
}

bool anyPointSet(const PencilCalibration& calibration)
{
    return isPointSet(calibration.tip) || isPointSet(calibration.back) || isPointSet(calibration.up);
}

bool allPointsSet(const PencilCalibration& calibration)
{
    return isPointSet(calibration.tip) && isPointSet(calibration.back) && isPointSet(calibration.up);
}

// Tip at the right of the box, Back at its left, Up at its top; the origin without vertices.
Vec3 boxDefault(const PreviewMesh& mesh, int index)
{
    if (mesh.vertices.empty()) return {};
    const MeshBounds box = vertexBounds(mesh.vertices);
    const Vec3 middle = boundsCentre(box);
    // For a box from (-1, -2, -3) to (3, 2, 3) the middle is (1, 0, 0), so Tip starts at (3, 0,
    // 0), Back at (-1, 0, 0) and Up at (1, 2, 0).
    if (index == 0) return {box.high.x, middle.y, middle.z};
    if (index == 1) return {box.low.x, middle.y, middle.z};
    return {middle.x, box.high.y, middle.z};
}

// The first unset point searching from `from` on, modulo 3; -1 when all are set.
int nextUnsetPoint(const PencilCalibration& calibration, int from)
{
    for (int step = 0; step < 3; ++step) {
        // Wrapping lets callers pass index + 1 without a check: after fixing point 2 the search
        // starts at 3 % 3 = 0.
        const int index = (from + step) % 3;
        if (!isPointSet(pointAt(calibration, index))) return index;
    }
    return -1;
}

void notify(const std::function<void()>& callback)
{
    // Hooks are optional, and calling an empty std::function would throw.
    if (callback) callback();
}

ImVec4 pointColor(int index)
{
    const uint8_t* c = kCalibrationPointColors[index];
    return ImVec4(static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                  static_cast<float>(c[2]) / 255.0f, 1.0f);
}

void startPlacing(const PreviewMesh& mesh, const PencilCalibration& calibration, MeshPreviewPose& pose)
{
    pose.placingCalibration = true;
    pose.pointEditing = true;
    pose.live = true;
    // Forgets the last fixed point, so the status line begins with the dragging hint.
    pose.lastFixedPoint = -1;
    const int current = std::clamp(pose.calibrationPoint, 0, 2);
    // Reopening on a point that is already set jumps to the first empty one, so with only Tip set
    // it goes from 0 to 1. With all three set the selection stays, ready for correction.
    if (isPointSet(pointAt(calibration, current))) {
        const int unset = nextUnsetPoint(calibration, 0);
        if (unset != -1) pose.calibrationPoint = unset;
    }
    loadCalibrationSlot(mesh, calibration, pose, pose.calibrationPoint);
}

void drawPointButtons(const PreviewMesh& mesh, const PencilCalibration& calibration, MeshPreviewPose& pose)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Point:");
    for (int i = 0; i < 3; ++i) {
        ImGui::SameLine();
        const bool set = isPointSet(pointAt(calibration, i));
        const std::string label = std::string(kCalibrationPointNames[i]) + (set ? ": set" : ": empty") +
                                  "##calibration_point_" + std::to_string(i);
        // The selected point shows its own colour whether or not it is set; green marks the other
        // set points.
        const ImVec4 color = i == pose.calibrationPoint ? pointColor(i)
                             : set                      ? ImVec4(0.18f, 0.42f, 0.25f, 1.0f)
                                                        : ImGui::GetStyleColorVec4(ImGuiCol_Button);
        ImGui::PushStyleColor(ImGuiCol_Button, color);
        const bool pressed = ImGui::SmallButton(label.c_str());
        // Popped before the early continue, so the style stack stays balanced for unpressed
        // buttons too.
        ImGui::PopStyleColor();
        if (!pressed) continue;
        pose.calibrationPoint = i;
        pose.pointEditing = true;
        // Ends a drag in progress, which would otherwise carry over to the newly chosen point.
        pose.pointDragging = false;
        pose.pointDragAxis = -1;
        loadCalibrationSlot(mesh, calibration, pose, i);
    }
}

void fixPoint(const PreviewMesh& mesh, MeshPreviewPose& pose, const PencilCalibrationHooks& hooks)
{
    PencilCalibration& calibration = *hooks.calibration;
    const int index = pose.calibrationPoint;
    // Must run before the first write, while the calibration still holds its old values.
    notify(hooks.beforeChange);
    PencilCalibrationPoint& point = pointAt(calibration, index);
    point.position = pose.pointSlots[static_cast<std::size_t>(index)];
    point.positionValid = true;
    // Clears the surface reference so that the fixed position is the only source left for this
    // point.
    point.surface = PencilSurfacePoint{};
    // A moved point makes the applied calibration out of date, so Apply has to be pressed again.
    calibration.enabled = false;
    pose.lastFixedPoint = index;
    // Editing ends here and resumes below only if a point is still empty. After fixing Back (1)
    // the search tries Up, then Tip, then Back itself, which is now set.
    pose.pointEditing = false;
    const int next = nextUnsetPoint(calibration, index + 1);
    if (next != -1) {
        pose.calibrationPoint = next;
        pose.pointEditing = true;
        loadCalibrationSlot(mesh, calibration, pose, next);
    }
    notify(hooks.changed);
}

void resetCalibration(const PreviewMesh& mesh, MeshPreviewPose& pose, const PencilCalibrationHooks& hooks)
{
    PencilCalibration& calibration = *hooks.calibration;
    notify(hooks.beforeChange);
    calibration.tip = PencilCalibrationPoint{};
    calibration.back = PencilCalibrationPoint{};
    calibration.up = PencilCalibrationPoint{};
    calibration.enabled = false;
    pose.calibrationPoint = 0;
    pose.pointSlots = {};
    // The loaded flags have to be cleared before loadCalibrationSlot, which returns early for a
    // loaded slot. Back and Up get their default positions later, when they are selected.
    pose.pointSlotLoaded = {};
    pose.pointEditing = true;
    loadCalibrationSlot(mesh, calibration, pose, 0);
    pose.lastFixedPoint = -1;
    notify(hooks.changed);
}

void closePlacing(MeshPreviewPose& pose)
{
    // The slots and their loaded flags are left alone, so a position that was dragged but not
    // fixed is still there on reopening.
    pose.placingCalibration = false;
    pose.pointEditing = false;
    pose.lastFixedPoint = -1;
}

void drawStatusLine(const PencilCalibration& calibration, const MeshPreviewPose& pose, const PencilFrame& frame)
{
    const CalibrationStatus status = calibrationStatusLine(calibration, pose, frame.valid);
    switch (status.tone) {
    case CalibrationStatusTone::PointColor:
        // The text goes through "%s" so that a percent sign in it is not read as a format. Only
        // this tone uses status.point, which calibrationStatusLine then keeps within 0 to 2.
        ImGui::TextColored(pointColor(status.point), "%s", status.text.c_str());
        break;
    case CalibrationStatusTone::Warning:
        ImGui::TextColored(ImVec4(1.0f, 0.42f, 0.28f, 1.0f), "%s", status.text.c_str());
        break;
    case CalibrationStatusTone::Disabled: ImGui::TextDisabled("%s", status.text.c_str()); break;
    }
}

} // namespace

CalibrationStatus calibrationStatusLine(const PencilCalibration& calibration, const MeshPreviewPose& pose,
                                        bool frameValid)
{
    // -1 means that nothing was fixed since the mode was opened or reset. pointEditing tells the
    // two endings apart, since fixPoint leaves it on only when another point is empty.
    if (pose.lastFixedPoint >= 0 && pose.lastFixedPoint <= 2) {
        return {std::string(kCalibrationPointNames[pose.lastFixedPoint]) + " fixed." +
                    (pose.pointEditing ? " Place the next point." : " Ready to apply."),
                CalibrationStatusTone::PointColor, pose.lastFixedPoint};
    }
    // The warning waits for all three points, because an incomplete calibration is not yet a
    // mistake by the user.
    if (!frameValid && allPointsSet(calibration)) return {kCalibrationInvalidText, CalibrationStatusTone::Warning, 0};
    return {std::string("Drag a colored axis, then click Fix ") +
                kCalibrationPointNames[std::clamp(pose.calibrationPoint, 0, 2)] + ". Empty space rotates the model.",
            CalibrationStatusTone::Disabled, 0};
}

void loadCalibrationSlot(const PreviewMesh& mesh, const PencilCalibration& calibration, MeshPreviewPose& pose,
                         int index)
{
    if (index < 0 || index > 2) return;
    const auto slot = static_cast<std::size_t>(index);
    // Loads once per slot. This function is called in every UI frame while editing, and reloading
    // would overwrite the position being dragged.
    if (pose.pointSlotLoaded[slot]) return;
    Vec3 position;
    // A point that cannot be resolved on this mesh, such as one not yet placed, starts from the
    // bounding box instead.
    if (!resolvePencilCalibrationPoint(mesh, pointAt(calibration, index), position)) position = boxDefault(mesh, index);
    pose.pointSlots[slot] = position;
    pose.pointSlotLoaded[slot] = true;
}

void drawPencilCalibrationEditor(const PreviewMesh& mesh, bool isGltf, MeshPreviewPose& pose,
                                 const PencilCalibrationHooks& hooks)
{
    if (!hooks.calibration) return;
    PencilCalibration& calibration = *hooks.calibration;
    ImGui::PushID("pencil_model_calibration");
    if (!pose.placingCalibration) {
        const char* label = calibration.enabled ? kEditCalibrationButton : kCalibrateButton;
        if (ImGui::Button(label, ImVec2(-1.0f, 0.0f))) startPlacing(mesh, calibration, pose);
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", kCalibrateTooltip);
        // This early return needs its own PopID to match the PushID above.
        ImGui::PopID();
        return;
    }
    drawPointButtons(mesh, calibration, pose);
    if (pose.pointEditing) {
        // Makes sure the slot holds a position before fixPoint can copy it, even if the point was
        // selected by other means than the buttons above.
        loadCalibrationSlot(mesh, calibration, pose, pose.calibrationPoint);
        const std::string fixLabel =
            std::string("Fix ") + kCalibrationPointNames[std::clamp(pose.calibrationPoint, 0, 2)];
        if (ImGui::SmallButton(fixLabel.c_str())) fixPoint(mesh, pose, hooks);
        ImGui::SameLine();
    }
    // Computed after the Fix button, so a point fixed in this UI frame already counts for Apply
    // and the status line.
    const PencilFrame frame = computePencilFrame(mesh, calibration, isGltf ? -1.0f : 1.0f);
    ImGui::BeginDisabled(!frame.valid);
    if (ImGui::SmallButton("Apply")) {
        notify(hooks.beforeChange);
        calibration.enabled = true;
        // Only the pose changes here; the rest of the block is still drawn once more and the
        // closed state shows in the next UI frame.
        closePlacing(pose);
        notify(hooks.changed);
    }
    // BeginDisabled and EndDisabled must pair up whether or not the button was pressed, so the end
    // stays outside the if.
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Reset stays available for an enabled calibration even when no point is set, because it also
    // clears enabled.
    ImGui::BeginDisabled(!anyPointSet(calibration) && !calibration.enabled);
    if (ImGui::SmallButton("Reset")) resetCalibration(mesh, pose, hooks);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::SmallButton("Close")) closePlacing(pose);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", kCloseCalibrationTooltip);
    drawStatusLine(calibration, pose, frame);
    ImGui::PopID();
}

} // namespace kavro_engine
