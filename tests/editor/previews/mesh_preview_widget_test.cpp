// The mesh preview widget: its layout, wheel zoom, ring drags and the PNG request sent on leaving.

#include "editor/previews/mesh_preview_widget.hpp"

#include "mesh/preview_mesh.hpp"
#include "render/asset_preview_draw.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kavro_engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

PreviewMesh squareMesh()
{
    PreviewMesh mesh;
    mesh.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    return mesh;
}

// The widget's markers, arrows and picks sit where the renderer draws the mesh: mesh +y up the
// picture (y-down meshes flipped), the pan a screen offset.
TEST(MeshPreviewWidget, CalibrationPointsProjectWhereThePreviewDrawsThem)
{
    PreviewMesh mesh = squareMesh();
    mesh.boundsWidth = mesh.boundsHeight = 1.0f;
    const PreviewRect area{40.0f, 30.0f, 320.0f, 240.0f};
    MeshPreviewPose pose;
    pose.zoom = 1.5f;
    pose.panX = 12.0f;
    pose.panY = -9.0f;
    pose.rotationZ = 0.3f;
    for (const bool flipY : {false, true}) {
        const PreviewView view = previewView(mesh, area.width, area.height, pose.zoom,
                                             {pose.rotationX, pose.rotationY, pose.rotationZ}, flipY);
        for (const Vec3& p : {Vec3{0.5f, 0.5f, 0}, Vec3{-0.5f, 0.2f, 0}, Vec3{0.1f, -0.4f, 0}}) {
            const Vec2 widget = projectCalibrationPoint(mesh, p, area, pose, flipY);
            const Vec2 drawn = previewScreenPoint(view, p, pose.panX, pose.panY);
            EXPECT_NEAR(widget.x, area.x + drawn.x, 1e-3f) << flipY;
            EXPECT_NEAR(widget.y, area.y + drawn.y, 1e-3f) << flipY;
        }
    }
    // Without rotation or flip the upper corner of the square is above its centre on screen.
    pose = MeshPreviewPose{};
    EXPECT_LT(projectCalibrationPoint(mesh, {0.5f, 0.5f, 0}, area, pose, false).y, area.y + area.height / 2);
    EXPECT_GT(projectCalibrationPoint(mesh, {0.5f, 0.5f, 0}, area, pose, true).y, area.y + area.height / 2);
}

