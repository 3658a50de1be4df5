// KavroRenderer preview picking: the previewed mesh drawn once more into an integer target, a
// window of texels around the click read back, and the nearest covered texel turned into a point
// on its triangle.

#include "render/kavro_renderer.hpp"

#include "render/asset_preview_draw.hpp"
#include "render/asset_preview_request.hpp"
#include "render/draw_helpers.hpp"
#include "vulkan/vulkan_result.hpp"

#include <bit>
#include <exception>
#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

// One texel of the R32G32B32A32_UINT target is four 32-bit channels, 4 x 4 = 16 bytes: the
// triangle number plus one, then the bits of three floats that readPreviewPick reads as a point.
constexpr uint32_t kPickTexelBytes = 16;
constexpr std::string_view kPreviewPickDefaultKey = "preview-pick";
constexpr std::string_view kPickNotInitializedMessage = "Vulkan preview picking is not initialized";

} // namespace

void KavroRenderer::ensurePreviewPickTarget(uint32_t width, uint32_t height)
{
    if (renderTargetMatches(pickTarget, width, height)) return;
    // The old target goes before the check below, so a throw leaves no target of the wrong size
    // behind.
    destroyPickTarget();
    if (pickRenderPass == VK_NULL_HANDLE || pickDepthFormat == VK_FORMAT_UNDEFINED)
        throw std::runtime_error(std::string(kPickNotInitializedMessage));
    RenderTargetSetup setup;
    setup.device = device;
    setup.allocator = allocator;
    setup.renderPass = pickRenderPass;
    // An integer format keeps the triangle number and the float bits exactly as written, with no
    // rounding or blending.
    setup.colorFormat = VK_FORMAT_R32G32B32A32_UINT;
    setup.depthFormat = pickDepthFormat;
    setup.pictureUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    // Sized for the largest window rather than the whole target, since only the texels around the
    // click are copied out.
    setup.readbackBytes = VkDeviceSize{kPickWindowSize} * kPickWindowSize * kPickTexelBytes;
    setup.imageLabel = "vmaCreateImage preview pick";
    setup.viewLabel = "vkCreateImageView preview pick";
    setup.readbackLabel = "vmaCreateBuffer preview pick";
    setup.framebufferLabel = "vkCreateFramebuffer preview pick";
    createRenderTarget(pickTarget, setup, width, height);
}

void KavroRenderer::destroyPickTarget()
{
    destroyRenderTarget(pickTarget, device, allocator);
}

// Forgets the pick but keeps pickTarget for the next one. It clears pickMesh, a plain pointer that
// must stay valid from recordPreviewPick until the pick is read or dropped.
void KavroRenderer::dropPendingPick()
{
    pendingPick.reset();
    pickRecorded = false;
    pickFailed = false;
    pickTriangleCount = 0;
    pickMesh = nullptr;
}

