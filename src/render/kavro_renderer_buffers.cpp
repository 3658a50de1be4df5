// KavroRenderer buffers: grow-only mapped vertex buffers and the edge and fill mesh caches.

#include "render/kavro_renderer.hpp"

#include "vulkan/mapped_buffer.hpp"
#include "vulkan/vulkan_result.hpp"

#include <span>
#include <stdexcept>

namespace kavro_engine {
namespace {

// Keeps vertex streams in mapped buffers and rebuilds a mesh's stream when its address, generation
// or element count changes. An upload finds the entry by key, and the refresh retires the old
// buffer, creates a new one and writes and flushes the vertices. A stream that cannot be created
// leaves its reason in the entry, where the refusal lookup finds it for messages. Replaced buffers
// go through the retire queue, because submitted frames may still read them.
constexpr std::string_view kEdgeBufferWhat = "edge buffer";
constexpr std::string_view kFillBufferWhat = "fill buffer";
// A mesh whose stream the device refused is not drawn, in any frame.
constexpr std::string_view kMeshNotDrawnPrefix = "Cannot draw mesh asset '";
constexpr std::string_view kMeshNotDrawnSeparator = "': ";

template <typename Entry>
std::string_view refusalOf(const StringKeyedMap<Entry>& map, std::string_view key, const PreviewMesh& mesh)
{
    const auto found = map.find(key);
    if (found == map.end()) return {};
    const Entry& entry = found->second;
    // A refusal counts for the exact mesh and generation that caused it; after an edit, the old
    // reason no longer applies. The returned view points into the entry's string, so it must not
    // be kept across a refresh.
    if (entry.mesh != &mesh || entry.generation != mesh.generation) return {};
    return entry.refusal;
}

} // namespace

// For the asset "crate" and the refusal "too big", the result reads: Cannot draw mesh asset
// 'crate': too big
std::string meshNotDrawnMessage(std::string_view assetName, std::string_view refusal)
{
    return std::string(kMeshNotDrawnPrefix) + std::string(assetName) + std::string(kMeshNotDrawnSeparator) +
           std::string(refusal);
}

// The edge stream's reason wins when both streams were refused; an empty result means neither has
// a recorded refusal for this mesh.
std::string_view KavroRenderer::meshRefusal(std::string_view key, const PreviewMesh& mesh) const
{
    const std::string_view edges = refusalOf(edgeMeshes, key, mesh);
    return edges.empty() ? refusalOf(fillMeshes, key, mesh) : edges;
}

void KavroRenderer::createBuffer(GpuBuffer& buffer, uint64_t size, std::string_view what)
{
    // With a capacity of 4096, a request for 3000 bytes keeps the buffer and one for 5000 replaces
    // it. Old contents are not carried over, so callers write their data again.
    if (buffer.capacity >= size) return;
    // Refused before anything is let go: the buffer held so far stays usable.
    const std::string refusal = bufferRefusal(deviceLimits, what, size, BufferBinding::Vertex);
    if (!refusal.empty()) throw std::runtime_error(refusal);
    // A frame in flight may still read the smaller buffer.
    retireBuffer(buffer);
    // Retiring has already reset the buffer, so if creation throws, the caller holds an empty one
    // with capacity 0 and the next call tries again.
    const MappedBuffer created =
        createMappedBuffer(allocator, size, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, VMA_MEMORY_USAGE_CPU_TO_GPU,
                           checkRendererResult, "vmaCreateBuffer");
    buffer = GpuBuffer{created.buffer, created.allocation, created.mapped, size};
}

// Turns a failed creation into false plus a reason, so one mesh is left out instead of the
// exception ending the frame. On success the reason is empty.
bool KavroRenderer::createStreamBuffer(GpuBuffer& buffer, uint64_t size, std::string_view what, std::string& refusal)
{
    // Checked here as well as in createBuffer, so that a limit refusal keeps its own wording
    // without the prefix added in the catch block.
    refusal = bufferRefusal(deviceLimits, what, size, BufferBinding::Vertex);
    if (!refusal.empty()) return false;
    try {
        createBuffer(buffer, size, what);
        return true;
    } catch (const std::exception& error) {
        // The device ran out of memory for a buffer within its limits: the mesh goes undrawn.
        refusal = std::string(what) + " of " + std::to_string(size) + " bytes: " + error.what();
        return false;
    }
}

// Frees immediately, so the GPU must be done with the buffer; use retireBuffer for one that a
// submitted frame may read.
void KavroRenderer::destroyBuffer(GpuBuffer& buffer)
{
    if (allocator != nullptr && buffer.buffer != VK_NULL_HANDLE)
        vmaDestroyBuffer(allocator, buffer.buffer, buffer.allocation);
    buffer = GpuBuffer{};
}

void KavroRenderer::retireBuffer(GpuBuffer& buffer)
{
    // The lambda copies the handles before the caller's buffer is reset below, so the queue
    // becomes the owner. It also captures this, so the queue must run its callbacks while the
    // renderer and its allocator exist.
    if (buffer.buffer != VK_NULL_HANDLE)
        retiredBuffers.retire(currentFrameSlot, [this, retired = buffer]() mutable { destroyBuffer(retired); });
    buffer = GpuBuffer{};
}

EdgeMeshBuffers& KavroRenderer::uploadEdgeMesh(std::string_view key, const PreviewMesh& mesh)
{
    return refreshEdgeMesh(entryFor(edgeMeshes, key), mesh);
}

FillMeshBuffers& KavroRenderer::uploadFillMesh(std::string_view key, const PreviewMesh& mesh)
{
    return refreshFillMesh(entryFor(fillMeshes, key), mesh);
}

EdgeMeshBuffers& KavroRenderer::refreshEdgeMesh(EdgeMeshBuffers& entry, const PreviewMesh& mesh)
{
    // A refused mesh matches here too, since its edge count is kept, so the failed creation is not
    // repeated each frame. Changing vertices in place without a new generation would leave the old
    // stream on screen.
    if (entry.mesh == &mesh && entry.generation == mesh.generation && entry.edgeCount == mesh.edges.size())
        return entry;
    // Retired even when the new data would fit, because overwriting it could change vertices a
    // submitted frame is reading.
    retireBuffer(entry.buffer);
    entry.mesh = &mesh;
    entry.generation = mesh.generation;
    entry.edgeCount = mesh.edges.size();
    entry.vertexCount = entry.edgeCount * kEdgeVerticesPerEdge;
    entry.refusal.clear();
    if (entry.edgeCount == 0) return entry;

    const uint64_t byteCount = entry.vertexCount * sizeof(EdgeVertex);
    if (!createStreamBuffer(entry.buffer, byteCount, kEdgeBufferWhat, entry.refusal)) {
        // Callers take the vertex count as the amount to draw, so it must not describe a buffer
        // that was never created.
        entry.vertexCount = 0;
        return entry;
    }
    writeEdgeVertices(mesh, std::span(static_cast<EdgeVertex*>(entry.buffer.mapped), entry.vertexCount));
    // Mapped memory may not be host-coherent; without the flush the GPU could read stale vertices.
    checkRendererResult(vmaFlushAllocation(allocator, entry.buffer.allocation, 0, byteCount),
                        "vmaFlushAllocation edge buffer");
    return entry;
}

FillMeshBuffers& KavroRenderer::refreshFillMesh(FillMeshBuffers& entry, const PreviewMesh& mesh)
{
    if (entry.mesh == &mesh && entry.generation == mesh.generation && entry.triangleCount == mesh.triangles.size())
        return entry;
    retireBuffer(entry.buffer);
    entry.mesh = &mesh;
    entry.generation = mesh.generation;
    entry.triangleCount = mesh.triangles.size();
    entry.vertexCount = entry.triangleCount * kFillVerticesPerTriangle;
    // Batches describe ranges of the old stream, so they are dropped before the early exits for an
    // empty or refused mesh.
    entry.batches.clear();
    entry.refusal.clear();
    if (entry.triangleCount == 0) return entry;

    const uint64_t byteCount = entry.vertexCount * sizeof(FillVertex);
    if (!createStreamBuffer(entry.buffer, byteCount, kFillBufferWhat, entry.refusal)) {
        entry.vertexCount = 0;
        return entry;
    }
    // Writing the vertices also yields the batches, which keeps both in step with the same mesh
    // generation.
    entry.batches =
        writeFillVertices(mesh, std::span(static_cast<FillVertex*>(entry.buffer.mapped), entry.vertexCount));
    checkRendererResult(vmaFlushAllocation(allocator, entry.buffer.allocation, 0, byteCount),
                        "vmaFlushAllocation fill buffer");
    return entry;
}

} // namespace kavro_engine
