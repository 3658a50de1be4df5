// The runtime's clock and the GUI frame's time step, from the services when given, else from GLFW
// and Dear ImGui.

#include "editor/core/runtime.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace kavro_engine {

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
