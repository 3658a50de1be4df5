// The Project Settings window: the project's settings and its cache tools.

#include "editor/core/runtime.hpp"
#include "editor/panels/panels_constants.hpp"
#include "editor/panels/scope_guards.hpp"

#include <imgui.h>

namespace kavro_engine {

void EditorApp::Runtime::drawProjectSettings()
{
    ScopedWindow window(ImGui::Begin(kProjectSettingsWindow));
}

} // namespace kavro_engine
