// Hand-drawn stroke geometry of traced pictures.

#include "render/hand_drawn_strokes.hpp"

#include "render/plane_vector.hpp"
#include "render/render_constants.hpp"
#include "render/draw_helpers.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// Hand-drawn strokes, outermost pass first.
constexpr int kStrokePassCount = 3;
// The passes narrow as they grow more opaque: a 10 px stroke is laid 16.5, 11.8 and 7.8 px wide at
// alpha 0.2, 0.3 and 0.4, so a faint wide edge surrounds a denser core. All three tables are
// indexed by pass and must keep kStrokePassCount entries.
constexpr float kStrokePassWidth[kStrokePassCount] = {1.65f, 1.18f, 0.78f};
constexpr float kStrokePassAlpha[kStrokePassCount] = {0.2f, 0.3f, 0.4f};
constexpr float kStrokePassWobble[kStrokePassCount] = {0.24f, 0.14f, 0.07f};
constexpr float kStrokeColorR = 0.2f;
constexpr float kStrokeColorG = 0.17f;
constexpr float kStrokeColorB = 0.14f;
constexpr float kStrokeExtra = 1.0f;
// Cluster scatter: clusters whose hash lies below this never move.
constexpr float kScatterThreshold = 0.12f;
constexpr uint32_t kClusterSeedStride = 7919u;
// The passes of a segment add 31, 44 and 57 to its seed. No two of these differ by a multiple of
// 17, so neighbouring segments do not reuse each other's pass seeds.
constexpr uint32_t kSegmentSeedStride = 17u;

// Smoothstep of an eased progress: g^2 (3 - 2g).
float smoothProgress(float g)
{
    return g * g * (3.0f - 2.0f * g);
}

CanvasVertex canvasVertex(Vec2 p, const Color4& color, float u, float v, float extra)
{
    return CanvasVertex{p.x, p.y, color.r, color.g, color.b, color.a, u, v, extra};
}

} // namespace

Vec2 clusterScatterOffset(const StrokeContext& context, size_t k)
{
    const RenderObjectSnapshot& snapshot = *context.snapshot;
    Vec2 offset;
    const bool scatter = snapshot.clusterScatterAmount > 0.0f && snapshot.clusterScatterProgress > 0.0f;
    const bool flyAway = snapshot.flyAwayAmount > 0.0f && snapshot.flyAwayProgress > 0.0f;
    if (!scatter && !flyAway) return offset;

    const std::vector<uint32_t>& clusters = context.mesh->edgeClusters;
    // Segments beyond the mesh's cluster list are grouped by index, kEdgesPerFallbackCluster in a
    // row, so they still move in groups.
    const uint32_t cluster = k < clusters.size() ? clusters[k] : static_cast<uint32_t>(k / kEdgesPerFallbackCluster);
    // The seed depends on the cluster and not on k, so all segments of a cluster get the same
    // offset and stay together. The small additions below draw separate hash values from it.
    const uint32_t seed = strokeSeedBase(context) + cluster * kClusterSeedStride;

    if (scatter && lowbias32Signed(seed) >= kScatterThreshold) {
        const float delay = (lowbias32Signed(seed + 1u) + 1.0f) * 0.18f;
        // Each cluster starts after its own delay, yet all arrive at progress 1. A hash of 0 gives
        // delay 0.18, so progress 0.59 yields g = 0.41 / 0.82 = 0.5; before the delay the clamp
        // holds g at 0.
        const float g = std::clamp((snapshot.clusterScatterProgress - delay) / (1.0f - delay), 0.0f, 1.0f);
        // The absolute value and the 0.35 floor make every moving cluster travel towards +y. A
        // hash of 0.5 reaches 0.675 of the amount at full progress.
        const float h =
            (std::abs(lowbias32Signed(seed + 2u)) * 0.65f + 0.35f) * snapshot.clusterScatterAmount * smoothProgress(g);
        offset.y += h;
        offset.x += lowbias32Signed(seed + 3u) * h * 0.35f;
    }
    // The sign test must precede the cast, because a negative cluster number would wrap to a large
    // unsigned one.
    if (flyAway && snapshot.flyAwayCluster >= 0 && static_cast<uint32_t>(snapshot.flyAwayCluster) == cluster) {
        const float h = (std::abs(lowbias32Signed(seed + 4u)) * 0.5f + 0.5f) * snapshot.flyAwayAmount *
                        smoothProgress(snapshot.flyAwayProgress);
        const float theta = snapshot.flyAwayDirectionDegrees * kHalfTurn / 180.0f;
        offset = offset + Vec2{std::cos(theta) * h, std::sin(theta) * h};
    }
    return offset;
}