bool KavroRenderer::recordPreviewPick(VkCommandBuffer commandBuffer, const AssetPreviewVulkanRequest& request)
{
    if (!request.pickRequested || request.mesh == nullptr || request.mesh->triangles.empty()) return false;
    // One pick at a time: the window, the mesh pointer and the readback buffer are single members,
    // so a second recording would overwrite what the first still has to read.
    if (pickRecorded || pendingPick.has_value()) return false;
    const PreviewMesh& mesh = *request.mesh;
    // Set before anything can throw, so that a failed recording still has an id and a slot to
    // answer with.
    pendingPick = PendingPreviewPick{request.key, request.pickMode, PreviewPickResult{}};
    pickTriangleCount = mesh.triangles.size();
    pickMesh = &mesh;
    pickFailed = false;

    const uint32_t width = pickTargetExtent(request.rectWidth);
    const uint32_t height = pickTargetExtent(request.rectHeight);
    bool passOpen = false;
    try {
        ensurePreviewPickTarget(width, height);
        const std::string key = request.key.empty() ? std::string(kPreviewPickDefaultKey) : request.key;
        const FillMeshBuffers& fill = uploadFillMesh(key, mesh);
        // The asset preview's own view, so both map the mesh to the same pixels.
        const PreviewView view = previewView(mesh, request.rectWidth, request.rectHeight, request.zoom,
                                             {request.rotationX, request.rotationY, request.rotationZ}, request.flipY);
        const DrawPushConstants block = previewPushConstants(mesh, view, request.panX, request.panY, 0.0f);
        const UniformSlice drawView = writeDrawView(block);

        VkClearValue clears[2]{};
        // Zero in the first channel means that no triangle covers the texel, which is why triangle
        // numbers are stored from one upward.
        clears[0].color.uint32[0] = 0;
        clears[1].depthStencil = {1.0f, 0};
        VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
        begin.renderPass = pickRenderPass;
        begin.framebuffer = pickTarget.framebuffer;
        begin.renderArea = {{0, 0}, {width, height}};
        begin.clearValueCount = 2;
        begin.pClearValues = clears;
        vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
        passOpen = true;
        const VkViewport viewport{0.0f, 0.0f, request.rectWidth, request.rectHeight, 0.0f, 1.0f};
        vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
        const PreviewPickWindow window = previewPickWindow(width, height, request.pickX, request.pickY);
        // Kept for readPreviewPick, which needs the same width and height to find its way in the
        // copied texels.
        pickWindowWidth = window.width;
        pickWindowHeight = window.height;
        pickPixelX = window.pixelX;
        pickPixelY = window.pixelY;
        // Only the window's pixels are shaded.
        const VkRect2D scissor{{static_cast<int32_t>(window.x), static_cast<int32_t>(window.y)},
                               {window.width, window.height}};
        vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
        bindDrawView(commandBuffer, drawView);

        const VkDeviceSize offset = 0;
        // Without a vertex buffer the pass still runs: it clears the window, so the read finds no
        // covered texel instead of an older picture.
        if (fill.buffer.buffer != VK_NULL_HANDLE)
            vkCmdBindVertexBuffers(commandBuffer, 0, 1, &fill.buffer.buffer, &offset);
        for (const FillBatch& batch : fill.batches) {
            if (fill.buffer.buffer == VK_NULL_HANDLE) break;
            // Batches that cannot be drawn and outline materials write no triangle number, so a
            // click goes through to what lies behind them.
            if (!batch.drawable || isOutlineMaterial(mesh, batch.materialIndex)) continue;
            const VkPipeline pipeline = batch.doubleSided ? pickPipeline : pickPipelineCulled;
            if (pipeline == VK_NULL_HANDLE) continue;
            vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            pushDrawBlock(commandBuffer, pickLayout, block);
            vkCmdDraw(commandBuffer, static_cast<uint32_t>(batch.vertexCount), 1,
                      static_cast<uint32_t>(batch.firstVertex), 0);
        }
        vkCmdEndRenderPass(commandBuffer);
        // Cleared as soon as the pass ends, so that the handler below never ends it a second time.
        passOpen = false;

        // The pass leaves the colour image a transfer source.
        VkBufferImageCopy region{};
        // The row length of the region stays zero, which Vulkan takes as tightly packed: texel (x,
        // y) of the window lands at index y * window.width + x.
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageOffset = {static_cast<int32_t>(window.x), static_cast<int32_t>(window.y), 0};
        region.imageExtent = {window.width, window.height, 1};
        vkCmdCopyImageToBuffer(commandBuffer, pickTarget.colorImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               pickTarget.readbackBuffer, 1, &region);
        // Makes the copied bytes visible to the host; waiting for the device alone does not do
        // that.
        recordHostReadBarrier(commandBuffer, pickTarget.readbackBuffer);
    } catch (const std::exception&) {
        // Answered by the next read with an invalid result.
        if (passOpen) vkCmdEndRenderPass(commandBuffer);
        pickRecorded = false;
        pickFailed = true;
        return false;
    }
    pickRecorded = true;
    return true;
}

// Answers at most once per pick, and a failed recording gets the default result. The command
// buffer of the pick must have been submitted before, since the wait below covers submitted work
// only.
std::optional<PreviewPick> KavroRenderer::readPreviewPick()
{
    if (!pendingPick.has_value() || !(pickRecorded || pickFailed)) return std::nullopt;
    PreviewPick answer{pendingPick->previewId, pendingPick->pickSlot, PreviewPickResult{}};
    if (pickRecorded) {
        vkDeviceWaitIdle(device);
        const VkDeviceSize bytes = VkDeviceSize{pickWindowWidth} * pickWindowHeight * kPickTexelBytes;
        const VkResult invalidated = vmaInvalidateAllocation(allocator, pickTarget.readbackAllocation, 0, bytes);
        // Dropped before the check throws, or the pending pick would block every later one.
        if (invalidated != VK_SUCCESS) dropPendingPick();
        checkRendererResult(invalidated, "vmaInvalidateAllocation preview pick");
        const auto* texels = static_cast<const uint32_t*>(pickTarget.readbackMapped);
        // The origin is 0, 0 because the buffer holds the window alone, not the whole target.
        const PreviewPickWindow window{0, 0, pickWindowWidth, pickWindowHeight, pickPixelX, pickPixelY};
        const std::optional<uint32_t> nearest = nearestCoveredTexel(texels, window);
        if (nearest.has_value()) {
            // Four words per texel: nearest texel 5 starts at word 20.
            const uint32_t* texel = texels + static_cast<size_t>(*nearest) * 4;
            // A stored 1 is triangle 0. A stored 0 would wrap to 4294967295 and fail the range
            // check below.
            const uint32_t triangle = texel[0] - 1;
            Vec3 weights;
            if (triangle < pickTriangleCount && pickMesh != nullptr) {
                const Vec3 point{std::bit_cast<float>(texel[1]), std::bit_cast<float>(texel[2]),
                                 std::bit_cast<float>(texel[3])};
                // When no weights can be found for the point, the answer keeps its default result.
                if (barycentricOnTriangle(*pickMesh, triangle, point, weights))
                    answer.result = PreviewPickResult{triangle, weights, true};
            }
        }
    }
    dropPendingPick();
    return answer;
}

} // namespace kavro_engine
