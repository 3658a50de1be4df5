// The runtime's side of the window: the Vulkan and interface set-up steps, presenting, fullscreen,
// the close flag, and the clock and frame time that playback and the timeline read.

#include "editor/core/runtime.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <stdexcept>

namespace kavro_engine {

namespace {

// The Vulkan window, its interface context and the renderer are not part of this build yet; the
// steps that need them fail loudly rather than pretend to have run.
[[noreturn]] void windowNotBuilt(const char* step)
{
    throw std::runtime_error(std::string(kWindowNotBuilt) + step);
}

} // namespace

void EditorApp::Runtime::initializeVulkan()
{
    windowNotBuilt("initializeVulkan");
}

void EditorApp::Runtime::selectMsaaSamples()
{
    windowNotBuilt("selectMsaaSamples");
}

void EditorApp::Runtime::createSurface()
{
    windowNotBuilt("createSurface");
}

void EditorApp::Runtime::initializeImGui()
{
    windowNotBuilt("initializeImGui");
}

void EditorApp::Runtime::initializeRenderer()
{
    windowNotBuilt("initializeRenderer");
}

void EditorApp::Runtime::presentFrame()
{
    windowNotBuilt("presentFrame");
}

void EditorApp::Runtime::uploadPreloadFrame(const std::vector<int32_t>&)
{
    windowNotBuilt("uploadPreloadFrame");
}

void EditorApp::Runtime::toggleFullscreen()
{
    windowNotBuilt("toggleFullscreen");
}

void EditorApp::Runtime::setWindowShouldClose(bool close)
{
    if (services.setWindowShouldClose) {
        services.setWindowShouldClose(close);
        return;
    }
    if (window) glfwSetWindowShouldClose(window, close ? GLFW_TRUE : GLFW_FALSE);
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
