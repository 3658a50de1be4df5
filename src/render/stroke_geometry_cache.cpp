// Stroke vertices of traced pictures kept between draws.

#include "render/stroke_geometry_cache.hpp"

#include "render/hand_drawn_strokes.hpp"

#include <bit>

namespace kavro_engine {

// Flattens the values that shape an object's strokes into a key of 34 words and uses it to decide
// whether stored vertices can stay. beginDraw() sizes the entry list and must come before
// update(), which indexes it unchecked. update() compares the key, then fits the vertices to the
// reached part of the trace. Each change takes a fresh number from nextVersion_, so a holder of
// copied vertices can tell by one comparison whether its copy is current.
StrokeInputs strokeInputs(const StrokeContext& context)
{
    const RenderObjectSnapshot& snapshot = *context.snapshot;
    const DrawView& view = *context.view;
    StrokeInputs inputs{};
    size_t next = 0;
    // Bits are compared, not floats: an unchanged NaN matches itself and forces no rebuild, while
    // 0.0 and -0.0 count as different.
    const auto put = [&](float value) { inputs[next++] = std::bit_cast<uint32_t>(value); };
    put(snapshot.position.x);
    put(snapshot.position.y);
    put(snapshot.position.z);
    put(snapshot.rotation.x);
    put(snapshot.rotation.y);
    put(snapshot.rotation.z);
    put(context.sx);
    put(context.sy);
    put(snapshot.effectOffset.x);
    put(snapshot.effectOffset.y);
    put(context.alpha230);
    put(context.widthPx);
    put(snapshot.draw.jitter);
    put(snapshot.clusterScatterAmount);
    put(snapshot.clusterScatterProgress);
    put(snapshot.flyAwayAmount);
    put(snapshot.flyAwayProgress);
    put(snapshot.flyAwayDirectionDegrees);
    inputs[next++] = static_cast<uint32_t>(snapshot.flyAwayCluster);
    put(context.ySign);
    inputs[next++] = static_cast<uint32_t>(context.idHash);
    inputs[next++] = static_cast<uint32_t>(context.idHash >> 32u);
    put(view.constants.width);
    put(view.constants.height);
    put(view.constants.pixelsPerUnit);
    put(view.constants.halfWidth);
    put(view.constants.halfHeight);
    put(view.constants.viewZoom);
    put(view.constants.panX);
    put(view.constants.panY);
    put(view.camera.center.x);
    put(view.camera.center.y);
    put(view.camera.angle);
    put(view.camera.zoom);
    return inputs;
}

void StrokeGeometryCache::beginDraw(size_t objectCount)
{
    built_ = 0;
    if (entries_.size() != objectCount) entries_.resize(objectCount);
}

const StrokeGeometryEntry& StrokeGeometryCache::update(size_t objectIndex, const StrokeContext& context)
{
    StrokeGeometryEntry& entry = entries_[objectIndex];
    const PreviewMesh& mesh = *context.mesh;
    const StrokeInputs inputs = strokeInputs(context);
    bool changed = false;
    // The mesh's generation is compared as well as its address, so new contents at the same
    // address also rebuild. Version 0 forces the first build.
    if (entry.version == 0 || entry.mesh != &mesh || entry.generation != mesh.generation || entry.inputs != inputs ||
        entry.objectId != context.snapshot->id) {
        if (entry.objectId != context.snapshot->id) entry.objectId = context.snapshot->id;
        entry.inputs = inputs;
        entry.mesh = &mesh;
        entry.generation = mesh.generation;
        entry.segmentCount = traceSegmentCount(mesh);
        entry.drawnSegments = 0;
        entry.vertices.clear();
        changed = true;
    }
    const size_t drawn = reachedTraceSegments(entry.segmentCount, context.snapshot->drawProgress);
    if (drawn < entry.drawnSegments) {
        entry.vertices.resize(drawn * kVerticesPerTraceSegment);
        changed = true;
    } else if (drawn > entry.drawnSegments) {
        // Room for the whole trace is reserved at once, so later progress does not reallocate.
        // With 10 segments, progress going from 0.35 to 0.5 keeps segments 0 to 2 and appends 3
        // and 4.
        entry.vertices.reserve(entry.segmentCount * kVerticesPerTraceSegment);
        emitTraceSegments(entry.vertices, context, entry.drawnSegments, drawn);
        changed = true;
    }
    entry.drawnSegments = drawn;
    if (changed) {
        entry.version = nextVersion_++;
        ++built_;
    }
    return entry;
}

// nextVersion_ is left running, so entries built afterwards do not repeat a version that a slot's
// region may still hold.
void StrokeGeometryCache::clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    built_ = 0;
}

} // namespace kavro_engine
