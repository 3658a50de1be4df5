// EditorApp: the lifetime of the runtime. It is built with the application, initialised, announced
// ready, run until its window closes and shut down exactly once, also when any step throws.

#include "editor/core/runtime.hpp"

#include "document/utf8_path.hpp"

#include <iostream>
#include <memory>
#include <utility>

namespace kavro_engine {

namespace {

constexpr std::string_view kRecoveryWrittenPrefix = "KavroEngine: unsaved edits were written to ";

} // namespace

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
        // Unsaved edits are kept first, while the document is still whole; then worker, audio,
        // renderer and window are released before the error travels on.
        const std::filesystem::path recovery = runtime->writeRecoveryFile();
        if (!recovery.empty()) std::cerr << kRecoveryWrittenPrefix << pathToUtf8(recovery) << std::endl;
        runtime->shutdown();
        throw;
    }
}

} // namespace kavro_engine
