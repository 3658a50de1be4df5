// Drawing-tip search over the object snapshots.

#include "render/drawing_tip.hpp"

#include "render/plane_vector.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// Finds the point where a drawing is currently being made and its direction, and writes both into
// the scene evaluation. Each visible object's draw progress picks a trace segment or mesh edge,
// whose projected ends give a candidate tip. The candidates compete for two places: the editor tip
// goes to the earliest draw start, the active tip to the latest one still being drawn. The search
// must be complete before its result is written, where the active tip takes precedence. A separate
// entry offers a single mesh's edge start as the active tip.
constexpr float kTipDirectionMinimum = 1e-4f;

struct SegmentPick {
    size_t index = 0;
    float fraction = 0.0f;
};

// The segment under a progress of 0..0.999999 among `count` segments, and how far along it.
SegmentPick pickSegment(size_t count, float drawProgress)
{
    // Four segments at progress 0.6 give position 2.4, so index 2 and fraction 0.4. The upper
    // bound keeps a finished drawing on its last segment. The count must not be 0, or count - 1
    // below wraps around.
    const float position = static_cast<float>(count) * std::clamp(drawProgress, 0.0f, 0.999999f);
    const size_t index = std::min(static_cast<size_t>(std::trunc(position)), count - 1);
    return {index, position - static_cast<float>(index)};
}

// Returns false and leaves a and b untouched when the edge names a vertex the mesh does not have.
// The edge index itself is not checked, so the caller keeps it in range.
bool edgeEnds(const PreviewMesh& mesh, size_t edge, Vec3& a, Vec3& b)
{
    const MeshEdge& e = mesh.edges[edge];
    if (e[0] >= mesh.vertices.size() || e[1] >= mesh.vertices.size()) return false;
    a = mesh.vertices[e[0]];
    b = mesh.vertices[e[1]];
    return true;
}

void offerObjectTip(DrawingTipSearch& search, const StrokeContext& context, const SceneEvaluation& evaluation)
{
    const RenderObjectSnapshot& snapshot = *context.snapshot;
    const PreviewMesh& mesh = *context.mesh;
    const double localSeconds = evaluation.localSeconds;
    if (isRasterTrace(mesh)) {
        const size_t count = traceSegmentCount(mesh);
        if (count == 0) return;
        const SegmentPick pick = pickSegment(count, snapshot.drawProgress);
        forEachTraceSegment(mesh, [&](Vec2 a, Vec2 b, size_t index) {
            // Segments before the picked one are passed over; the picked one is offered, and false
            // ends the visit.
            if (index < pick.index) return true;
            const Vec2 pa = projectTipPoint(context, a.x, a.y, 0.0f);
            const Vec2 pb = projectTipPoint(context, b.x, b.y, 0.0f);
            offerDrawingTip(search, snapshot, evaluation.showCurrentStrokePoint, localSeconds,
                            pa + (pb - pa) * pick.fraction, pb);
            return false;
        });
        return;
    }
    if (mesh.edges.empty()) return;
    const SegmentPick pick = pickSegment(mesh.edges.size(), snapshot.drawProgress);
    Vec3 a, b;
    if (!edgeEnds(mesh, pick.index, a, b)) return;
    const Vec2 pa = projectTipPoint(context, a.x, a.y, a.z);
    const Vec2 pb = projectTipPoint(context, b.x, b.y, b.z);
    // The tip is interpolated between the projected ends, not in mesh space. Ends at (0, 0) and
    // (10, 0) with fraction 0.4 give the tip (4, 0), heading for (10, 0).
    offerDrawingTip(search, snapshot, evaluation.showCurrentStrokePoint, localSeconds, pa + (pb - pa) * pick.fraction,
                    pb);
}

} // namespace

bool passesActiveTipTest(const DrawingTipSearch& search, const RenderObjectSnapshot& snapshot, double localSeconds)
{
    const float start = snapshot.draw.start;
    // The tolerance absorbs the rounding of the float start: 0.1f is slightly more than 0.1 as a
    // double, so a drawing due at exactly 0.1 seconds would otherwise miss that moment. With >=,
    // the later object wins when starts are equal.
    return localSeconds + 1e-6 >= static_cast<double>(start) && snapshot.drawProgress < kDrawFinishedProgress &&
           start >= search.bestActiveStart;
}

