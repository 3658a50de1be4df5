// KavroRenderer screenshots: the current scene drawn offscreen at the requested size without the
// editor overlays, read back after the frame's submission and written as a PNG.

#include "render/kavro_renderer.hpp"

#include "animation/scene_evaluation_records.hpp"
#include "render/offscreen_readback.hpp"
#include "render/png_writer.hpp"
#include "vulkan/depth_format.hpp"
#include "vulkan/vulkan_result.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine {

namespace {

// Screenshots.
constexpr std::string_view kScreenshotNoRenderPassMessage = "Vulkan screenshot target has no compatible render pass";
constexpr std::string_view kScreenshotNoDepthFormatMessage = "No supported Vulkan depth format for screenshot target";

} // namespace

// The kavro_engine:: qualifier is required: inside the class the bare name finds this member,
// which takes no arguments and hides the free function.
uint32_t KavroRenderer::colorBytesPerPixel() const
{
    return kavro_engine::colorBytesPerPixel(colorFormat);
}

// Queues at most one screenshot: false means the request was refused and nothing changed. A
// pending request blocks further ones until dropScreenshot clears it, which happens when
// recordScreenshot catches an error or when finishScreenshot ends. The picture is drawn by
// recordScreenshot and written by finishScreenshot.
bool KavroRenderer::requestScreenshot(const std::filesystem::path& output, const ViewportRect& viewport,
                                      std::vector<std::filesystem::path> keep)
{
    if (canvasPipeline == VK_NULL_HANDLE || output.empty() || !viewport.valid) return false;
    // Sizes must be above 1 because recordScreenshot truncates them to whole pixels: 1.5 becomes
    // 1, while 0.5 would give an empty image.
    if (viewport.width <= 1.0f || viewport.height <= 1.0f || screenshotRequest.has_value()) return false;
    screenshotRequest = ScreenshotRequest{output, viewport, std::move(keep)};
    screenshotRecorded = false;
    return true;
}

void KavroRenderer::ensureScreenshotTarget(uint32_t width, uint32_t height)
{
    // A target of the same size is reused. Otherwise the old one is destroyed before the setup is
    // built, so a throw from the setup leaves no screenshot target behind.
    if (renderTargetMatches(screenshotTarget, width, height)) return;
    destroyScreenshotTarget();
    RenderTargetSetup setup =
        offscreenTargetSetup(width, height, kScreenshotNoRenderPassMessage, kScreenshotNoDepthFormatMessage);
    // The shared setup leaves the labels open; they name the failing step for this kind of target.
    setup.imageLabel = "vmaCreateImage screenshot";
    setup.viewLabel = "vkCreateImageView screenshot";
    setup.readbackLabel = "vmaCreateBuffer screenshot readback";
    setup.framebufferLabel = "vkCreateFramebuffer screenshot";
    createRenderTarget(screenshotTarget, setup, width, height);
}

void KavroRenderer::destroyScreenshotTarget()
{
    destroyRenderTarget(screenshotTarget, device, allocator);
}

// Resets target, request and recorded flag together, so requestScreenshot can accept a new request
// afterwards.
void KavroRenderer::dropScreenshot()
{
    destroyScreenshotTarget();
    screenshotRequest.reset();
    screenshotRecorded = false;
}

// Returns true once the draw and the copy to the readback buffer are in commandBuffer. The caller
// then submits it and calls finishScreenshot. False means there was nothing to record or the
// attempt failed, and a failed request is dropped, not retried.
bool KavroRenderer::recordScreenshot(VkCommandBuffer commandBuffer, const Project& project,
                                     const std::filesystem::path& projectDirectory, SceneEvaluation& evaluation,
                                     PreviewMeshCache& meshCache, uint32_t frameSlot)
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

        beginOffscreenPass(commandBuffer, renderPass, screenshotTarget);
        // Set after the begin call, so a throw while the target is being created does not make the
        // handler end a pass that never started.
        passOpen = true;

        // The picture never shows the editor's tip marker or gizmo.
        evaluation.showCurrentStrokePoint = false;
        evaluation.gizmoVisible = false;
        drawSceneInto(screenshotVertexBuffer,
                      {commandBuffer, viewport, project, projectDirectory, evaluation, meshCache, frameSlot});
        evaluation.showCurrentStrokePoint = showStrokePoint;
        evaluation.gizmoVisible = showGizmo;

        vkCmdEndRenderPass(commandBuffer);
        passOpen = false;
        // The copy follows vkCmdEndRenderPass because Vulkan does not allow image-to-buffer copies
        // inside a render pass.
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

// Must run after the recorded commands were submitted, since the wait in writeOffscreenPng covers
// submitted work alone. Returns false when no recorded screenshot is waiting.
bool KavroRenderer::finishScreenshot()
{
    if (!screenshotRequest.has_value() || !screenshotRecorded) return false;
    const std::filesystem::path output = std::move(screenshotRequest->output);
    const std::vector<std::filesystem::path> keep = std::move(screenshotRequest->keep);
    bool written = false;
    try {
        written = writeOffscreenPng(screenshotTarget, output, "vmaInvalidateAllocation screenshot readback", keep);
    } catch (...) {
        // Without this drop a failed write would leave the request pending, and requestScreenshot
        // would refuse every later one.
        dropScreenshot();
        throw;
    }
    dropScreenshot();
    return written;
}

// Common setup for the screenshot and thumbnail targets. Throws the caller's own message when the
// render pass, colour format or depth format is missing; the caller adds its labels afterwards.
RenderTargetSetup KavroRenderer::offscreenTargetSetup(uint32_t width, uint32_t height,
                                                      std::string_view noRenderPassMessage,
                                                      std::string_view noDepthFormatMessage) const
{
    if (renderPass == VK_NULL_HANDLE || colorFormat == VK_FORMAT_UNDEFINED)
        throw std::runtime_error(std::string(noRenderPassMessage));
    RenderTargetSetup setup;
    setup.depthFormat = findDepthFormat(physicalDevice);
    if (setup.depthFormat == VK_FORMAT_UNDEFINED) throw std::runtime_error(std::string(noDepthFormatMessage));
    setup.device = device;
    setup.allocator = allocator;
    setup.renderPass = renderPass;
    setup.colorFormat = colorFormat;
    setup.sampleCount = sampleCount;
    setup.pictureUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    // Widened to VkDeviceSize before multiplying, so large sizes do not wrap in 32 bits. At 4
    // bytes per pixel, 1920 x 1080 needs 8294400 bytes.
    setup.readbackBytes = static_cast<VkDeviceSize>(width) * height * colorBytesPerPixel();
    return setup;
}

bool KavroRenderer::writeOffscreenPng(const RenderTarget& target, const std::filesystem::path& output,
                                      const char* invalidateLabel, const std::vector<std::filesystem::path>& keep)
{
    const uint64_t bytes = static_cast<uint64_t>(target.width) * target.height * colorBytesPerPixel();
    // The device must have finished the copy before the mapped memory is read. Invalidating then
    // makes its writes visible to the CPU where the memory is not host-coherent.
    vkDeviceWaitIdle(device);
    checkRendererResult(vmaInvalidateAllocation(allocator, target.readbackAllocation, 0, bytes), invalidateLabel);
    const std::vector<uint8_t> rgba = readbackToStraightRgba(static_cast<const uint8_t*>(target.readbackMapped),
                                                             target.width, target.height, colorFormat);
    return writeRgbaPngAtomically(rgba.data(), static_cast<int>(target.width), static_cast<int>(target.height), output,
                                  keep);
}

} // namespace kavro_engine