TEST(MeshPreviewWidget, DefaultSizeFillsTheColumnAndCentresTheImage)
{
    const PreviewRect widget = meshPreviewWidgetSize(0.0f, 0.0f, 300.0f);
    EXPECT_FLOAT_EQ(widget.width, 300.0f);
    EXPECT_FLOAT_EQ(widget.height, 120.0f);
    const PreviewRect area = meshPreviewImageArea(widget, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(area.width, 160.0f);
    EXPECT_FLOAT_EQ(area.height, 120.0f);
    EXPECT_FLOAT_EQ(area.x, 70.0f);
    // A narrow column: full width, height from the aspect.
    const PreviewRect narrow = meshPreviewImageArea({0, 0, 120, 120}, 0.0f);
    EXPECT_FLOAT_EQ(narrow.width, 120.0f);
    EXPECT_FLOAT_EQ(narrow.height, 90.0f);
    EXPECT_FLOAT_EQ(narrow.y, 15.0f);

    // The same in a real 300-pixel column: the pose records the image area.
    test::GuiHarness gui;
    const PreviewMesh mesh = squareMesh();
    MeshPreviewPose pose;
    gui.frames(2, [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Preview");
        ImGui::BeginChild("column", ImVec2(300, 200));
        MeshPreviewArguments args;
        args.key = "asset";
        args.pose = &pose;
        drawMeshPreview(mesh, args, {});
        ImGui::EndChild();
        ImGui::End();
    });
    EXPECT_FLOAT_EQ(pose.imageWidth, 160.0f);
    EXPECT_FLOAT_EQ(pose.imageHeight, 120.0f);
    EXPECT_EQ(pose.key, "asset");
}

TEST(MeshPreviewWidget, WheelZoomStaysInRangeKeepsTheMousePointAndRecentres)
{
    MeshPreviewPose pose;
    ASSERT_TRUE(applyPreviewWheelZoom(pose, 1.0f, 40.0f, -20.0f));
    const float z = std::exp(0.18f);
    EXPECT_FLOAT_EQ(pose.zoom, z);
    // The content point under the mouse (at zoom 1: the mouse offset itself) is still under it.
    EXPECT_NEAR(pose.panX + z * 40.0f, 40.0f, 1e-4f);
    EXPECT_NEAR(pose.panY + z * -20.0f, -20.0f, 1e-4f);
    EXPECT_TRUE(pose.live && pose.poseChanged);

    applyPreviewWheelZoom(pose, 100.0f, 40.0f, -20.0f);
    EXPECT_FLOAT_EQ(pose.zoom, 8.0f);
    EXPECT_FALSE(applyPreviewWheelZoom(pose, 5.0f, 0.0f, 0.0f)); // already at the top

    applyPreviewWheelZoom(pose, -100.0f, 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(pose.zoom, 1.0f);
    EXPECT_EQ(pose.panX, 0.0f);
    EXPECT_EQ(pose.panY, 0.0f);
    EXPECT_FALSE(previewPoseDiffers(pose));
}

TEST(MeshPreviewWidget, RingDragAcrossPiTakesTheShortAngle)
{
    const float from = 170.0f * kPi / 180.0f;
    const float to = -170.0f * kPi / 180.0f;
    const float angle = ringDragAngle(0, 0, std::cos(to), std::sin(to), std::cos(from), std::sin(from));
    EXPECT_NEAR(angle, 20.0f * kPi / 180.0f, 1e-4f);
    EXPECT_NEAR(ringDragAngle(0, 0, std::cos(from), std::sin(from), std::cos(to), std::sin(to)), -20.0f * kPi / 180.0f,
                1e-4f);
}

TEST(MeshPreviewWidget, LeavingAfterARotationSendsOnePngRequest)
{
    test::GuiHarness gui;
    const PreviewMesh mesh = squareMesh();
    MeshPreviewPose pose;
    std::vector<AssetPreviewPngRequest> pngs;
    int liveRequests = 0;
    ImVec2 origin;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Preview");
        origin = ImGui::GetCursorScreenPos();
        MeshPreviewArguments args;
        args.width = 300.0f;
        args.key = "asset";
        args.pose = &pose;
        args.edges = true;
        args.requestVulkanPreview = [&](const AssetPreviewVulkanRequest&) { ++liveRequests; };
        args.submitPreviewPng = [&](const AssetPreviewPngRequest& request) { pngs.push_back(request); };
        drawMeshPreview(mesh, args, {});
        ImGui::End();
    };
    gui.frames(2, draw);
    const ImVec2 start(origin.x + 150.0f, origin.y + 60.0f);
    gui.mouseMove(start);
    gui.frames(2, draw);
    gui.mouseDown(ImGuiMouseButton_Left);
    gui.frames(2, draw);
    gui.mouseMove(ImVec2(start.x + 25.0f, start.y + 10.0f));
    gui.frames(2, draw);
    gui.mouseUp(ImGuiMouseButton_Left);
    gui.frames(2, draw);
    EXPECT_NEAR(pose.rotationY, 25.0f * 0.012f, 1e-4f);
    EXPECT_NEAR(pose.rotationX, 10.0f * 0.012f, 1e-4f);
    EXPECT_TRUE(pose.rotationDirty);
    EXPECT_TRUE(pngs.empty()); // nothing while the mouse is over the widget
    EXPECT_GT(liveRequests, 0);

    gui.mouseMove(ImVec2(origin.x + 350.0f, origin.y + 250.0f));
    gui.frames(4, draw);
    ASSERT_EQ(pngs.size(), 1u);
    EXPECT_EQ(pngs[0].key, "asset");
    EXPECT_EQ(pngs[0].mesh, &mesh);
    EXPECT_FLOAT_EQ(pngs[0].rotationY, pose.rotationY);
    EXPECT_EQ(pngs[0].revision, pose.revision);
    EXPECT_TRUE(pngs[0].edges);
    EXPECT_FALSE(pose.rotationDirty);
    EXPECT_TRUE(pose.pngRequested && pose.live); // the live view stays until the new thumbnail shows
}

// A click of either button that does not move keeps the thumbnail in view; a drag of the pan
// button moves the view and shows it live.
TEST(MeshPreviewWidget, AClickWithoutMovingKeepsTheThumbnail)
{
    test::GuiHarness gui;
    const PreviewMesh mesh = squareMesh();
    MeshPreviewPose pose;
    int liveRequests = 0;
    ImVec2 origin;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Preview");
        origin = ImGui::GetCursorScreenPos();
        MeshPreviewArguments args;
        args.width = 300.0f;
        args.key = "asset";
        args.texture = 7;
        args.pose = &pose;
        args.requestVulkanPreview = [&](const AssetPreviewVulkanRequest&) { ++liveRequests; };
        drawMeshPreview(mesh, args, {});
        ImGui::End();
    };
    gui.frames(2, draw);
    const ImVec2 start(origin.x + 150.0f, origin.y + 60.0f);
    gui.mouseMove(start);
    gui.frames(2, draw);
    for (const ImGuiMouseButton button : {ImGuiMouseButton_Right, ImGuiMouseButton_Left}) {
        gui.mouseDown(button);
        gui.frames(2, draw);
        gui.mouseUp(button);
        gui.frames(2, draw);
        EXPECT_FALSE(pose.live) << button;
        EXPECT_EQ(liveRequests, 0) << button;
    }

    gui.mouseDown(ImGuiMouseButton_Right);
    gui.frames(2, draw);
    gui.mouseMove(ImVec2(start.x + 20.0f, start.y));
    gui.frames(2, draw);
    EXPECT_TRUE(pose.live);
    EXPECT_GT(liveRequests, 0);
    EXPECT_NEAR(pose.panX, 20.0f, 1e-3f);
    gui.mouseUp(ImGuiMouseButton_Right);
    gui.frames(2, draw);
}

