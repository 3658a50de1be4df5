// The runtime's side of the window: forwarders to the Vulkan window, the GUI context and the
// renderer, the close flag, and the clock and frame time that playback and the timeline read.

#include "editor/core/runtime.hpp"

#include "window/gui_context.hpp"

#include <imgui.h>

#include <stdexcept>

namespace kavro_engine {

WindowLog EditorApp::Runtime::logSink()
{
    return [this](const std::string& line) { appendLog(line); };
}

void EditorApp::Runtime::initializeVulkan()
{
    vulkanWindow.createDevice(logSink());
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
    renderer.initialize(w.instance, w.physicalDevice, w.device, w.imguiWindow.RenderPass,
                        w.imguiWindow.SurfaceFormat.format, resourcesBase / kShaderFolderName,
                        static_cast<uint32_t>(w.msaaSamples), w.imguiWindow.ImageCount);
}

void EditorApp::Runtime::presentFrame()
{
    vulkanWindow.present();
}

void EditorApp::Runtime::uploadPreloadFrame(const std::vector<int32_t>&)
{
    // The renderer's upload of a scene order comes with the scene draw; until then nothing can be
    // made resident, and logging that it was would hide it.
    throw std::runtime_error(std::string(kPreloadUploadMissing));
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

double EditorApp::Runtime::clockSeconds() const
{
    return services.clock ? services.clock() : glfwGetTime();
}

float EditorApp::Runtime::frameDeltaSeconds() const
{
    if (services.frameDelta) return services.frameDelta();
    return ImGui::GetCurrentContext() ? ImGui::GetIO().DeltaTime : 0.0f;
}

} // namespace kavro_engine
