// Pencil calibration: slot defaults, fixing points through the block, and the status line.

#include "editor/previews/pencil_calibration_editor.hpp"

#include "mesh/preview_mesh.hpp"
#include "render/pencil_frame.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

namespace kavro_engine {
namespace {

// Checks how calibration points get their starting positions, how the editor block changes them,
// and which status text results. The tests build a small mesh, a calibration and a pose, then call
// the loading and status functions directly or draw the block in a GUI harness and click at
// computed positions. The pose holds the working slots while the calibration holds the fixed
// points, so the tests compare both after each action. The click tests need frames drawn first,
// because the draw lambda works out the button position.
PreviewMesh boxMesh()
{
    PreviewMesh mesh;
    mesh.vertices = {{-1, -2, -3}, {3, -2, -3}, {3, 4, 1}};
    mesh.triangles = {{0, 1, 2}};
    return mesh;
}

// Sets a plain position and leaves the surface part at its default, so the point does not depend
// on any triangle of the mesh.
PencilCalibrationPoint fixedAt(Vec3 position)
{
    PencilCalibrationPoint point;
    point.position = position;
    point.positionValid = true;
    return point;
}

TEST(PencilCalibration, SlotsStartFromTheResolvedPointOrTheBoundingBox)
{
    const PreviewMesh mesh = boxMesh();
    PencilCalibration calibration;
    calibration.tip.surface = {5, {1, 0, 0}, true}; // its triangle no longer exists
    // The corner weights need not add up to 1: (0, 2, 2) gives (2 * (3, -2, -3) + 2 * (3, 4, 1)) /
    // 4 = (3, 1, -1).
    calibration.back.surface = {0, {0, 2, 2}, true};
    MeshPreviewPose pose;
    for (int i = 0; i < 3; ++i)
        loadCalibrationSlot(mesh, calibration, pose, i);
    EXPECT_FLOAT_EQ(pose.pointSlots[0].x, 3.0f); // Tip: max x, middle y and z
    EXPECT_FLOAT_EQ(pose.pointSlots[0].y, 1.0f);
    EXPECT_FLOAT_EQ(pose.pointSlots[0].z, -1.0f);
    EXPECT_FLOAT_EQ(pose.pointSlots[1].x, 3.0f); // Back: midpoint of the triangle's last two corners
    EXPECT_FLOAT_EQ(pose.pointSlots[1].y, 1.0f);
    EXPECT_FLOAT_EQ(pose.pointSlots[2].y, 4.0f); // Up: max y
    EXPECT_FLOAT_EQ(pose.pointSlots[2].x, 1.0f);

    // A loaded slot keeps its working position.
    pose.pointSlots[0] = {9, 9, 9};
    loadCalibrationSlot(mesh, calibration, pose, 0);
    EXPECT_FLOAT_EQ(pose.pointSlots[0].x, 9.0f);
    loadCalibrationSlot(mesh, calibration, pose, 3); // out of range: nothing

    // Without vertices there is no bounding box to start from, yet the slot still counts as loaded
    // and stays at the origin.
    MeshPreviewPose empty;
    loadCalibrationSlot(PreviewMesh{}, calibration, empty, 0);
    EXPECT_TRUE(empty.pointSlotLoaded[0]);
    EXPECT_FLOAT_EQ(empty.pointSlots[0].x, 0.0f);
}

TEST(PencilCalibration, TipOnBackCannotBeApplied)
{
    const PreviewMesh mesh = boxMesh();
    PencilCalibration calibration;
    // Tip and Back coincide, so there is no axis between them and the frame cannot be valid, even
    // though all three points are fixed.
    calibration.tip = fixedAt({1, 0, 0});
    calibration.back = fixedAt({1, 0, 0});
    calibration.up = fixedAt({0, 1, 0});
    EXPECT_FALSE(computePencilFrame(mesh, calibration, 1.0f).valid);
    MeshPreviewPose pose;
    const CalibrationStatus status = calibrationStatusLine(calibration, pose, false);
    EXPECT_EQ(status.text, "Tip/Back must differ; Up must be away from their axis.");
    EXPECT_EQ(status.tone, CalibrationStatusTone::Warning);

    // Pressing the disabled Apply changes nothing.
    test::GuiHarness gui;
    pose.placingCalibration = true;
    int changes = 0;
    // Both hooks raise the same counter, so a call to either one is enough to fail the check for
    // 0.
    const PencilCalibrationHooks hooks{&calibration, [&] { ++changes; }, [&] { ++changes; }};
    ImVec2 apply;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(500, 300));
        ImGui::Begin("Calibration");
        const ImVec2 at = ImGui::GetCursorScreenPos();
        apply = ImVec2(at.x + 8.0f, at.y + ImGui::GetFrameHeightWithSpacing() + 4.0f); // pointEditing is off
        drawPencilCalibrationEditor(mesh, false, pose, hooks);
        ImGui::End();
    };
    // The draw lambda assigns the button position, so frames must run before the click reads it.
    gui.frames(2, draw);
    gui.click(apply);
    gui.frames(3, draw);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(calibration.enabled);
    EXPECT_TRUE(pose.placingCalibration);
}

