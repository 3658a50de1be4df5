// The one frame loop of editor and playback: frame rate, close check, events, resize and MSAA,
// procedural results, then either the minimised idle or one GUI frame that is rendered and
// presented.

#include "editor/core/runtime.hpp"

#include "editor/core/editor_constants.hpp"
#include "document/utf8_path.hpp"
#include "editor/frame/msaa_switch.hpp"
#include "platform/stop_signals.hpp"
#include "render/kavro_renderer.hpp"
#include "window/layout_ini_writer.hpp"
#include "window/vulkan_window.hpp"

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_vulkan.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace kavro_engine {

namespace {

constexpr int kMinimizedSleepMilliseconds = 10;

bool windowCloseFlag(GLFWwindow* window)
{
    return window != nullptr && glfwWindowShouldClose(window) == GLFW_TRUE;
}

bool windowMinimized(GLFWwindow* window)
{
    return window != nullptr && glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE;
}

} // namespace

void EditorApp::Runtime::runLoop()
{
    while (runLoopPass()) {
    }
}

bool EditorApp::Runtime::runLoopPass()
{
    updateFps();
    // Ctrl+C or SIGTERM during playback ends the loop as the sequence's end would.
    if (!isEditorMode() && stopSignalReceived() != 0) return false;
    if (windowCloseFlag(vulkanWindow.window)) {
        if (!isEditorMode() || !document.hasUnsavedChanges) return false;
        // The "Unsaved Project Changes" dialog decides; a close while it is up changes nothing.
        if (ui.closeRequested) {
            setWindowShouldClose(false);
        } else {
            requestClose();
        }
    }
    glfwPollEvents();
    vulkanWindow.handleResize();
    if (pendingMsaaMode.has_value()) {
        pendingMsaaMode.reset();
        applyMsaaMode();
    }
    prepareSceneLayer();
    pollProceduralResults();
    pollImportAssetsDialog();
    if (windowMinimized(vulkanWindow.window)) {
        // Playback time runs on, so the end of the sequence still closes a minimised window.
        if (!isEditorMode()) advancePlayback();
        std::this_thread::sleep_for(std::chrono::milliseconds(kMinimizedSleepMilliseconds));
        return true;
    }

    ImGui_ImplVulkan_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    // The project's list is asked for only when a write is due, so a frame after an edit reads nothing.
    if (isEditorMode() && ImGui::GetIO().WantSaveIniSettings)
        writeLayoutIniWhenDue(pathFromUtf8(ui.gui.layoutIniPath), listedProjectFiles());
    handleEditorShortcuts();
    // Playback never writes the project, whatever the keyboard says.
    if (isEditorMode() && ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(ImGuiKey_S, true)) saveProject();
    advancePlayback();
    drawUi();
    // The live asset preview the Inspector asked for in this frame is drawn (and picked on) by this
    // frame's render pass.
    previewInDrawOrder = {};
    if (pendingVulkanAssetPreview) {
        assetPreviewRequest = pendingVulkanAssetPreview;
        previewInDrawOrder.drawList = pendingVulkanAssetPreviewDrawList;
    }
    ImGui::Render();
    ImDrawData* drawData = ImGui::GetDrawData();
    std::memcpy(vulkanWindow.imguiWindow.ClearValue.color.float32, vulkanWindow.clearColor,
                sizeof(vulkanWindow.clearColor));
    if (drawData != nullptr && drawData->DisplaySize.x > 0.0f && drawData->DisplaySize.y > 0.0f) {
        renderFrame(drawData);
        presentFrame();
    } else {
        assetPreviewRequest.reset(); // its mesh may be gone by the next frame
    }
    return true;
}

void EditorApp::Runtime::updateFps()
{
    const std::optional<float> fps = stepFpsCounter(fpsCounter, clockSeconds());
    if (fps.has_value()) ui.viewportFps = *fps;
}

void EditorApp::Runtime::applyMsaaMode()
{
    const auto switchTo = [this](MsaaMode nextMode) {
        vulkanWindow.waitIdle();
        vulkanWindow.shutdownImGuiVulkan();
        vulkanWindow.shutdownImGuiGlfw();
        vulkanWindow.changeMsaa(nextMode, logSink());
        vulkanWindow.initImGuiGlfw();
        vulkanWindow.initImGuiVulkan();
        renderer.rebuildPipelines(vulkanWindow.imguiWindow.RenderPass, vulkanWindow.imguiWindow.SurfaceFormat.format,
                                  static_cast<uint32_t>(vulkanWindow.msaaSamples));
    };
    switchMsaaWithFallback(document.project.settings.msaa, switchTo,
                           [this](std::string warning) { appendLog(LogSeverity::Warning, std::move(warning)); });
}

} // namespace kavro_engine
