// The runtime's side of the window: forwarders to the Vulkan window, the GUI context and the
// renderer, the close flag, and the clock and frame time that playback and the timeline read.

#include "editor/core/runtime.hpp"

#include "window/gui_context.hpp"
#include "render/kavro_renderer.hpp"

#include <imgui.h>

#include <stdexcept>

namespace kavro_engine {

namespace {

constexpr std::string_view kPreloadFrameFailed = "Cannot start Vulkan preload frame";

} // namespace

WindowLog EditorApp::Runtime::logSink()
{
    return [this](const LogMessage& message) { appendLog(message); };
}

void EditorApp::Runtime::initializeVulkan()
{
    vulkanWindow.createDevice();
}

void EditorApp::Runtime::selectMsaaSamples()
{
    vulkanWindow.selectMsaaSamples(document.project.settings.msaa, logSink());
}

void EditorApp::Runtime::createSurface()
{
    vulkanWindow.createSurface();
}

void EditorApp::Runtime::initializeImGui()
{
    initializeImGuiContext(vulkanWindow, ui.gui, resourcesBase, !isEditorMode(), logSink());
}

void EditorApp::Runtime::initializeRenderer()
{
    const VulkanWindow& w = vulkanWindow;
    renderer.initialize(RendererSetup{w.instance, w.physicalDevice, w.device, w.allocator, w.imguiWindow.RenderPass,
                                      w.imguiWindow.SurfaceFormat.format, static_cast<uint32_t>(w.msaaSamples),
                                      resourcesBase / kShadersFolderName, w.imguiWindow.ImageCount});
}

void EditorApp::Runtime::presentFrame()
{
    vulkanWindow.present();
}

void EditorApp::Runtime::uploadPreloadFrame(const std::vector<int32_t>& order)
{
    const VulkanFrame frame = vulkanWindow.beginFrame();
    if (!frame.ok) throw std::runtime_error(std::string(kPreloadFrameFailed));
    const uint32_t slot = vulkanWindow.imguiWindow.SemaphoreIndex;
    renderer.beginFrameSlot(slot);
    renderer.preload(frame.commandBuffer, document.project, projectDirectory(), order, previewMeshCache, slot);
    // The acquired image is presented, so it goes through the pass that leaves it presentable.
    beginMainRenderPass(frame);
    vkCmdEndRenderPass(frame.commandBuffer);
    vulkanWindow.submitFrame(frame);
    presentFrame();
    vulkanWindow.waitIdle();
}

void EditorApp::Runtime::toggleFullscreen()
{
    vulkanWindow.toggleFullscreen(ui.placement, logSink());
}

void EditorApp::Runtime::setWindowShouldClose(bool close)
{
    if (services.setWindowShouldClose) {
        services.setWindowShouldClose(close);
        return;
    }
    if (vulkanWindow.window) glfwSetWindowShouldClose(vulkanWindow.window, close ? GLFW_TRUE : GLFW_FALSE);
}

} // namespace kavro_engine
