#pragma once

// One pass of the editor's frame loop for the window tests that read the picture back: the test's own
// GUI drawn after the editor's, and the mouse kept off the window so that nothing shows a hover.

#include "editor/core/runtime.hpp"

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_vulkan.h>

#include <GLFW/glfw3.h>

#include <cfloat>
#include <functional>

namespace kavro_engine::test {

inline void editorFramePass(EditorApp::Runtime& runtime, const std::function<void()>& extra = {})
{
    glfwPollEvents();
    runtime.vulkanWindow.handleResize();
    runtime.prepareSceneLayer();
    ImGui_ImplVulkan_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    runtime.drawUi();
    if (extra) extra();
    ImGui::Render();
    runtime.renderFrame(ImGui::GetDrawData());
    runtime.presentFrame();
}

} // namespace kavro_engine::test
