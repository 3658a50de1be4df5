#pragma once

// Where a frame slot's stroke buffer keeps each traced object's strokes. Every object owns a region
// as large as its whole trace, so an object that is still drawing grows inside its region and
// the others stay where they are: a region is written again only when its object's strokes
// changed since this slot last held them, and an unchanged scene writes nothing.

#include "render/gpu_buffer.hpp"
#include "render/stroke_geometry_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavro_engine {

struct StrokeRegion {
    size_t objectIndex = 0;
    uint64_t firstVertex = 0;
    uint64_t capacity = 0;    // vertices: the object's whole trace
    uint64_t version = 0;     // of the cache entry the region holds; 0 while it holds nothing
    uint64_t vertexCount = 0; // written
};

// One frame slot's stroke vertices and what its regions hold.
struct StrokeSlotBuffer {
    GpuBuffer buffer;
    std::vector<StrokeRegion> regions;
};

// One draw of the stroke pipeline: adjacent regions that are wholly drawn share a draw.
struct StrokeDrawRange {
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// Lays the regions out for the listed objects (in draw order) of the cache. When the objects or
// their trace sizes differ from the current layout, every region is laid out again and marked
// empty. Returns the vertices the buffer must hold.
uint64_t layoutStrokeRegions(std::vector<StrokeRegion>& regions, const std::vector<size_t>& objects,
                             const StrokeGeometryCache& cache);
// Splits the listed objects (in draw order) into those whose whole traces fit into maxVertices
// together and those left out: an object whose trace does not fit in what the ones before it left
// is left out, and the objects after it are still tried.
void fitStrokeObjects(const std::vector<size_t>& objects, const StrokeGeometryCache& cache, uint64_t maxVertices,
                      std::vector<size_t>& kept, std::vector<size_t>& leftOut);
// Marks every region empty (the buffer's contents were lost).
void forgetStrokeRegions(std::vector<StrokeRegion>& regions);
// The draws of the regions' written vertices, in region order, adjacent ranges merged.
void appendStrokeDraws(std::vector<StrokeDrawRange>& draws, const std::vector<StrokeRegion>& regions);

} // namespace kavro_engine
