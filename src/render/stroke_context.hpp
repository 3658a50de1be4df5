#pragma once

// What the hand-drawn strokes and the tip search need to know of one object: its snapshot and
// mesh, the view, and the sizes, opacity and hash derived from them, plus the projection of mesh
// points into the world.

#include "animation/scene_evaluation_records.hpp"
#include "document/rotation_math.hpp"
#include "mesh/preview_mesh.hpp"
#include "render/view_transform.hpp"

#include <cstddef>
#include <cstdint>

namespace kavro_engine {

struct StrokeContext {
    const RenderObjectSnapshot* snapshot = nullptr;
    const PreviewMesh* mesh = nullptr;
    const DrawView* view = nullptr; // null while only the tip is searched (before the camera step)
    float ySign = 1.0f;
    float depthDivisor = 1.0f; // max(1 - 0.35 x position z, 0.25)
    float sx = 1.0f;           // max(scale x, 0.001)
    float sy = 1.0f;
    float alpha230 = 0.0f; // whole part of the clamped opacity x 230
    float widthPx = 0.75f; // base stroke width in pixels
    uint64_t idHash = 0;   // 64-bit FNV-1a of the object id
    Quat rotation;         // of the snapshot's Euler angles, made once for every point projected
};

StrokeContext makeStrokeContext(const RenderObjectSnapshot& snapshot, const PreviewMesh& mesh, float ySign,
                                const DrawView* view);
// Low 32 bits of the object's id hash: the base of every wobble and cluster seed.
inline uint32_t strokeSeedBase(const StrokeContext& context)
{
    return static_cast<uint32_t>(context.idHash);
}

// A mesh point placed in the world by the object's rotation, scale, position and depth.
Vec2 projectTipPoint(const StrokeContext& context, float x, float y, float z);
// The same plus the effect offset of the snapshot.
Vec2 projectStrokePoint(const StrokeContext& context, float x, float y, float z);

// Segments of a traced picture: the sum over polylines of at least two points of (points - 1).
size_t traceSegmentCount(const PreviewMesh& mesh);

// Calls visit(a, b, index) for every trace segment in drawing order until it returns false.
template <typename Visit> void forEachTraceSegment(const PreviewMesh& mesh, Visit&& visit)
{
    size_t index = 0;
    for (const Polyline& polyline : mesh.polylines) {
        for (size_t i = 1; i < polyline.size(); ++i) {
            if (!visit(polyline[i - 1], polyline[i], index)) return;
            ++index;
        }
    }
}

// The same from segment `first` on: whole polylines before it are stepped over, not walked.
template <typename Visit> void forEachTraceSegmentFrom(const PreviewMesh& mesh, size_t first, Visit&& visit)
{
    size_t index = 0;
    for (const Polyline& polyline : mesh.polylines) {
        if (polyline.size() < 2) continue;
        const size_t segments = polyline.size() - 1;
        if (index + segments <= first) {
            index += segments;
            continue;
        }
        for (size_t i = first > index ? first - index + 1 : 1; i < polyline.size(); ++i) {
            if (!visit(polyline[i - 1], polyline[i], index + i - 1)) return;
        }
        index += segments;
    }
}

// Segments of a trace of `count` segments that a draw progress has reached: count x progress
// truncated, within 0..count.
size_t reachedTraceSegments(size_t count, float drawProgress);

} // namespace kavro_engine
