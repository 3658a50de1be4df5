// The fitted preview view, its push block and the asset preview's gizmo and marker lines.

#include "render/asset_preview_draw.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace kavro_engine;

namespace {

PreviewMesh squareMesh()
{
    PreviewMesh mesh;
    mesh.vertices = {{-1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {-1, 1, 0}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.boundsWidth = 4.0f;
    mesh.boundsHeight = 2.0f;
    return mesh;
}

} // namespace

TEST(PreviewView, FitsTheBoundsAndClampsTheZoom)
{
    const PreviewMesh mesh = squareMesh();
    struct Case {
        float zoom;
        float expected;
    };
    for (const Case c : {Case{20.0f, 8.0f}, Case{0.5f, 1.0f}, Case{3.0f, 3.0f}}) {
        const PreviewView view = previewView(mesh, 1024, 768, c.zoom, {}, false);
        EXPECT_FLOAT_EQ(view.zoom, c.expected);
    }
    const PreviewView view = previewView(mesh, 1024, 768, 1.0f, {0.1f, 0, 0}, true);
    EXPECT_FLOAT_EQ(view.fit, 58.0f); // min(168 / 2, 232 / 4)
    EXPECT_FLOAT_EQ(view.unit, 0.36f * 768.0f);
    EXPECT_FLOAT_EQ(view.fitX, 4.0f * 58.0f / view.unit);
    EXPECT_FLOAT_EQ(view.fitY, view.fitX); // a 4:3 rectangle scales both axes alike
    EXPECT_FLOAT_EQ(view.center.x, 1.0f);
    EXPECT_FLOAT_EQ(view.ySign, -1.0f);

    const DrawPushConstants block = previewPushConstants(mesh, view, 30.0f, 20.0f, 0.25f);
    EXPECT_FLOAT_EQ(block.panX, -30.0f);
    EXPECT_FLOAT_EQ(block.panY, -20.0f); // a screen pan down moves the view's centre up
    EXPECT_FLOAT_EQ(block.offsetX, 1.0f);
    EXPECT_EQ(block.edgeCount, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(block.scaleZ, view.fitX);
    EXPECT_FLOAT_EQ(block.seed, 0.25f);
    EXPECT_GT(block.depthScale, 2.0f);
}

TEST(PreviewView, TheMeshCentreLandsAtTheRectangleCentrePlusPan)
{
    const PreviewMesh mesh = squareMesh();
    const PreviewView view = previewView(mesh, 300, 200, 2.0f, {0, 0, 0.7f}, false);
    const Vec2 centre = previewScreenPoint(view, view.center, 10.0f, 5.0f);
    EXPECT_FLOAT_EQ(centre.x, 160.0f);
    EXPECT_FLOAT_EQ(centre.y, 105.0f); // the pan is a screen offset, y down
    // One mesh unit along +x without rotation: 300 / 256 x fit x zoom pixels to the right.
    const PreviewView flat = previewView(mesh, 300, 200, 2.0f, {}, false);
    const Vec2 right = previewScreenPoint(flat, {2, 0, 0}, 0, 0);
    EXPECT_NEAR(right.x - 150.0f, 300.0f / 256.0f * flat.fit * 2.0f, 1e-3f);
}

TEST(AssetPreviewGizmo, RingsAndAxesWithAnAxisFacingTheViewerDrawnAlongX)
{
    const PreviewMesh mesh = squareMesh();
    const PreviewView view = previewView(mesh, 400, 300, 1.0f, {}, false);
    std::vector<GizmoVertex> lines;
    appendRotationGizmo(lines, view, 1);
    ASSERT_EQ(lines.size(), 294u); // three rings of 48 segments and three axis lines
    const float radius = 72.0f;    // 0.24 x 300 clamped to 28..72
    // The first ring segment starts at angle 0 on ring 0.
    EXPECT_FLOAT_EQ(lines[0].x, 200.0f + radius * 0.72f);
    EXPECT_FLOAT_EQ(lines[0].r, 0.92f);
    EXPECT_FLOAT_EQ(lines[96].r, 1.0f); // ring 1 highlighted
    // Axis z points at the viewer: its line runs along +x.
    const GizmoVertex& zEnd = lines[293];
    EXPECT_FLOAT_EQ(zEnd.x, 200.0f + radius);
    EXPECT_FLOAT_EQ(zEnd.y, 150.0f);
    // Axis y runs up the screen.
    EXPECT_FLOAT_EQ(lines[291].y, 150.0f - radius);
}

TEST(AssetPreviewMarkers, CirclesForPointsAndArrowsAtTheEditedOne)
{
    const PreviewMesh mesh = squareMesh();
    const PreviewView view = previewView(mesh, 400, 300, 1.0f, {}, false);
    AssetPreviewVulkanRequest request;
    request.calibrationPointValid = {true, false, true};
    request.calibrationPoints = {Vec3{1, 0, 0}, Vec3{}, Vec3{3, 1, 0}};
    request.activeCalibrationPoint = 2;

    std::vector<GizmoVertex> lines;
    appendCalibrationMarkers(lines, view, request);
    ASSERT_EQ(lines.size(), 2u * (16 + 2) * 2);
    EXPECT_FLOAT_EQ(lines[0].x, 200.0f + 6.0f); // marker 0: radius 6 at the centre
    EXPECT_FLOAT_EQ(lines[0].g, 0.7f);
    EXPECT_FLOAT_EQ(lines[36].r, 1.0f); // the selected marker is white
    EXPECT_FLOAT_EQ(lines[36].b, 1.0f);

    request.calibrationEditing = true;
    request.highlightedPointAxis = 0;
    lines.clear();
    appendCalibrationMarkers(lines, view, request);
    // Marker 0 as before, then two arrows (z faces the viewer) and a cross at the edited point.
    ASSERT_EQ(lines.size(), 36u + 2u * 5u * 2u + 4u);
    EXPECT_FLOAT_EQ(lines[36].g, 0.82f); // the x arrow is highlighted
    EXPECT_FLOAT_EQ(lines[37].x - lines[36].x, 44.0f);
}
