// KavroRenderer::drawAssetPreview: the inspector's mesh preview drawn inside the frame's main
// render pass with the scene's mesh pipelines, fitted into its rectangle, with the rotation gizmo
// and the pencil-calibration markers as gizmo lines.

#include "render/kavro_renderer.hpp"

#include "render/asset_preview_draw.hpp"
#include "render/asset_preview_request.hpp"
#include "vulkan/vulkan_result.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace kavro_engine {

namespace {

// Records one mesh preview into a command buffer: view, viewport and scissor first, then filled
// triangles, then edges, then gizmo and marker lines on top. The preview key selects the cached
// fill and edge buffers and also feeds the seed in the push constants. Mesh streams persist
// between frames in those caches, while the line vertices are rebuilt on each call and copied into
// a buffer picked by frame slot.
constexpr std::string_view kPreviewDefaultKey = "preview";

} // namespace

// The early returns come before any command is recorded, so a skipped preview leaves viewport and
// scissor as they were. Once past them, both stay set to the preview rectangle, and later draws in
// the pass must set their own.
void KavroRenderer::drawAssetPreview(VkCommandBuffer commandBuffer, const AssetPreviewVulkanRequest& request,
                                     uint32_t frameSlot)
{
    if (canvasPipeline == VK_NULL_HANDLE || request.mesh == nullptr) return;
    const PreviewMesh& mesh = *request.mesh;
    const float width = request.rectWidth;
    const float height = request.rectHeight;
    // Written as a negated comparison so that a NaN size is rejected too.
    if (mesh.vertices.empty() || !(width > 1.0f) || !(height > 1.0f)) return;
    if (mesh.triangles.empty() && mesh.edges.empty()) return;

    // Requests without a key share one cache entry; alternating different meshes under it rebuilds
    // the buffers at each switch.
    const std::string key = request.key.empty() ? std::string(kPreviewDefaultKey) : request.key;
    const PreviewView view = previewView(mesh, width, height, request.zoom,
                                         {request.rotationX, request.rotationY, request.rotationZ}, request.flipY);
    const VkViewport viewport{request.rectX, request.rectY, width, height, 0.0f, 1.0f};
    vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
    // Vulkan forbids negative scissor offsets, hence the clamp to 0. The casts drop fractions: a
    // width of 200.7 gives 200 pixels.
    const VkRect2D scissor{
        {static_cast<int32_t>(std::max(request.rectX, 0.0f)), static_cast<int32_t>(std::max(request.rectY, 0.0f))},
        {static_cast<uint32_t>(std::max(width, 1.0f)), static_cast<uint32_t>(std::max(height, 1.0f))}};
    vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
    const DrawPushConstants block = previewPushConstants(mesh, view, request.panX, request.panY, previewSeed(key));
    bindDrawView(commandBuffer, writeDrawView(block));

    if ((fillPipeline != VK_NULL_HANDLE || modelFillPipeline != VK_NULL_HANDLE) && !mesh.triangles.empty()) {
        const FillMeshBuffers& fill = uploadFillMesh(key, mesh);
        // A refused upload comes back with a vertex count of 0, so no textures are looked up for
        // it.
        if (fill.vertexCount > 0) {
            const std::vector<CachedTexture*> textures = fillBatchTextures(key, mesh, fill, commandBuffer, frameSlot);
            drawFillBatches(commandBuffer, fill, mesh, textures, block, false);
        }
    }
    if (request.edges && edgePipeline != VK_NULL_HANDLE && !mesh.edges.empty())
        drawEdgeStream(commandBuffer, uploadEdgeMesh(key, mesh), block);

    if (gizmoPipeline == VK_NULL_HANDLE || gizmoLayout == VK_NULL_HANDLE) return;
    // Both line sets go into one upload, so the gizmo's lines stay intact while the markers are drawn.
    std::vector<GizmoVertex> lines;
    if (request.gizmoVisible) appendRotationGizmo(lines, view, request.highlightedGizmoAxis);
    appendCalibrationMarkers(lines, view, request);
    drawPreviewLines(commandBuffer, frameSlot, lines, width, height);
}

void KavroRenderer::drawPreviewLines(VkCommandBuffer commandBuffer, uint32_t frameSlot,
                                     const std::vector<GizmoVertex>& lines, float width, float height)
{
    // An empty buffer list would also make the modulo below divide by zero.
    if (lines.empty() || previewVertexBuffers.empty()) return;
    GpuBuffer& buffer = previewVertexBuffers[frameSlot % previewVertexBuffers.size()];
    const uint64_t bytes = lines.size() * sizeof(GizmoVertex);
    createBuffer(buffer, bytes);
    // The copy starts at byte 0 and the GPU reads it after submission, so a second call for the
    // same slot would replace vertices an earlier draw still needs.
    std::memcpy(buffer.mapped, lines.data(), bytes);
    checkRendererResult(vmaFlushAllocation(allocator, buffer.allocation, 0, bytes), "vmaFlushAllocation preview lines");
    vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, gizmoPipeline);
    const float push[4] = {width, height, 0.0f, 0.0f};
    vkCmdPushConstants(commandBuffer, gizmoLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(push), push);
    const VkDeviceSize offset = 0;
    vkCmdBindVertexBuffers(commandBuffer, 0, 1, &buffer.buffer, &offset);
    vkCmdDraw(commandBuffer, static_cast<uint32_t>(lines.size()), 1, 0, 0);
}

} // namespace kavro_engine
