// KavroRenderer thumbnails: queued mesh pictures drawn offscreen with the scene's fill and edge
// pipelines, one per frame, read back after the frame's submission and written as PNGs.

#include "render/kavro_renderer.hpp"

#include "render/asset_preview_draw.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

namespace kavro_engine {

namespace {

constexpr std::string_view kThumbnailNotDrawnPrefix = "Thumbnail not drawn: ";

// Thumbnails: the fixed picture size, how close two poses must be to count as one request, and
// the stroke width and error texts of the thumbnail pass.
constexpr uint32_t kThumbnailWidth = 1024;
constexpr uint32_t kThumbnailHeight = 768;
constexpr std::string_view kThumbnailNoRenderPassMessage = "Vulkan thumbnail target has no compatible render pass";
constexpr std::string_view kThumbnailNoDepthFormatMessage = "No supported Vulkan depth format for thumbnail target";

} // namespace

bool KavroRenderer::requestThumbnail(const ThumbnailRequest& request, const PreviewMesh& mesh)
{
    if (request.output.empty() || mesh.vertices.empty() || mesh.triangles.empty()) return false;
    ThumbnailRequest asked = request;
    asked.key = thumbnailKey(request.key, request.output);
    if (activeThumbnail.has_value() && thumbnailRequestMatches(*activeThumbnail, asked)) return true;
    for (const QueuedThumbnail& queued : thumbnailQueue)
        if (thumbnailRequestMatches(queued, asked)) return true;
    thumbnailQueue.push_back(QueuedThumbnail{std::move(asked), mesh});
    return true;
}

void KavroRenderer::ensureThumbnailTarget()
{
    if (thumbnailTarget.framebuffer != VK_NULL_HANDLE) return;
    destroyThumbnailTarget();
    RenderTargetSetup setup = offscreenTargetSetup(kThumbnailWidth, kThumbnailHeight, kThumbnailNoRenderPassMessage,
                                                   kThumbnailNoDepthFormatMessage);
    setup.imageLabel = "vmaCreateImage thumbnail";
    setup.viewLabel = "vkCreateImageView thumbnail";
    setup.readbackLabel = "vmaCreateBuffer thumbnail readback";
    setup.framebufferLabel = "vkCreateFramebuffer thumbnail";
    createRenderTarget(thumbnailTarget, setup, kThumbnailWidth, kThumbnailHeight);
}

void KavroRenderer::destroyThumbnailTarget()
{
    destroyRenderTarget(thumbnailTarget, device, allocator);
}

void KavroRenderer::dropThumbnail()
{
    destroyThumbnailTarget();
    activeThumbnail.reset();
    thumbnailRecorded = false;
    // The streams belong to the dropped request's mesh copy; a recorded frame keeps them alive
    // until its slot comes round again.
    retireBuffer(thumbnailFill.buffer);
    retireBuffer(thumbnailEdges.buffer);
    thumbnailFill = FillMeshBuffers{};
    thumbnailEdges = EdgeMeshBuffers{};
}

bool KavroRenderer::recordThumbnail(VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (!activeThumbnail.has_value() && !thumbnailQueue.empty()) {
        activeThumbnail = std::move(thumbnailQueue.front());
        thumbnailQueue.pop_front();
    }
    if (!activeThumbnail.has_value() || thumbnailRecorded) return false;
    const QueuedThumbnail& request = *activeThumbnail;
    bool passOpen = false;
    try {
        ensureThumbnailTarget();
        // Every request's mesh copy sits at the same address, so the streams are always rebuilt.
        thumbnailFill.mesh = nullptr;
        thumbnailEdges.mesh = nullptr;
        const FillMeshBuffers& fill = refreshFillMesh(thumbnailFill, request.mesh);
        const EdgeMeshBuffers& edges = refreshEdgeMesh(thumbnailEdges, request.mesh);
        if (!fill.refusal.empty()) throw std::runtime_error(fill.refusal);
        if (request.edges && !edges.refusal.empty()) throw std::runtime_error(edges.refusal);
        const std::vector<CachedTexture*> textures =
            fillBatchTextures(request.key, request.mesh, fill, commandBuffer, frameSlot);

        const PreviewView view = previewView(request.mesh, static_cast<float>(thumbnailTarget.width),
                                             static_cast<float>(thumbnailTarget.height), 1.0f,
                                             {request.poseX, request.poseY, request.poseZ}, request.flipY);
        const DrawPushConstants block = previewPushConstants(request.mesh, view, 0.0f, 0.0f, previewSeed(request.key));

        const UniformSlice drawView = writeDrawView(block);
        beginOffscreenPass(commandBuffer, renderPass, thumbnailTarget);
        passOpen = true;
        bindDrawView(commandBuffer, drawView);
        drawFillBatches(commandBuffer, fill, request.mesh, textures, block, false);
        if (request.edges) drawEdgeStream(commandBuffer, edges, block);
        vkCmdEndRenderPass(commandBuffer);
        passOpen = false;
        recordOffscreenReadback(commandBuffer, thumbnailTarget);
    } catch (const std::exception& error) {
        // The next request is tried in the next frame; the cause is noted once.
        noteRendererProblem(problems, std::string(kThumbnailNotDrawnPrefix) + request.key + ": " + error.what());
        if (passOpen) vkCmdEndRenderPass(commandBuffer);
        dropThumbnail();
        return false;
    }
    thumbnailRecorded = true;
    return true;
}

bool KavroRenderer::finishThumbnail()
{
    if (!activeThumbnail.has_value() || !thumbnailRecorded) return false;
    lastThumbnailKey = activeThumbnail->key;
    lastThumbnailContext = activeThumbnail->context;
    bool written = false;
    try {
        written = writeOffscreenPng(thumbnailTarget, activeThumbnail->output,
                                    "vmaInvalidateAllocation thumbnail readback", activeThumbnail->keep);
    } catch (...) {
        // A request that cannot be read back would otherwise fail again every frame.
        dropThumbnail();
        throw;
    }
    dropThumbnail();
    return written;
}

} // namespace kavro_engine
