// Region layout and draws of a frame slot's stroke buffer.

#include "render/stroke_slot_buffer.hpp"

#include "render/hand_drawn_strokes.hpp"

namespace kavro_engine {

// Packs the strokes of many objects into one vertex buffer, in draw order. fitStrokeObjects()
// narrows a list to what a buffer limit allows, layoutStrokeRegions() gives each listed object its
// region, and appendStrokeDraws() turns the written part of the regions into draws. Sizes come
// from segmentCount, so the cache entries must be up to date before either of the first two runs.
// An unchanged layout keeps its versions and thus its written contents. Traces of 600 and 300
// vertices start at 0 and 600 and need 900.
uint64_t layoutStrokeRegions(std::vector<StrokeRegion>& regions, const std::vector<size_t>& objects,
                             const StrokeGeometryCache& cache)
{
    bool same = regions.size() == objects.size();
    uint64_t total = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        const uint64_t capacity = cache.entry(objects[i]).segmentCount * kVerticesPerTraceSegment;
        if (same) same = regions[i].objectIndex == objects[i] && regions[i].capacity == capacity;
        total += capacity;
    }
    if (same) return total;
    regions.resize(objects.size());
    uint64_t first = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        StrokeRegion& region = regions[i];
        region.objectIndex = objects[i];
        region.firstVertex = first;
        region.capacity = cache.entry(objects[i]).segmentCount * kVerticesPerTraceSegment;
        region.version = 0;
        region.vertexCount = 0;
        first += region.capacity;
    }
    return total;
}

void fitStrokeObjects(const std::vector<size_t>& objects, const StrokeGeometryCache& cache, uint64_t maxVertices,
                      std::vector<size_t>& kept, std::vector<size_t>& leftOut)
{
    kept.clear();
    leftOut.clear();
    uint64_t used = 0;
    for (const size_t object : objects) {
        const uint64_t capacity = cache.entry(object).segmentCount * kVerticesPerTraceSegment;
        // used never passes maxVertices, so the subtraction cannot wrap. With room for 100, sizes
        // 60, 50 and 40 keep the first and third.
        if (capacity > maxVertices - used) {
            leftOut.push_back(object);
            continue;
        }
        kept.push_back(object);
        used += capacity;
    }
}

void forgetStrokeRegions(std::vector<StrokeRegion>& regions)
{
    for (StrokeRegion& region : regions) {
        region.version = 0;
        region.vertexCount = 0;
    }
}

void appendStrokeDraws(std::vector<StrokeDrawRange>& draws, const std::vector<StrokeRegion>& regions)
{
    for (const StrokeRegion& region : regions) {
        if (region.vertexCount == 0) continue;
        const auto first = static_cast<uint32_t>(region.firstVertex);
        const auto count = static_cast<uint32_t>(region.vertexCount);
        // A partly written region ends before the next one starts, which breaks the merge. Ranges
        // 0+600, 600+120 and 900+60 give the draws {0, 720} and {900, 60}.
        if (!draws.empty() && draws.back().firstVertex + draws.back().vertexCount == first) {
            draws.back().vertexCount += count;
            continue;
        }
        draws.push_back({first, count});
    }
}

} // namespace kavro_engine
