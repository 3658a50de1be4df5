#pragma once

// Host-visible, persistently mapped vertex buffers and the two mesh-stream caches' entries.

#include "mesh/preview_mesh.hpp"
#include "render/mesh_streams.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavro_engine {

// Owned by whoever holds it; destroyed only through KavroRenderer::destroyBuffer. A null buffer
// has capacity 0.
struct GpuBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    void* mapped = nullptr;
    uint64_t capacity = 0; // bytes; a request for at most this many bytes reuses the buffer
};

// The EdgeVertex stream of one mesh.
struct EdgeMeshBuffers {
    GpuBuffer buffer;
    const PreviewMesh* mesh = nullptr; // identity of the mesh it was built from, not ownership
    uint64_t generation = 0;
    uint64_t vertexCount = 0; // 6 x edges
    uint64_t edgeCount = 0;
    // Why the stream has no buffer although its mesh has edges (the buffer was refused or could not
    // be made); empty otherwise. Kept with the mesh's identity, so the same mesh is not tried again.
    std::string refusal;
};

// The FillVertex stream of one mesh with its material runs.
struct FillMeshBuffers {
    GpuBuffer buffer;
    const PreviewMesh* mesh = nullptr;
    uint64_t generation = 0;
    uint64_t vertexCount = 0; // 3 x triangles
    uint64_t triangleCount = 0;
    std::vector<FillBatch> batches;
    std::string refusal; // as EdgeMeshBuffers::refusal, for the triangles
};

} // namespace kavro_engine
