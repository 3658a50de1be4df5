// Per-object stroke context and the projection of mesh points into the world.

#include "render/stroke_context.hpp"

#include "document/fnv1a.hpp"
#include "document/rotation_math.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

constexpr float kStrokeAlphaScale = 230.0f;
constexpr float kMinimumStrokeWidthPx = 0.75f;

} // namespace

// The context keeps pointers to the snapshot, mesh and view, so all three must outlive it. The
// view may be null, which affects only the width.
StrokeContext makeStrokeContext(const RenderObjectSnapshot& snapshot, const PreviewMesh& mesh, float ySign,
                                const DrawView* view)
{
    StrokeContext context;
    context.snapshot = &snapshot;
    context.mesh = &mesh;
    context.view = view;
    context.ySign = ySign;
    // Depth 0 gives 1, depth 1 gives 0.65, and from about 2.14 on the floor of 0.25 limits
    // magnification to four times and prevents division by zero.
    context.depthDivisor = std::max(1.0f - 0.35f * snapshot.position.z, 0.25f);
    // Zero and negative scales both become 0.001, so scale never mirrors a stroke.
    context.sx = std::max(snapshot.scale.x, 0.001f);
    context.sy = std::max(snapshot.scale.y, 0.001f);
    const float opacity = std::clamp(snapshot.effectOpacity * snapshot.draw.opacity, 0.0f, 1.0f);
    // Truncated to a whole step: opacity 0.5 gives 115.
    context.alpha230 = std::trunc(opacity * kStrokeAlphaScale);
    const float pixelsPerUnit = view != nullptr ? view->constants.pixelsPerUnit : 0.0f;
    // At 200 pixels per unit a stroke width of 0.004 gives 1.6 pixels; without a view the minimum
    // applies.
    context.widthPx = std::max(pixelsPerUnit * snapshot.draw.strokeWidth * 2.0f, kMinimumStrokeWidthPx);
    context.idHash = fnv1a64(snapshot.id);
    context.rotation = quatFromEuler(snapshot.rotation);
    return context;
}

// The sign flip precedes rotation. The rotated z is dropped, so depth comes from the object's
// position alone.
Vec2 projectTipPoint(const StrokeContext& context, float x, float y, float z)
{
    const RenderObjectSnapshot& snapshot = *context.snapshot;
    const Vec3 r = rotateVector(context.rotation, Vec3{x, y * context.ySign, z});
    return {snapshot.position.x + context.sx * r.x / context.depthDivisor,
            snapshot.position.y + context.sy * r.y / context.depthDivisor};
}

// The effect offset is added last, unaffected by scale or depth.
Vec2 projectStrokePoint(const StrokeContext& context, float x, float y, float z)
{
    const Vec2 p = projectTipPoint(context, x, y, z);
    return {p.x + context.snapshot->effectOffset.x, p.y + context.snapshot->effectOffset.y};
}

// Ten segments at 0.37 give 3; progress 1.5 gives 10.
size_t reachedTraceSegments(size_t count, float drawProgress)
{
    // The progress is not clamped first; the segment count bounds it (and keeps the cast defined).
    const float reached =
        std::clamp(std::trunc(static_cast<float>(count) * drawProgress), 0.0f, static_cast<float>(count));
    return static_cast<size_t>(reached);
}

// The size check keeps an empty polyline's unsigned size from wrapping.
size_t traceSegmentCount(const PreviewMesh& mesh)
{
    size_t count = 0;
    for (const Polyline& polyline : mesh.polylines)
        if (polyline.size() >= 2) count += polyline.size() - 1;
    return count;
}

} // namespace kavro_engine
