// Hand-drawn strokes of traced pictures, the quad writers and the cluster effects.

#include "render/hand_drawn_strokes.hpp"

#include "render/draw_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace kavro_engine {
namespace {

// Makes traced pictures and object snapshots in memory, turns them into a StrokeContext and checks
// the vertices that come out, without a GPU. Most stroke tests go through strokesOf, while the
// quad writers and clusterScatterOffset are called directly. The view is 500 by 500 pixels, where
// one world unit is 0.36 * 500 = 180 px. Expected scatter values are computed again from
// strokeSeedBase and lowbias32Signed, so these tests are tied to the seed offsets as well as to
// the formulas.
DrawView testView()
{
    ViewportRect rect;
    rect.width = 500.0f;
    rect.height = 500.0f;
    rect.valid = true;
    return {makeViewConstants(rect), {}};
}

// A traced picture: one polyline of `segments` segments along x, split in two polylines plus a
// lone point to show that the walk counts only segments.
PreviewMesh tracedPicture(int segments)
{
    PreviewMesh mesh;
    mesh.rasterWidth = 1;
    mesh.rasterHeight = 1;
    mesh.rasterPixels = {0xffffffffu};
    Polyline first;
    Polyline second;
    for (int i = 0; i <= segments; ++i) {
        const Vec2 p{static_cast<float>(i) * 0.1f, 0.0f};
        // Both lists take point 4, so no segment is lost at the split. With 10 segments the first
        // polyline has 5 points and 4 segments, the second 7 points and 6 segments.
        if (i <= 4) first.push_back(p);
        if (i >= 4) second.push_back(p);
    }
    mesh.polylines = {first, Polyline{{5.0f, 5.0f}}, second};
    return mesh;
}

// The jitter is above zero so that two ids can differ in their wobble. Opacity 1 leaves the vertex
// alpha to the base alpha and the pass factors.
RenderObjectSnapshot drawnObject(const char* id, float progress)
{
    RenderObjectSnapshot snapshot;
    snapshot.id = id;
    snapshot.drawProgress = progress;
    snapshot.draw.start = 0.0f;
    snapshot.draw.strokeWidth = 0.004f;
    snapshot.draw.jitter = 0.002f;
    snapshot.draw.opacity = 1.0f;
    return snapshot;
}

std::vector<CanvasVertex> strokesOf(const RenderObjectSnapshot& snapshot, const PreviewMesh& mesh)
{
    const DrawView view = testView();
    // The context is given the address of the view, so the view is a local that outlives it. The
    // evaluation and the tip search are needed for the call but dropped afterwards.
    const StrokeContext context = makeStrokeContext(snapshot, mesh, 1.0f, &view);
    SceneEvaluation evaluation;
    DrawingTipSearch tip;
    std::vector<CanvasVertex> list;
    emitRasterTraceStrokes(list, context, evaluation, tip);
    return list;
}

bool sameBytes(const std::vector<CanvasVertex>& a, const std::vector<CanvasVertex>& b)
{
    // The sizes are compared first, so memcmp cannot read past the shorter list. Comparing bytes
    // is stricter than comparing floats: 0.0 and -0.0 count as different.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CanvasVertex)) == 0;
}

TEST(HandDrawnStrokes, DrawsTheReachedSegmentsInThreePasses)
{
    const PreviewMesh mesh = tracedPicture(10);
    ASSERT_EQ(traceSegmentCount(mesh), 10u);
    // Progress 0.35 of 10 segments is 3.5, and only whole segments are drawn, so three remain.
    // Three passes of six vertices each make 54 vertices.
    const std::vector<CanvasVertex> list = strokesOf(drawnObject("object-a", 0.35f), mesh);
    ASSERT_EQ(list.size(), 3u * 3u * 6u); // segments 0, 1 and 2

    const float alpha = 230.0f / 255.0f;
    const float passAlpha[3] = {0.2f, 0.3f, 0.4f};
    for (size_t i = 0; i < list.size(); ++i) {
        const CanvasVertex& v = list[i];
        // The passes of one segment lie next to each other. Vertex 20 is in quad 3, which is pass
        // 0 of segment 1.
        const size_t pass = (i / 6) % 3;
        EXPECT_FLOAT_EQ(v.a, alpha * passAlpha[pass]) << i;
        EXPECT_FLOAT_EQ(v.r, 0.2f);
        EXPECT_FLOAT_EQ(v.g, 0.17f);
        EXPECT_FLOAT_EQ(v.b, 0.14f);
        EXPECT_EQ(v.extra, 1.0f);
    }
    // The three passes narrow from the outermost: width factors 1.65, 1.18, 0.78 of 3.6 px here.
    const float widthPx = 0.36f * 500.0f * 0.004f * 2.0f;
    // widthPx is 180 * 0.004 * 2 = 1.44, so the passes are about 2.38, 1.70 and 1.12 px wide.
    const float factors[3] = {1.65f, 1.18f, 0.78f};
    for (size_t pass = 0; pass < 3; ++pass) {
        // The first two vertices of a quad are the two sides of its start, so their distance is
        // the width even when the wobble tilts the line.
        const CanvasVertex& top = list[pass * 6];
        const CanvasVertex& bottom = list[pass * 6 + 1];
        EXPECT_NEAR(std::hypot(top.x - bottom.x, top.y - bottom.y), widthPx * factors[pass], 1e-3f) << pass;
    }

    // The same id wobbles the same way; another id wobbles differently.
    EXPECT_TRUE(sameBytes(list, strokesOf(drawnObject("object-a", 0.35f), mesh)));
    EXPECT_FALSE(sameBytes(list, strokesOf(drawnObject("object-b", 0.35f), mesh)));
}

TEST(HandDrawnStrokes, ProgressBoundsTheDrawnSegments)
{
    const PreviewMesh mesh = tracedPicture(10);
    struct Case {
        float progress;
        size_t segments;
    };
    // The count is the whole part of progress * 10, held between 0 and 10: 0.0999 gives 0, 0.1
    // gives 1 and 0.999 gives 9. Each segment adds 18 vertices.
    const Case cases[] = {{0.0f, 0}, {0.0999f, 0}, {0.1f, 1}, {0.999f, 9}, {1.0f, 10}, {3.0f, 10}, {-1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(strokesOf(drawnObject("o", c.progress), mesh).size(), c.segments * 18u) << c.progress;
}

TEST(HandDrawnStrokes, RasterWalkMovesTheActiveTipToTheCurrentSegmentStart)
{
    const PreviewMesh mesh = tracedPicture(10);
    const DrawView view = testView();
    RenderObjectSnapshot snapshot = drawnObject("o", 0.35f);
    // The path lies at y 0, so a tip at y 1 can only come from this offset.
    snapshot.effectOffset = {0.0f, 1.0f, 0.0f};
    const StrokeContext context = makeStrokeContext(snapshot, mesh, 1.0f, &view);
    SceneEvaluation evaluation;
    DrawingTipSearch tip;
    std::vector<CanvasVertex> list;
    emitRasterTraceStrokes(list, context, evaluation, tip);
    ASSERT_TRUE(tip.drawingActive);
    EXPECT_FLOAT_EQ(tip.activeTip.x, 0.3f); // start of segment 3, with the effect offset
    EXPECT_FLOAT_EQ(tip.activeTip.y, 1.0f);
    EXPECT_EQ(tip.activeDirection, (Vec2{1.0f, 0.0f}));

    // A hand that does not follow the drawing leaves the tip alone.
    evaluation.content.hand.motionMode = HandMotionMode::Static;
    // A fresh search is used because the first one is already active and would hide a missing
    // check of the motion mode.
    DrawingTipSearch untouched;
    emitRasterTraceStrokes(list, context, evaluation, untouched);
    EXPECT_FALSE(untouched.drawingActive);
}

TEST(HandDrawnStrokes, StrokeQuadLayoutAndZeroLengthSegments)
{
    std::vector<CanvasVertex> list;
    const Color4 color{0.1f, 0.2f, 0.3f, 0.4f};
    emitStrokeQuad(list, {10.0f, 10.0f}, {20.0f, 10.0f}, 4.0f, color, 0.5f);
    ASSERT_EQ(list.size(), 6u);
    // Width 4 puts the sides 2 px from the line, at y 12 and y 8. u runs along the line and v
    // across it; the two triangles share the first and third corners.
    const float expected[6][4] = {{10, 12, 0, 0}, {10, 8, 0, 1}, {20, 8, 1, 1},
                                  {10, 12, 0, 0}, {20, 8, 1, 1}, {20, 12, 1, 0}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(list[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(list[i].y, expected[i][1]) << i;
        EXPECT_EQ(list[i].u, expected[i][2]) << i;
        EXPECT_EQ(list[i].v, expected[i][3]) << i;
        EXPECT_EQ(list[i].a, 0.4f);
        EXPECT_EQ(list[i].extra, 0.5f);
    }

    list.clear();
    // A line without length has no direction, and dividing by its length would give NaN. It must
    // still write six finite vertices, which keeps the vertex count per quad constant.
    emitStrokeQuad(list, {5.0f, 5.0f}, {5.0f, 5.0f}, 4.0f, color, 0.0f);
    ASSERT_EQ(list.size(), 6u);
    for (const CanvasVertex& v : list) {
        EXPECT_TRUE(std::isfinite(v.x));
        EXPECT_TRUE(std::isfinite(v.y));
    }
}

TEST(HandDrawnStrokes, TexturedQuadSkewsTopAndBottom)
{
    std::vector<CanvasVertex> list;
    emitTexturedQuad(list, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1, 1, 1}, 2.0f, 3.0f, 0.5f, 0.25f, 0.1f);
    ASSERT_EQ(list.size(), 6u);
    // The top edge shifts u by +0.1 and the bottom edge by -0.1: the left side goes from 0.5 + 0.1
    // = 0.6 to 0.4, the right side from 2.6 to 2.4. v runs from 0.25 to 0.25 + 3 = 3.25.
    const float uv[6][2] = {{0.6f, 0.25f}, {2.6f, 0.25f}, {2.4f, 3.25f}, {0.6f, 0.25f}, {2.4f, 3.25f}, {0.4f, 3.25f}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(list[i].u, uv[i][0]) << i;
        EXPECT_FLOAT_EQ(list[i].v, uv[i][1]) << i;
        EXPECT_EQ(list[i].extra, 0.0f);
    }
}

// Finds an object id whose first cluster hashes to the wanted side of the scatter threshold.
std::string idWithClusterHash(bool scatters)
{
    // The loop has no upper bound and ends only by returning a match.
    for (int i = 0;; ++i) {
        RenderObjectSnapshot snapshot;
        snapshot.id = "object-" + std::to_string(i);
        const PreviewMesh mesh;
        const StrokeContext context = makeStrokeContext(snapshot, mesh, 1.0f, nullptr);
        // Cluster 0 adds nothing to the seed base, so this is the hash that decides whether it
        // scatters.
        if ((lowbias32Signed(strokeSeedBase(context)) >= 0.12f) == scatters) return snapshot.id;
    }
}

TEST(HandDrawnStrokes, ClusterScatterAndFlyAway)
{
    PreviewMesh mesh;
    // Segments 0 and 1 belong to cluster 0, segment 2 to cluster 1.
    mesh.edgeClusters = {0u, 0u, 1u};
    RenderObjectSnapshot snapshot;
    snapshot.clusterScatterAmount = 1.0f;
    snapshot.clusterScatterProgress = 1.0f;

    snapshot.id = idWithClusterHash(false);
    StrokeContext context = makeStrokeContext(snapshot, mesh, 1.0f, nullptr);
    EXPECT_EQ(clusterScatterOffset(context, 0), Vec2{}) << "below the threshold a cluster never scatters";

    snapshot.id = idWithClusterHash(true);
    context = makeStrokeContext(snapshot, mesh, 1.0f, nullptr);
    const uint32_t seed = strokeSeedBase(context);
    const Vec2 full = clusterScatterOffset(context, 1); // segment 1 is in cluster 0
    // The height never falls below 0.35; a hash of -0.4 gives 0.4 * 0.65 + 0.35 = 0.61. The
    // sideways part is scaled by the same height.
    const float h = std::abs(lowbias32Signed(seed + 2)) * 0.65f + 0.35f;
    EXPECT_FLOAT_EQ(full.y, h);
    EXPECT_FLOAT_EQ(full.x, lowbias32Signed(seed + 3) * h * 0.35f);

    // Before its delay the cluster stays in place.
    const float delay = (lowbias32Signed(seed + 1) + 1.0f) * 0.18f;
    // A hash of 0.5 gives a delay of 1.5 * 0.18 = 0.27, and the progress tried is then 0.243.
    snapshot.clusterScatterProgress = delay * 0.9f;
    context = makeStrokeContext(snapshot, mesh, 1.0f, nullptr);
    EXPECT_EQ(clusterScatterOffset(context, 0), Vec2{});

    // Fly-away of cluster 2 moves segment 12 (beyond the cluster list: 12 / 6 = 2) along 90 degrees.
    snapshot.clusterScatterAmount = 0.0f;
    snapshot.flyAwayCluster = 2;
    snapshot.flyAwayAmount = 2.0f;
    snapshot.flyAwayProgress = 1.0f;
    context = makeStrokeContext(snapshot, mesh, 1.0f, nullptr);
    const Vec2 away = clusterScatterOffset(context, 12);
    // The id has not changed, so the earlier seed still holds. Cluster 2 is 2 * 7919 further on,
    // and the added 4 keeps the lift apart from the draws at 1, 2 and 3. A hash of 0.5 gives (0.25
    // + 0.5) * 2 = 1.5.
    const float lift = (std::abs(lowbias32Signed(seed + 2u * 7919u + 4u)) * 0.5f + 0.5f) * 2.0f;
    EXPECT_NEAR(away.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(away.y, lift);
    EXPECT_EQ(clusterScatterOffset(context, 2), Vec2{}) << "segment 2 belongs to cluster 1";
}

} // namespace
} // namespace kavro_engine