TEST(PencilCalibration, FixingTheLastPointIsReadyToApply)
{
    const PreviewMesh mesh = boxMesh();
    PencilCalibration calibration;
    calibration.tip = fixedAt({1, 0, 0});
    calibration.back = fixedAt({0, 0, 0});
    // Starts switched on so that the later check can see the fix switch it off.
    calibration.enabled = true;
    MeshPreviewPose pose;
    pose.key = "pencil";
    pose.placingCalibration = true;
    pose.pointEditing = true;
    pose.calibrationPoint = 2;
    pose.pointSlots[2] = {0, 1, 0};
    // Marking the slot as loaded keeps (0, 1, 0) as the working position. The bounding box default
    // for Up would have y 4 instead of 1.
    pose.pointSlotLoaded[2] = true;
    int before = 0;
    int after = 0;
    const PencilCalibrationHooks hooks{&calibration, [&] { ++before; }, [&] { ++after; }};
    test::GuiHarness gui;
    ImVec2 fix;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(500, 300));
        ImGui::Begin("Calibration");
        const ImVec2 at = ImGui::GetCursorScreenPos();
        fix = ImVec2(at.x + 8.0f, at.y + ImGui::GetFrameHeightWithSpacing() + 4.0f);
        drawPencilCalibrationEditor(mesh, false, pose, hooks);
        ImGui::End();
    };
    gui.frames(2, draw);
    gui.click(fix);
    gui.frames(3, draw);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(calibration.up.positionValid);
    EXPECT_FLOAT_EQ(calibration.up.position.y, 1.0f);
    EXPECT_FALSE(calibration.up.surface.valid);
    EXPECT_FALSE(calibration.enabled); // fixing a point switches the calibration off until applied
    EXPECT_FALSE(pose.pointEditing);
    EXPECT_EQ(pose.lastFixedPoint, 2);
    const CalibrationStatus status =
        calibrationStatusLine(calibration, pose, computePencilFrame(mesh, calibration, 1.0f).valid);
    EXPECT_EQ(status.text, "Up fixed. Ready to apply.");
    EXPECT_EQ(status.tone, CalibrationStatusTone::PointColor);
    EXPECT_EQ(status.point, 2);
}

TEST(PencilCalibration, NoCalibrationDrawsNothing)
{
    test::GuiHarness gui;
    MeshPreviewPose pose;
    gui.frames(2, [&] {
        ImGui::Begin("Calibration");
        const ImVec2 before = ImGui::GetCursorScreenPos();
        // Empty hooks carry no calibration. An unchanged cursor height shows that the block took
        // up no space in the window.
        drawPencilCalibrationEditor(boxMesh(), false, pose, {});
        EXPECT_EQ(ImGui::GetCursorScreenPos().y, before.y);
        ImGui::End();
    });
}

} // namespace
} // namespace kavro_engine