void offerDrawingTip(DrawingTipSearch& search, const RenderObjectSnapshot& snapshot, bool showStrokePoint,
                     double localSeconds, Vec2 tip, Vec2 next)
{
    const Vec2 direction = unitOr(next - tip, Vec2{1.0f, 0.0f}, kTipDirectionMinimum);
    const float start = snapshot.draw.start;
    // The strict comparison keeps the first object when starts are equal, the opposite of the
    // active tip. Progress plays no part, so a finished object can hold this place.
    if (showStrokePoint && search.bestEditorStart > start) {
        search.editorTip = tip;
        search.editorDirection = direction;
        search.bestEditorStart = start;
        search.editorFound = true;
    }
    if (passesActiveTipTest(search, snapshot, localSeconds)) {
        search.activeTip = tip;
        search.activeDirection = direction;
        search.bestActiveStart = start;
        search.drawingActive = true;
    }
}

// Does not run the active test itself, so the caller must have passed it. The direction found so
// far is the fallback for a segment too short to have one.
void takeActiveSegmentStart(DrawingTipSearch& search, const RenderObjectSnapshot& snapshot, Vec2 a, Vec2 b)
{
    search.activeTip = a;
    search.activeDirection = unitOr(b - a, search.activeDirection, kTipDirectionMinimum);
    search.bestActiveStart = snapshot.draw.start;
    search.drawingActive = true;
}

DrawingTipSearch findDrawingTip(const SceneEvaluation& evaluation, const std::vector<ObjectGeometry>& geometry)
{
    DrawingTipSearch search;
    const size_t count = std::min(evaluation.objects.size(), geometry.size());
    for (size_t i = 0; i < count; ++i) {
        const RenderObjectSnapshot& snapshot = evaluation.objects[i];
        if (!snapshot.visible || geometry[i].mesh == nullptr) continue;
        // A finished object can no longer be the active tip, so it matters only while the editor's
        // point is shown.
        if (snapshot.drawProgress >= kDrawFinishedProgress && !evaluation.showCurrentStrokePoint) continue;
        const StrokeContext context = makeStrokeContext(snapshot, *geometry[i].mesh, geometry[i].ySign, nullptr);
        offerObjectTip(search, context, evaluation);
    }
    return search;
}

void writeDrawingTip(SceneEvaluation& evaluation, const DrawingTipSearch& search)
{
    // The point below is written even when this is false, so readers must check the flag first.
    evaluation.currentStrokePointValid =
        evaluation.showCurrentStrokePoint && (search.editorFound || search.drawingActive);
    const Vec2 tip = search.drawingActive ? search.activeTip : search.editorTip;
    const Vec2 direction = search.drawingActive ? search.activeDirection : search.editorDirection;
    evaluation.currentStrokePoint = {tip.x, tip.y, direction.x, direction.y};
}

void offerMeshEdgeTip(DrawingTipSearch& search, const StrokeContext& context, const SceneEvaluation& evaluation)
{
    const RenderObjectSnapshot& snapshot = *context.snapshot;
    const PreviewMesh& mesh = *context.mesh;
    if (snapshot.drawProgress >= kDrawFinishedProgress || mesh.edges.empty()) return;
    if (evaluation.content.hand.motionMode != HandMotionMode::FollowDrawing) return;
    // Tested before projecting, so an object that cannot win costs no projection.
    if (!passesActiveTipTest(search, snapshot, evaluation.localSeconds)) return;
    // Ten edges at progress 0.37 give 3.7, so edge 3. The fraction is dropped: the tip jumps from
    // edge start to edge start instead of gliding along.
    const float position = std::max(static_cast<float>(mesh.edges.size()) * snapshot.drawProgress, 0.0f);
    const size_t edge = std::min(static_cast<size_t>(std::trunc(position)), mesh.edges.size() - 1);
    Vec3 a, b;
    if (!edgeEnds(mesh, edge, a, b)) return;
    takeActiveSegmentStart(search, snapshot, projectStrokePoint(context, a.x, a.y, a.z),
                           projectStrokePoint(context, b.x, b.y, b.z));
}

} // namespace kavro_engine
