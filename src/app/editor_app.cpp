// EditorApp: the lifetime of the runtime. It is built with the application, initialised, announced
// ready, run until its window closes and shut down exactly once, also when any step throws.

#include "editor/core/runtime.hpp"

#include <memory>
#include <utility>

namespace kavro_engine {

EditorApp::EditorApp(Project project, std::filesystem::path projectFile, ApplicationMode appMode,
                     std::filesystem::path resourcesBaseFolder, LaunchFlags flags, RuntimeServices runtimeServices)
    : mode(appMode),
      runtime(std::make_unique<Runtime>(std::move(project), std::move(projectFile), appMode,
                                        std::move(resourcesBaseFolder), flags, std::move(runtimeServices)))
{
}

EditorApp::~EditorApp()
{
    if (runtime) runtime->shutdown();
}

int EditorApp::run(const std::function<void()>& onReady)
{
    try {
        runtime->initialize();
        if (onReady) onReady();
        runtime->runLoop();
        runtime->shutdown();
        return 0;
    } catch (...) {
        // Worker, audio, renderer and window are released before the error travels on.
        runtime->shutdown();
        throw;
    }
}

} // namespace kavro_engine
