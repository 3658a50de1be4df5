#pragma once

// KavroRenderer owns every GPU resource of the scene renderer: its memory allocator, pipelines,
// the vertex buffers of the meshes it draws, the per-frame vertex buffers and the texture cache.
// It is created empty, initialised once the Vulkan window exists, rebuilt when the window's
// multisampling changes and shut down before the window's device is destroyed. Main thread only.

#include "render/depth_contour_post_process.hpp"
#include "render/follow_states.hpp"
#include "render/frame_retirement.hpp"
#include "render/gpu_buffer.hpp"
#include "render/render_constants.hpp"
#include "render/texture_cache.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

class KavroRenderer {
public:
    KavroRenderer() = default;
    KavroRenderer(const KavroRenderer&) = delete;
    KavroRenderer& operator=(const KavroRenderer&) = delete;
    ~KavroRenderer() { shutdown(); }

    // --- Lifecycle (kavro_renderer.cpp) ---
    // frameSlotCount: the window's number of frames in flight; resources a recorded frame may still
    // read are released only when their slot comes round again. Throws on any failure; what was
    // created stays for shutdown.
    void initialize(VkInstance instance, VkPhysicalDevice physicalDevice, VkDevice device, VkRenderPass mainRenderPass,
                    VkFormat colorFormat, std::filesystem::path shaderDirectory, uint32_t sampleCount,
                    uint32_t frameSlotCount = kDefaultFrameSlotCount);
    void rebuildPipelines(VkRenderPass mainRenderPass, VkFormat colorFormat, uint32_t sampleCount);
    // Never throws; safe to call twice and on a renderer that was never initialised.
    void shutdown() noexcept;
    // Starts recording frame slot s: releases what frames of this slot kept alive (the window has
    // waited for the slot's fence) and makes s the slot replaced buffers are retired into.
    void beginFrameSlot(uint32_t frameSlot);

    VkShaderModule createShaderModule(const std::vector<uint32_t>& code);

    // --- Buffers (kavro_renderer_buffers.cpp) ---
    // Grows only: a buffer of at least this many bytes is kept with its mapping and contents.
    void createBuffer(GpuBuffer& buffer, uint64_t size);
    void destroyBuffer(GpuBuffer& buffer);
    // Cached vertex streams of a mesh, rebuilt when the mesh object, its generation or its edge or
    // triangle count changes. The replaced buffer lives until its frame slot comes round again.
    EdgeMeshBuffers& uploadEdgeMesh(const std::string& key, const PreviewMesh& mesh);
    FillMeshBuffers& uploadFillMesh(const std::string& key, const PreviewMesh& mesh);

    // --- Scene follow states (kavro_renderer_follow.cpp) ---
    // Seeds the hand follow from a pose so that following the drawing resumes without a jump.
    void resumePencilFollow(int32_t sceneIndex, const Transform& pose);

    // --- Pipelines (kavro_renderer_pipelines.cpp) ---
    void createCanvasPipeline();
    void createFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline);
    void createModelFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline);
    void createEdgePipeline();
    void createGizmoPipeline();
    void createTexturePipeline();
    void createDepthContourPipeline();
    void createPreviewPickPipeline();
    void destroyPipelines();

    // Members in the documented order; handles are null and flags false until set.
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE; // null: not initialised, rebuild and shutdown do nothing
    VkInstance instance = VK_NULL_HANDLE;
    VmaAllocator allocator = nullptr;
    VkRenderPass renderPass = VK_NULL_HANDLE; // the window's main render pass, not owned
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    uint32_t sampleCount = 1;
    std::filesystem::path shaderDirectory;
    VkPipelineLayout canvasLayout = VK_NULL_HANDLE;
    VkPipeline canvasPipeline = VK_NULL_HANDLE;
    VkPipelineLayout fillLayout = VK_NULL_HANDLE;
    VkPipeline fillPipeline = VK_NULL_HANDLE;
    VkPipeline fillPipelineCulled = VK_NULL_HANDLE;
    VkPipelineLayout modelFillLayout = VK_NULL_HANDLE;
    VkPipeline modelFillPipeline = VK_NULL_HANDLE;
    VkPipeline modelFillPipelineCulled = VK_NULL_HANDLE;
    VkPipelineLayout edgeLayout = VK_NULL_HANDLE;
    VkPipeline edgePipeline = VK_NULL_HANDLE;
    VkPipelineLayout gizmoLayout = VK_NULL_HANDLE;
    VkPipeline gizmoPipeline = VK_NULL_HANDLE;
    VkPipelineLayout textureLayout = VK_NULL_HANDLE;
    VkPipeline texturePipeline = VK_NULL_HANDLE;
    VkPipelineLayout depthContourLayout = VK_NULL_HANDLE;
    VkPipeline depthContourPipeline = VK_NULL_HANDLE;
    VkRenderPass pickRenderPass = VK_NULL_HANDLE;
    VkPipelineLayout pickLayout = VK_NULL_HANDLE;
    VkPipeline pickPipeline = VK_NULL_HANDLE;
    VkPipeline pickPipelineCulled = VK_NULL_HANDLE;
    VkFormat pickDepthFormat = VK_FORMAT_UNDEFINED;
    std::vector<GpuBuffer> frameVertexBuffers; // one per frame slot after initialisation
    std::unordered_map<std::string, EdgeMeshBuffers> edgeMeshes;
    std::unordered_map<std::string, FillMeshBuffers> fillMeshes;
    GpuBuffer previewVertexBuffer;
    // Offscreen thumbnails, screenshots and preview picks join here with their own members.
    TextureCache textureCache;
    // The depth-sequence frame cache, the prepared depth layers and the per-frame texture pointers
    // join here with their own members.
    DepthContourPostProcess depthContour;
    PencilFollowState pencilFollow;
    PencilAimState pencilAim;
    ModelTipFollowState modelTipFollow;
    ViewFollowState viewFollow;

    uint32_t frameSlotCount = kDefaultFrameSlotCount;
    uint32_t currentFrameSlot = 0;
    FrameRetirement retiredBuffers; // mesh buffers replaced while frames may still draw from them

private:
    void createAllPipelines();
    // Moves the buffer's handles into the current slot's release list and empties the record.
    void retireBuffer(GpuBuffer& buffer);
};

} // namespace kavro_engine