void emitStrokeQuad(std::vector<CanvasVertex>& list, Vec2 p0, Vec2 p1, float width, const Color4& color, float extra)
{
    const Vec2 d = p1 - p0;
    // The floor avoids a division by zero. With equal end points d is zero, so n is zero too and
    // the six vertices coincide.
    const float length = std::max(planeLength(d), 0.001f);
    // The normal has half the width as its length: from (0, 0) to (10, 0) at width 4 it is (0, 10)
    // * 0.2 = (0, 2), which puts the edges at y = 2 and y = -2.
    const Vec2 n = Vec2{-d.y, d.x} * (width * 0.5f / length);
    list.push_back(canvasVertex(p0 + n, color, 0.0f, 0.0f, extra));
    list.push_back(canvasVertex(p0 - n, color, 0.0f, 1.0f, extra));
    list.push_back(canvasVertex(p1 - n, color, 1.0f, 1.0f, extra));
    list.push_back(canvasVertex(p0 + n, color, 0.0f, 0.0f, extra));
    list.push_back(canvasVertex(p1 - n, color, 1.0f, 1.0f, extra));
    list.push_back(canvasVertex(p1 + n, color, 1.0f, 0.0f, extra));
}

void emitTexturedQuad(std::vector<CanvasVertex>& list, Vec2 q0, Vec2 q1, Vec2 q2, Vec2 q3, const Color4& color,
                      float uScale, float vScale, float uOffset, float vOffset, float skew)
{
    const CanvasVertex v0 = canvasVertex(q0, color, uOffset + skew, vOffset, 0.0f);
    const CanvasVertex v1 = canvasVertex(q1, color, uScale + uOffset + skew, vOffset, 0.0f);
    const CanvasVertex v2 = canvasVertex(q2, color, uScale + uOffset - skew, vScale + vOffset, 0.0f);
    const CanvasVertex v3 = canvasVertex(q3, color, uOffset - skew, vScale + vOffset, 0.0f);
    list.insert(list.end(), {v0, v1, v2, v0, v2, v3});
}

void emitHandDrawnSegment(std::vector<CanvasVertex>& list, const StrokeContext& context, float x0, float y0, float x1,
                          float y1, uint32_t seed, size_t k)
{
    const DrawView& view = *context.view;
    const Vec2 o = clusterScatterOffset(context, k);
    // The scatter offset is in world units, so it is added before the conversion to pixels.
    const Vec2 p0 = worldToScreen(view, projectStrokePoint(context, x0, y0, 0.0f) + o);
    const Vec2 p1 = worldToScreen(view, projectStrokePoint(context, x1, y1, 0.0f) + o);
    const Vec2 d = p1 - p0;
    const float length = std::max(planeLength(d), 0.001f);
    // The jitter shift is shared by the three passes and moves the whole segment sideways, while
    // the wobble below differs per pass and scales with the stroke width.
    const float base = lowbias32Signed(seed) * context.snapshot->draw.jitter * view.constants.pixelsPerUnit;
    for (int pass = 0; pass < kStrokePassCount; ++pass) {
        const uint32_t passSeed = seed + 31u + 13u * static_cast<uint32_t>(pass);
        const float w = lowbias32Signed(passSeed) * context.widthPx * kStrokePassWobble[pass] + base;
        const Vec2 shift{-d.y / length * w, d.x / length * w};
        const Color4 color{kStrokeColorR, kStrokeColorG, kStrokeColorB,
                           context.alpha230 / 255.0f * kStrokePassAlpha[pass]};
        emitStrokeQuad(list, p0 + shift, p1 + shift, context.widthPx * kStrokePassWidth[pass], color, kStrokeExtra);
    }
}

