// KavroRenderer buffers: grow-only mapped vertex buffers and the edge and fill mesh caches.

#include "render/kavro_renderer.hpp"

#include "vulkan/mapped_buffer.hpp"
#include "vulkan/vulkan_result.hpp"

#include <span>

namespace kavro_engine {

void KavroRenderer::createBuffer(GpuBuffer& buffer, uint64_t size)
{
    if (buffer.capacity >= size) return;
    // A frame in flight may still read the smaller buffer.
    retireBuffer(buffer);
    const MappedBuffer created =
        createMappedBuffer(allocator, size, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, VMA_MEMORY_USAGE_CPU_TO_GPU,
                           checkRendererResult, "vmaCreateBuffer");
    buffer = GpuBuffer{created.buffer, created.allocation, created.mapped, size};
}

void KavroRenderer::destroyBuffer(GpuBuffer& buffer)
{
    if (allocator != nullptr && buffer.buffer != VK_NULL_HANDLE)
        vmaDestroyBuffer(allocator, buffer.buffer, buffer.allocation);
    buffer = GpuBuffer{};
}

void KavroRenderer::retireBuffer(GpuBuffer& buffer)
{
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
    if (entry.mesh == &mesh && entry.generation == mesh.generation && entry.edgeCount == mesh.edges.size())
        return entry;
    retireBuffer(entry.buffer);
    entry.mesh = &mesh;
    entry.generation = mesh.generation;
    entry.edgeCount = mesh.edges.size();
    entry.vertexCount = entry.edgeCount * kEdgeVerticesPerEdge;
    if (entry.edgeCount == 0) return entry;

    const uint64_t byteCount = entry.vertexCount * sizeof(EdgeVertex);
    createBuffer(entry.buffer, byteCount);
    writeEdgeVertices(mesh, std::span(static_cast<EdgeVertex*>(entry.buffer.mapped), entry.vertexCount));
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
    entry.batches.clear();
    if (entry.triangleCount == 0) return entry;

    const uint64_t byteCount = entry.vertexCount * sizeof(FillVertex);
    createBuffer(entry.buffer, byteCount);
    entry.batches =
        writeFillVertices(mesh, std::span(static_cast<FillVertex*>(entry.buffer.mapped), entry.vertexCount));
    checkRendererResult(vmaFlushAllocation(allocator, entry.buffer.allocation, 0, byteCount),
                        "vmaFlushAllocation fill buffer");
    return entry;
}

} // namespace kavro_engine