TEST(MeshPreviewWidget, ResetWithoutTrianglesLeavesThePngForLater)
{
    test::GuiHarness gui;
    PreviewMesh mesh = squareMesh();
    mesh.triangles.clear();
    MeshPreviewPose pose;
    pose.key = "asset";
    pose.rotationZ = 1.0f;
    int pngs = 0;
    ImVec2 origin;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Preview");
        origin = ImGui::GetCursorScreenPos();
        MeshPreviewArguments args;
        args.width = 160.0f; // the image area is the whole widget
        args.key = "asset";
        args.pose = &pose;
        args.submitPreviewPng = [&](const AssetPreviewPngRequest&) { ++pngs; };
        drawMeshPreview(mesh, args, {});
        ImGui::End();
    };
    gui.frames(2, draw);
    gui.click(ImVec2(origin.x + 160.0f - 54.0f, origin.y + 20.0f)); // the reset square
    gui.frames(3, draw);
    EXPECT_EQ(pose.rotationZ, 0.0f);
    EXPECT_EQ(pose.revision, 1u);
    EXPECT_EQ(pngs, 0);
    EXPECT_TRUE(pose.rotationDirty);
}

} // namespace
} // namespace kavro_engine

namespace kavro_engine {
namespace {

// While points are placed, a click on the model asks the renderer for a pick of the point being
// placed, at the click's pixel inside the image; a drag rotates and asks nothing; a second click
// waits for the answer to the first.
TEST(MeshPreviewWidget, ACalibrationClickRequestsAPickOfThePointBeingPlaced)
{
    test::GuiHarness gui;
    const PreviewMesh mesh = squareMesh();
    MeshPreviewPose pose;
    pose.key = "pencil";
    pose.placingCalibration = true;
    pose.calibrationPoint = 1; // Back
    PencilCalibration calibration;
    std::vector<AssetPreviewVulkanRequest> picks;
    ImVec2 areaMin;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Preview");
        MeshPreviewArguments args;
        args.key = "pencil";
        args.pose = &pose;
        args.width = 320.0f;
        args.height = 240.0f;
        args.requestVulkanPreview = [&](const AssetPreviewVulkanRequest& request) {
            areaMin = ImVec2(request.rectX, request.rectY);
            if (request.pickRequested) picks.push_back(request);
        };
        drawMeshPreview(mesh, args, PencilCalibrationHooks{&calibration, {}, {}});
        ImGui::End();
    };
    gui.frames(2, draw);
    const ImVec2 at(areaMin.x + 100.0f, areaMin.y + 70.0f);
    gui.mouseMove(at);
    gui.frames(2, draw);
    gui.click(at);
    gui.frames(3, draw);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].pickMode, 1);
    EXPECT_FLOAT_EQ(picks[0].pickX, 100.0f);
    EXPECT_FLOAT_EQ(picks[0].pickY, 70.0f);
    EXPECT_TRUE(pose.pickPending);

    // Unanswered: a second click asks nothing.
    gui.click(at);
    gui.frames(3, draw);
    EXPECT_EQ(picks.size(), 1u);

    // A drag rotates and picks nothing.
    pose.pickPending = false;
    gui.mouseDown();
    gui.frames(2, draw);
    gui.mouseMove(ImVec2(at.x + 40.0f, at.y + 10.0f));
    gui.frames(2, draw);
    gui.mouseUp();
    gui.frames(3, draw);
    EXPECT_EQ(picks.size(), 1u);
    EXPECT_NE(pose.rotationY, 0.0f);
}

} // namespace
} // namespace kavro_engine