void emitRasterTraceStrokes(std::vector<CanvasVertex>& list, const StrokeContext& context,
                            const SceneEvaluation& evaluation, DrawingTipSearch& tip)
{
    const RenderObjectSnapshot& snapshot = *context.snapshot;
    const size_t count = traceSegmentCount(*context.mesh);
    const size_t drawn = reachedTraceSegments(count, snapshot.drawProgress);
    // This is the first segment not yet drawn, or the last one once all are reached. The zero
    // check keeps count - 1 from wrapping.
    const size_t current = count == 0 ? 0 : std::min(drawn, count - 1);
    const bool follow = snapshot.drawProgress < kDrawFinishedProgress &&
                        evaluation.content.hand.motionMode == HandMotionMode::FollowDrawing;
    const uint32_t seedBase = strokeSeedBase(context);
    forEachTraceSegment(*context.mesh, [&](Vec2 a, Vec2 b, size_t j) {
        // The tip is offered before the stop below because the current segment is usually not
        // drawn itself: with 10 segments and 4 reached, segments 0 to 3 are stroked and index 4
        // only supplies the tip.
        if (j == current && follow && passesActiveTipTest(tip, snapshot, evaluation.localSeconds))
            takeActiveSegmentStart(tip, snapshot, projectStrokePoint(context, a.x, a.y, 0.0f),
                                   projectStrokePoint(context, b.x, b.y, 0.0f));
        if (j >= drawn) return false;
        emitHandDrawnSegment(list, context, a.x, a.y, b.x, b.y,
                             seedBase + kSegmentSeedStride * static_cast<uint32_t>(j), j);
        return true;
    });
}

void emitTraceSegments(std::vector<CanvasVertex>& list, const StrokeContext& context, size_t first, size_t end)
{
    if (first >= end) return;
    const uint32_t seedBase = strokeSeedBase(context);
    forEachTraceSegmentFrom(*context.mesh, first, [&](Vec2 a, Vec2 b, size_t j) {
        // The index and seed count from the start of the trace, not from first, so a range
        // appended later matches a single full pass.
        if (j >= end) return false;
        emitHandDrawnSegment(list, context, a.x, a.y, b.x, b.y,
                             seedBase + kSegmentSeedStride * static_cast<uint32_t>(j), j);
        return true;
    });
}

void offerRasterTraceTip(DrawingTipSearch& tip, const StrokeContext& context, const SceneEvaluation& evaluation,
                         size_t segmentCount)
{
    const RenderObjectSnapshot& snapshot = *context.snapshot;
    // An empty trace must leave here, since segmentCount - 1 would wrap below.
    if (segmentCount == 0) return;
    const bool follow = snapshot.drawProgress < kDrawFinishedProgress &&
                        evaluation.content.hand.motionMode == HandMotionMode::FollowDrawing;
    if (!follow || !passesActiveTipTest(tip, snapshot, evaluation.localSeconds)) return;
    // The choice of segment has to stay the same as in emitRasterTraceStrokes, or the hand would
    // sit elsewhere when the strokes come from kept geometry.
    const size_t current = std::min(reachedTraceSegments(segmentCount, snapshot.drawProgress), segmentCount - 1);
    forEachTraceSegmentFrom(*context.mesh, current, [&](Vec2 a, Vec2 b, size_t) {
        takeActiveSegmentStart(tip, snapshot, projectStrokePoint(context, a.x, a.y, 0.0f),
                               projectStrokePoint(context, b.x, b.y, 0.0f));
        // One segment is enough, so the walk ends after its first call.
        return false;
    });
}

} // namespace kavro_engine
