// One frame's GPU work: per-frame renderer resources, thumbnail textures, a queued thumbnail and a
// screenshot request, the scene layer, the main pass with the GUI and the asset preview, the
// offscreen passes, the submission, then the read-backs of pick, thumbnail and screenshot.

#include "editor/core/runtime.hpp"

#include "document/path_inside_folder.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/viewport/screenshot_naming.hpp"
#include "render/kavro_renderer.hpp"
#include "window/vulkan_window.hpp"

#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <algorithm>
#include <cstring>
#include <iostream>

namespace kavro_engine {

namespace {

constexpr std::string_view kScreenshotFolderName = "screenshots";
constexpr std::string_view kScreenshotSaved = "Screenshot saved: ";
constexpr std::string_view kScreenshotNotSaved = "Screenshot could not be saved: ";
constexpr std::string_view kScreenshotReasonSeparator = ": ";
constexpr float kMainPassClearDepth = 1.0f;

// The hand the viewport gizmo drags when its target is the pencil.
constexpr int32_t kGizmoTargetHand = -2;

bool validSceneIndex(const Project& project, int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < project.scenes.size();
}

} // namespace

void EditorApp::Runtime::renderFrame(ImDrawData* drawData)
{
    const VulkanFrame frame = vulkanWindow.beginFrame();
    if (!frame.ok) return;
    const VkCommandBuffer commandBuffer = frame.commandBuffer;
    const uint32_t slot = vulkanWindow.imguiWindow.SemaphoreIndex;
    renderer.beginFrameSlot(slot);
    decorateEvaluationForDraw();

    const bool editorSettingsActive =
        ui.editorSettingsRequested || ui.editorSettingsOpenPending || ui.editorSettingsShown;
    SceneEvaluation& evaluation = playback.evaluation;
    if (!editorSettingsActive)
        renderer.prepareFrame(commandBuffer, document.project, projectDirectory(), evaluation, previewMeshCache, slot);
    loadPendingPresetPreviewTextures(commandBuffer, slot);
    loadDraftPreviewTexture(commandBuffer, slot);
    loadPendingAssetThumbnailTextures(commandBuffer, slot);
    if (ui.useVulkanAssetPreview && assetPreviewRequest.has_value())
        renderer.prepareMaterialTextures(assetPreviewRequest->mesh, assetPreviewRequest->key, commandBuffer, slot);
    renderer.recordThumbnail(commandBuffer, slot);
    // What the renderer left out (a depth layer, a thumbnail, a mesh the device cannot hold) is logged
    // once per cause; playback shows no Log, so there it is said on standard error too.
    // So is what a mesh was drawn without (a glTF picture that is not read).
    std::vector<std::string> problems = takeRendererProblems(renderer.problems);
    for (std::string& note : previewMeshCache.takeNotes())
        problems.push_back(std::move(note));
    for (std::string& problem : problems) {
        LogMessage message{LogSeverity::Warning, std::move(problem)};
        if (!isEditorMode()) std::cerr << logLineText(message) << '\n';
        appendLog(std::move(message));
    }
    if (!editorSettingsActive) takeScreenshotRequest();

    // The preview is drawn and picked in framebuffer pixels; this frame's request is used up here.
    std::optional<AssetPreviewVulkanRequest> preview;
    if (!editorSettingsActive && assetPreviewRequest.has_value()) preview = framebufferAssetPreviewRequest(*drawData);
    assetPreviewRequest.reset();
    recordSceneLayer(frame, *drawData, editorSettingsActive);
    recordMainPass(frame, drawData, editorSettingsActive, preview);
    if (preview.has_value() && !renderer.recordPreviewPick(commandBuffer, *preview) && preview->pickRequested) {
        // A pick turned away before it was pending (no triangles, another pick in flight) gets no
        // answer: the pose must not wait for one.
        const bool pending = renderer.pendingPick && renderer.pendingPick->previewId == preview->key;
        if (!pending) applyPreviewPick(PreviewPick{preview->key, preview->pickMode, PreviewPickResult{}});
    }
    renderer.recordScreenshot(commandBuffer, document.project, projectDirectory(), evaluation, previewMeshCache, slot);
    vulkanWindow.submitFrame(frame);

    if (const std::optional<PreviewPick> pick = renderer.readPreviewPick()) applyPreviewPick(*pick);
    if (renderer.finishThumbnail()) refreshFinishedThumbnail(renderer.lastThumbnailKey, renderer.lastThumbnailContext);
    finishScreenshotReadback();
}

void EditorApp::Runtime::decorateEvaluationForDraw()
{
    SceneEvaluation& evaluation = playback.evaluation;
    evaluation.showCurrentStrokePoint = ui.showCurrentStrokePoint;
    if (!evaluation.sceneEnabled) return;
    SceneHand& hand = evaluation.content.hand;
    const bool draggingHand = ui.gizmoDragging && ui.gizmoDragTarget == kGizmoTargetHand;
    hand.pencilFrozen = ui.pencilInteractionMode == kPencilModeCalibrate || draggingHand;
    // Outside calibration the drawn hand follows the drawing, whatever motion the scene stores.
    if (!hand.pencilFrozen) hand.motionMode = HandMotionMode::FollowDrawing;
}

void EditorApp::Runtime::takeScreenshotRequest()
{
    if (!screenshotRequested || !viewportRect.valid) return;
    const auto [width, height] = screenshotSize(ui.screenshotResolution);
    ViewportRect picture = screenshotViewport(width, height, viewportRect, ui.viewportPanX, ui.viewportPanY);
    picture.zoom = ui.viewportZoom;

    const Project& project = document.project;
    int32_t sceneIndex = playback.evaluation.sceneIndex;
    if (!validSceneIndex(project, sceneIndex)) sceneIndex = selection.selectedScene;
    const std::string name = validSceneIndex(project, sceneIndex)
                                 ? sanitizeScreenshotName(project.scenes[static_cast<std::size_t>(sceneIndex)].name)
                                 : std::string(kScreenshotDefaultName);
    const ScreenshotPathChoice choice =
        chooseScreenshotPath(projectDirectory() / kScreenshotFolderName, name + "_" + formatLocalTimestamp());
    // A path the file system refuses ends the request: the next frame would be refused the same way.
    if (choice.error) {
        appendLog(LogSeverity::Error, std::string(kScreenshotNotSaved) + pathToUtf8(choice.path) +
                                          std::string(kScreenshotReasonSeparator) + choice.error.message());
        screenshotRequested = false;
        return;
    }
    // A "screenshots" folder that links out of the project gets no picture.
    try {
        requireWritePathInsideFolder(choice.path, projectDirectory());
    } catch (const std::exception& error) {
        screenshotRequested = false;
        appendLog(LogSeverity::Error, std::string(kScreenshotNotSaved) + error.what());
        return;
    }
    // A refused request (another one in flight) stays raised and is tried again next frame.
    if (!renderer.requestScreenshot(choice.path, picture, listedProjectFiles())) return;
    screenshotInFlightPath = pathToUtf8(choice.path);
    screenshotRequested = false;
}

void EditorApp::Runtime::beginMainRenderPass(const VulkanFrame& frame)
{
    VkClearValue clears[3]{};
    for (VkClearValue& clear : clears)
        std::memcpy(clear.color.float32, vulkanWindow.clearColor, sizeof(vulkanWindow.clearColor));
    // Colour and depth; multisampled: colour, the resolve target's colour, then depth.
    const uint32_t clearCount = vulkanWindow.msaaSamples > 1 ? 3u : 2u;
    clears[clearCount - 1].depthStencil = {kMainPassClearDepth, 0};
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = vulkanWindow.imguiWindow.RenderPass;
    begin.framebuffer = frame.frame->Framebuffer;
    begin.renderArea.extent = {static_cast<uint32_t>(vulkanWindow.imguiWindow.Width),
                               static_cast<uint32_t>(vulkanWindow.imguiWindow.Height)};
    begin.clearValueCount = clearCount;
    begin.pClearValues = clears;
    vkCmdBeginRenderPass(frame.commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
}

ViewportRect EditorApp::Runtime::framebufferViewportRect(const ImDrawData& drawData) const
{
    ViewportRect rect = viewportRect;
    rect.x = (viewportRect.x - drawData.DisplayPos.x) * drawData.FramebufferScale.x;
    rect.y = (viewportRect.y - drawData.DisplayPos.y) * drawData.FramebufferScale.y;
    rect.width = viewportRect.width * drawData.FramebufferScale.x;
    rect.height = viewportRect.height * drawData.FramebufferScale.y;
    return rect;
}

void EditorApp::Runtime::prepareSceneLayer()
{
    // A swapchain rebuild replaces the main render pass; screenshots and thumbnails begin the new one.
    renderer.useMainRenderPass(vulkanWindow.imguiWindow.RenderPass);
    renderer.ensureSceneLayer(static_cast<uint32_t>(std::max(vulkanWindow.imguiWindow.Width, 0)),
                              static_cast<uint32_t>(std::max(vulkanWindow.imguiWindow.Height, 0)));
}

void EditorApp::Runtime::recordSceneLayer(const VulkanFrame& frame, const ImDrawData& drawData,
                                          bool editorSettingsActive)
{
    // While Editor Settings is up the scene is not drawn: the GUI shows the last picture, dimmed by
    // the dialog's overlay (a fresh layer is only cleared, so it can be shown at all).
    if (editorSettingsActive) {
        if (!renderer.sceneLayer.holdsPicture) renderer.clearSceneLayer(frame.commandBuffer);
        return;
    }
    const std::filesystem::path folder = projectDirectory();
    renderer.recordSceneLayer(SceneDrawRequest{frame.commandBuffer, framebufferViewportRect(drawData), document.project,
                                               folder, playback.evaluation, previewMeshCache,
                                               static_cast<uint32_t>(vulkanWindow.imguiWindow.SemaphoreIndex)});
}

void EditorApp::Runtime::recordMainPass(const VulkanFrame& frame, ImDrawData* drawData, bool editorSettingsActive,
                                        const std::optional<AssetPreviewVulkanRequest>& preview)
{
    const VkCommandBuffer commandBuffer = frame.commandBuffer;
    beginMainRenderPass(frame);
    // The scene is part of the GUI (the Viewport shows the scene layer as an image), so whatever the
    // GUI draws later lies above it; so is the asset preview, drawn from its window's draw list.
    const bool drawPreview = !editorSettingsActive && preview.has_value();
    if (drawPreview) {
        previewInDrawOrder.commandBuffer = commandBuffer;
        previewInDrawOrder.request = &*preview;
    }
    ImGui_ImplVulkan_RenderDrawData(drawData, commandBuffer);
    if (drawPreview && !previewInDrawOrder.drawList)
        renderer.drawAssetPreview(commandBuffer, *preview, vulkanWindow.imguiWindow.SemaphoreIndex);
    previewInDrawOrder = {};
    vkCmdEndRenderPass(commandBuffer);
}

void EditorApp::Runtime::drawPreviewFromDrawList(const ImDrawList* drawList, const ImDrawCmd* command)
{
    auto* runtime = static_cast<EditorApp::Runtime*>(command->UserCallbackData);
    PreviewInDrawOrder& slot = runtime->previewInDrawOrder;
    // A callback left by a replaced request, or one recorded outside the main pass, draws nothing.
    if (!slot.request || !slot.commandBuffer || drawList != slot.drawList) return;
    runtime->renderer.drawAssetPreview(slot.commandBuffer, *slot.request,
                                       runtime->vulkanWindow.imguiWindow.SemaphoreIndex);
}

void EditorApp::Runtime::finishScreenshotReadback()
{
    const bool recorded = renderer.screenshotRequest.has_value() && renderer.screenshotRecorded;
    if (renderer.finishScreenshot()) {
        appendLog(LogSeverity::Info, std::string(kScreenshotSaved) + screenshotInFlightPath);
        screenshotInFlightPath.clear();
        return;
    }
    // A recorded screenshot whose PNG could not be written is over too; the user hears of it.
    if (!recorded) return;
    appendLog(LogSeverity::Error, std::string(kScreenshotNotSaved) + screenshotInFlightPath);
    screenshotInFlightPath.clear();
}

} // namespace kavro_engine
