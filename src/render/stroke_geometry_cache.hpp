#pragma once

// The stroke vertices of traced pictures kept from draw to draw. An object's strokes are built once
// for the inputs that shape them (its mesh, placement, effects, opacity, stroke settings, id and
// the view) and reused while those stay the same; a change of draw progress alone lays down only
// the segments the progress added, or drops the ones it took back. Entries follow the objects'
// order in the evaluation; an entry whose object id changed starts again. Vectors keep their
// capacity until clear().

#include "render/stroke_context.hpp"
#include "render/vertex_formats.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavro_engine {

// Bit patterns of every value the strokes of one object are computed from, besides its mesh and
// draw progress.
inline constexpr size_t kStrokeInputWords = 34;
using StrokeInputs = std::array<uint32_t, kStrokeInputWords>;

StrokeInputs strokeInputs(const StrokeContext& context);

struct StrokeGeometryEntry {
    std::string objectId;
    StrokeInputs inputs{};
    const PreviewMesh* mesh = nullptr; // identity, not ownership
    uint64_t generation = 0;
    size_t segmentCount = 0; // of the mesh: the most segments the entry can hold
    size_t drawnSegments = 0;
    uint64_t version = 0; // new whenever the vertices change; 0 while never built
    std::vector<CanvasVertex> vertices;
};

class StrokeGeometryCache {
public:
    // Starts a draw of `objectCount` evaluated objects; entries past the count are released.
    void beginDraw(size_t objectCount);
    // Brings the strokes of object `objectIndex` (a traced picture with a view in its context) up
    // to date and returns them.
    const StrokeGeometryEntry& update(size_t objectIndex, const StrokeContext& context);
    const StrokeGeometryEntry& entry(size_t objectIndex) const { return entries_[objectIndex]; }
    size_t entryCount() const { return entries_.size(); }
    // Objects whose strokes were built or changed since beginDraw.
    size_t builtObjectCount() const { return built_; }
    // Forgets every entry and its memory.
    void clear();

private:
    std::vector<StrokeGeometryEntry> entries_;
    uint64_t nextVersion_ = 1;
    size_t built_ = 0;
};

} // namespace kavro_engine
