// The editor configuration file "editor.config.json" beside the project file, and the interface
// scale that the shortcuts step.

#include "editor/core/runtime.hpp"

#include "editor/core/editor_config_json.hpp"
#include "editor/core/editor_constants.hpp"
#include "window/vulkan_window.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace kavro_engine {

namespace {

// Editor configuration file, beside the project file.
constexpr std::string_view kEditorConfigFileName = "editor.config.json";

} // namespace

std::filesystem::path EditorApp::Runtime::editorConfigPath() const
{
    return projectDirectory() / kEditorConfigFileName;
}

// The reader gets the interface settings and the timeline's sync and follow settings. What it
// returns is a warning text, empty when there is nothing to report.
void EditorApp::Runtime::loadEditorConfig()
{
    std::string warning = loadEditorConfigFile(editorConfigPath(), ProjectFolder(projectDirectory()),
                                               {ui, timeline.sync, timeline.follow});
    if (!warning.empty()) appendLog(LogSeverity::Warning, std::move(warning));
}

void EditorApp::Runtime::saveEditorConfig()
{
    // The window's state goes into ui before the write, so that the file describes the window as
    // it is at this save.
    captureWindowState(ui, windowGeometry());
    std::string warning =
        saveEditorConfigFile(editorConfigPath(), ui, timeline.sync, timeline.follow, listedProjectFiles());
    if (!warning.empty()) appendLog(LogSeverity::Warning, std::move(warning));
}

// A geometry service, when given, takes the place of GLFW. With neither a service nor a window the
// result is nullopt, which callers must handle.
std::optional<EditorWindowGeometry> EditorApp::Runtime::windowGeometry() const
{
    if (services.windowGeometry) return services.windowGeometry();
    GLFWwindow* window = vulkanWindow.window;
    if (!window) return std::nullopt;
    EditorWindowGeometry geometry;
    geometry.maximized = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE;
    glfwGetWindowSize(window, &geometry.width, &geometry.height);
    return geometry;
}

void EditorApp::Runtime::adjustUiScale(float delta)
{
    const float scale = steppedUiScale(ui.gui.uiScale, delta);
    // A step that leaves the scale as it was ends here, with no save and no log line.
    if (scale == ui.gui.uiScale) return;
    ui.gui.uiScale = scale;
    // Without a Dear ImGui context the new scale is still kept in ui.
    if (ImGui::GetCurrentContext()) ImGui::GetIO().FontGlobalScale = scale;
    // Playback changes the scale for this run only.
    if (isEditorMode()) saveEditorConfig();
    appendLog(LogSeverity::Info, uiScaleLogLine(scale));
}

} // namespace kavro_engine
