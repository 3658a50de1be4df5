// KavroRenderer screenshots: the current scene drawn offscreen at the requested size without the
// editor overlays, read back after the frame's submission and written as a PNG.

#include "render/kavro_renderer.hpp"

#include "animation/scene_evaluation_records.hpp"
#include "render/offscreen_readback.hpp"
#include "render/png_writer.hpp"
#include "render/renderer_result.hpp"

#include <cstring>
#include <exception>
#include <vector>

namespace kavro_engine {

uint32_t KavroRenderer::colorBytesPerPixel() const
{
    return kavro_engine::colorBytesPerPixel(colorFormat);
}

bool KavroRenderer::requestScreenshot(const std::filesystem::path& output, const ViewportRect& viewport)
{
    if (canvasPipeline == VK_NULL_HANDLE || output.empty() || !viewport.valid) return false;
    if (viewport.width <= 1.0f || viewport.height <= 1.0f || screenshotRequest.has_value()) return false;
    screenshotRequest = ScreenshotRequest{output, viewport};
    screenshotRecorded = false;
    return true;
}

void KavroRenderer::ensureScreenshotTarget(uint32_t width, uint32_t height)
{
    if (screenshotTarget.framebuffer != VK_NULL_HANDLE && screenshotTarget.width == width &&
        screenshotTarget.height == height)
        return;
    OffscreenTargetSpec spec;
    spec.physicalDevice = physicalDevice;
    spec.device = device;
    spec.allocator = allocator;
    spec.renderPass = renderPass;
    spec.colorFormat = colorFormat;
    spec.sampleCount = sampleCount;
    spec.bytesPerPixel = colorBytesPerPixel();
    spec.noRenderPassMessage = kScreenshotNoRenderPassMessage.data();
    spec.noDepthFormatMessage = kScreenshotNoDepthFormatMessage.data();
    spec.imageLabel = "vmaCreateImage screenshot";
    spec.viewLabel = "vkCreateImageView screenshot";
    spec.readbackLabel = "vmaCreateBuffer screenshot readback";
    spec.framebufferLabel = "vkCreateFramebuffer screenshot";
    createOffscreenTarget(screenshotTarget, spec, width, height);
}

void KavroRenderer::destroyScreenshotTarget()
{
    destroyOffscreenTarget(screenshotTarget, device, allocator);
}

void KavroRenderer::dropScreenshot()
{
    destroyScreenshotTarget();
    screenshotRequest.reset();
    screenshotRecorded = false;
}

bool KavroRenderer::recordScreenshot(VkCommandBuffer commandBuffer, const Project& project,
                                     const std::filesystem::path& projectDirectory, SceneEvaluation& evaluation,
                                     PreviewMeshCache& meshCache, int frameIndex)
{
    if (!screenshotRequest.has_value() || screenshotRecorded) return false;
    const ViewportRect viewport = screenshotRequest->viewport;
    const bool showStrokePoint = evaluation.showCurrentStrokePoint;
    const bool showGizmo = evaluation.gizmoVisible;
    bool passOpen = false;
    try {
        const auto width = static_cast<uint32_t>(viewport.width);
        const auto height = static_cast<uint32_t>(viewport.height);
        ensureScreenshotTarget(width, height);

        VkClearValue clears[3]{};
        const bool multisampled = screenshotTarget.resolveImage != VK_NULL_HANDLE;
        clears[multisampled ? 2 : 1].depthStencil = {1.0f, 0};
        VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
        begin.renderPass = renderPass;
        begin.framebuffer = screenshotTarget.framebuffer;
        begin.renderArea = {{0, 0}, {width, height}};
        begin.clearValueCount = multisampled ? 3u : 2u;
        begin.pClearValues = clears;
        vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
        passOpen = true;
        const VkViewport vkViewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
        vkCmdSetViewport(commandBuffer, 0, 1, &vkViewport);
        const VkRect2D scissor{{0, 0}, {width, height}};
        vkCmdSetScissor(commandBuffer, 0, 1, &scissor);

        // The picture never shows the editor's tip marker or gizmo.
        evaluation.showCurrentStrokePoint = false;
        evaluation.gizmoVisible = false;
        drawSceneInto(screenshotVertexBuffer, commandBuffer, viewport, project, projectDirectory, evaluation, meshCache,
                      frameIndex);
        evaluation.showCurrentStrokePoint = showStrokePoint;
        evaluation.gizmoVisible = showGizmo;

        vkCmdEndRenderPass(commandBuffer);
        passOpen = false;
        recordOffscreenReadback(commandBuffer, screenshotTarget);
    } catch (const std::exception&) {
        // The caller's command buffer must stay usable: a pass begun here is ended here. Its target
        // goes with the frame's other work, after the caller waited for it.
        if (passOpen) vkCmdEndRenderPass(commandBuffer);
        dropScreenshot();
        return false;
    }
    screenshotRecorded = true;
    return true;
}

bool KavroRenderer::finishScreenshot()
{
    if (!screenshotRequest.has_value() || !screenshotRecorded) return false;
    const std::filesystem::path output = std::move(screenshotRequest->output);
    const uint32_t width = screenshotTarget.width;
    const uint32_t height = screenshotTarget.height;
    const uint64_t bytes = static_cast<uint64_t>(width) * height * colorBytesPerPixel();
    vkDeviceWaitIdle(device);
    try {
        checkRendererResult(vmaInvalidateAllocation(allocator, screenshotTarget.readbackAllocation, 0, bytes),
                            "vmaInvalidateAllocation screenshot readback");
    } catch (...) {
        dropScreenshot();
        throw;
    }
    std::vector<uint8_t> raw(bytes);
    std::memcpy(raw.data(), screenshotTarget.readbackMapped, bytes);
    const std::vector<uint8_t> rgba = readbackToStraightRgba(raw.data(), width, height, colorFormat);
    const bool written = writeRgbaPngAtomically(rgba.data(), static_cast<int>(width), static_cast<int>(height), output);
    dropScreenshot();
    return written;
}

} // namespace kavro_engine
