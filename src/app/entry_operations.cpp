// The operations of this build that the entry routine calls out to. Still open until their
// subsystems arrive (the road stops there with "... is not part of this build yet"):
// - the bake: bakeProceduralProject(project, file) logging to standard output; exit 1 when the
//   report's failed or missing count is not zero, else 0;
// - the application: EditorApp(project copy, file, mode, run.resourcesBase, LaunchFlags{fullscreen,
//   hideCursor, preload only in playback}).run(onReady: splash progress 1.0, then splash close).

#include "app/entry_routine.hpp"

#include "app/app_constants.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "platform/crash_reports.hpp"
#include "platform/file_dialogs.hpp"

#include <stdexcept>

namespace kavro_engine {

namespace {

void createAndSaveProject(const std::filesystem::path& projectFile, const std::string& name)
{
    saveProject(createProject(name), projectFile);
}

int runLoadedProject(ProjectRun& run)
{
    const Project project = loadProject(run.projectFile);
    printProjectSummary(*run.out, project.name, project.scenes.size(), project.assets.size(), run.options.mode,
                        run.options.bake);
    if (run.options.bake) throw std::runtime_error(std::string(kBakeUnavailableError));
    announceApplicationStart(run);
    throw std::runtime_error(std::string(kInteractiveAppUnavailableError));
}

} // namespace

EntryOperations kavroEngineOperations()
{
    EntryOperations operations;
    operations.installCrashHandlers = [] { installCrashHandlers(); };
    operations.chooseProjectFolder = [] { return chooseProjectFolder(); };
    operations.createProject = createAndSaveProject;
    operations.runProject = runLoadedProject;
    return operations;
}

} // namespace kavro_engine
