// Tip marker and transform gizmo geometry.

#include "render/editor_overlays.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_engine {
namespace {

// Builds the tip marker and the transform gizmo on the CPU from hand-made evaluations and checks
// the vertices that the two emit functions append. Each line takes twelve vertices, the outline
// quad first and the core quad after it, so the core of line n starts at n * 12 + 6. The view is
// 600 by 400 pixels, which puts the world origin at pixel (300, 200), and the expected positions
// count from there.
constexpr size_t kLineVertices = 12; // outline quad + core quad

// Only the zoom varies between calls, so equal pixels at two zooms show that a shape is sized on
// screen and not in world units.
DrawView overlayView(float cameraZoom)
{
    ViewportRect rect;
    rect.width = 600.0f;
    rect.height = 400.0f;
    rect.valid = true;
    return {makeViewConstants(rect), {{0.0f, 0.0f}, 0.0f, cameraZoom}};
}

SceneEvaluation gizmoAt(int32_t mode)
{
    SceneEvaluation evaluation;
    evaluation.gizmoVisible = true;
    evaluation.gizmoMode = mode;
    return evaluation;
}

Vec2 coreMidpoint(const std::vector<CanvasVertex>& list, size_t line)
{
    // Vertices 0 and 2 of a quad are opposite corners, so their mean is the quad's centre, and the
    // line width cancels out.
    const CanvasVertex& a = list[line * kLineVertices + 6];
    const CanvasVertex& b = list[line * kLineVertices + 8];
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

TEST(EditorOverlays, GizmoLinesPerMode)
{
    struct Case {
        int32_t mode;
        bool visible;
        size_t lines;
    };
    // A visible gizmo in mode 2 has three rings of 48 segments and two more lines: 146 lines, or
    // 1752 vertices. Mode 0, a negative mode and a hidden gizmo must leave the list empty.
    const Case cases[] = {{0, true, 0}, {1, true, 11}, {3, true, 11}, {2, true, 3 * 48 + 2},
                          {4, true, 2}, {1, false, 0}, {-1, true, 0}};
    for (const Case& c : cases) {
        SceneEvaluation evaluation = gizmoAt(c.mode);
        evaluation.gizmoVisible = c.visible;
        std::vector<CanvasVertex> list;
        emitTransformGizmo(list, evaluation, overlayView(1.0f));
        EXPECT_EQ(list.size(), c.lines * kLineVertices) << c.mode;
    }
}

TEST(EditorOverlays, HoveredRingIsWhiteAndHandlesKeepTheirPixelSize)
{
    SceneEvaluation evaluation = gizmoAt(2);
    // The axis counts from zero, so 1 is the second ring; ring 0 must keep its own colour.
    evaluation.gizmoHoverAxis = 1;
    std::vector<CanvasVertex> list;
    emitTransformGizmo(list, evaluation, overlayView(1.0f));
    const CanvasVertex& outline = list[0];
    EXPECT_FLOAT_EQ(outline.a, 0.92f);
    EXPECT_EQ(outline.extra, 0.0f);
    const CanvasVertex& ring0 = list[6];
    EXPECT_FLOAT_EQ(ring0.r, 0.92f);
    EXPECT_FLOAT_EQ(ring0.g, 0.16f);
    // The rings follow each other in the list, so ring 1 starts after 48 lines, with its first
    // core vertex at 48 * 12 + 6 = 582.
    const CanvasVertex& ring1 = list[48 * kLineVertices + 6];
    EXPECT_EQ(ring1.r, 1.0f);
    EXPECT_EQ(ring1.g, 1.0f);
    EXPECT_EQ(ring1.b, 1.0f);
    // The middle ring's first segment starts at radius 59 to the right of the centre (300, 200).
    const Vec2 start{(list[48 * kLineVertices + 6].x + list[48 * kLineVertices + 7].x) * 0.5f,
                     (list[48 * kLineVertices + 6].y + list[48 * kLineVertices + 7].y) * 0.5f};
    // Vertices 6 and 7 lie on either side of the line's start, so their mean gives the point on
    // the ring itself: 300 + 59 = 359.
    EXPECT_NEAR(start.x, 359.0f, 1e-3f);
    EXPECT_NEAR(start.y, 200.0f, 1e-3f);

    // The two zooms differ by a factor of eight, yet the expected pixels are the same for both.
    for (const float zoom : {0.5f, 4.0f}) {
        std::vector<CanvasVertex> move;
        SceneEvaluation moveGizmo = gizmoAt(1);
        moveGizmo.gizmoActiveAxis = 0;
        emitTransformGizmo(move, moveGizmo, overlayView(zoom));
        // x handle: 96 px to the right, white while active; y handle: 96 px up, green.
        EXPECT_NEAR(coreMidpoint(move, 0).x, 300.0f + 48.0f, 1e-3f) << zoom;
        EXPECT_EQ(move[6].g, 1.0f);
        EXPECT_NEAR(coreMidpoint(move, 3).y, 200.0f - 48.0f, 1e-3f) << zoom;
        EXPECT_FLOAT_EQ(move[3 * kLineVertices + 6].g, 0.86f);
        // The free handle runs up and to the right, blue.
        const Vec2 free = coreMidpoint(move, 6);
        // The midpoint is 48 px from the centre along the diagonal: 48 * 0.7071 = 33.94 px on each
        // axis.
        EXPECT_NEAR(free.x, 300.0f + 33.941125f, 1e-3f);
        EXPECT_NEAR(free.y, 200.0f - 33.941125f, 1e-3f);
        EXPECT_EQ(move[6 * kLineVertices + 6].b, 1.0f);
    }
}

TEST(EditorOverlays, TipMarkerShowsTheStrokeDirection)
{
    SceneEvaluation evaluation;
    evaluation.showCurrentStrokePoint = true;
    evaluation.currentStrokePointValid = true;
    evaluation.currentStrokePoint = {0.0f, 0.0f, 0.0f, 1.0f}; // pointing up
    std::vector<CanvasVertex> list;
    emitEditorOverlays(list, evaluation, overlayView(1.0f));
    // Asserted rather than expected, because the checks below index into the list up to vertex 31.
    ASSERT_EQ(list.size(), 4 * kLineVertices);
    EXPECT_FLOAT_EQ(list[0].a, 0.95f);
    EXPECT_EQ(list[0].extra, 1.0f);
    EXPECT_FLOAT_EQ(list[6].g, 0.92f);
    // The arrow's barbs start 24 px up the direction from the tip.
    const CanvasVertex& barbStart = list[2 * kLineVertices + 6];
    const CanvasVertex& barbStartOther = list[2 * kLineVertices + 7];
    EXPECT_NEAR((barbStart.x + barbStartOther.x) * 0.5f, 300.0f, 1e-3f);
    EXPECT_NEAR((barbStart.y + barbStartOther.y) * 0.5f, 200.0f - 24.0f, 1e-3f);

    // The two passes cover shown false with a valid point, and shown true with an invalid one.
    // Either condition alone must draw nothing.
    for (const bool show : {false, true}) {
        SceneEvaluation off = evaluation;
        off.showCurrentStrokePoint = show;
        off.currentStrokePointValid = !show;
        list.clear();
        emitEditorOverlays(list, off, overlayView(1.0f));
        EXPECT_TRUE(list.empty());
    }
}

} // namespace
} // namespace kavro_engine
