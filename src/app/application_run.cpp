// The application run of a build with window, renderer and editor.

#include "app/application_run.hpp"

#include "editor/core/runtime.hpp"

#include <GLFW/glfw3.h>

#include <functional>

namespace kavro_engine {

int runApplication(const Project& project, ProjectRun& run)
{
    const CommandLineOptions& options = run.options;
    const bool playback = options.mode == ApplicationMode::Playback;
    const LaunchFlags flags{options.fullscreen, options.hideCursor, playback && options.preload};
    EditorApp app(project, run.projectFile, options.mode, run.resourcesBase, flags);
    // Declared after the application, so that it goes first.
    const std::function<void()> onReady = [&run] { announceApplicationReady(run); };
    return app.run(onReady);
}

bool applicationDisplayOpens()
{
    // The runtime installs its own callback when it initialises GLFW for the window.
    glfwSetErrorCallback(nullptr);
    if (glfwInit() != GLFW_TRUE) return false;
    glfwTerminate();
    return true;
}

} // namespace kavro_engine
