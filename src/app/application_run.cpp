// The application run of a build with window, renderer and editor.

#include "app/application_run.hpp"

#include "editor/core/runtime.hpp"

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

} // namespace kavro_engine
