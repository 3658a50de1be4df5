// The operations of this build that the entry routine calls out to. Still open until its subsystems
// arrive (the entry routine stops there with "... is not part of this build yet"):
// - the application: EditorApp(project copy, file, mode, run.resourcesBase, LaunchFlags{fullscreen,
//   hideCursor, preload only in playback}).run(onReady: splash progress 1.0, then splash close).

#include "app/entry_routine.hpp"

#include "app/app_constants.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "platform/crash_reports.hpp"
#include "platform/file_dialogs.hpp"
#include "procedural/project_bake.hpp"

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
    if (run.options.bake) {
        // The bake succeeds only when no procedural asset failed and nothing is missing.
        const ProceduralBakeReport report = bakeProceduralProject(project, run.projectFile, *run.out);
        run.out->flush();
        return report.failed == 0 && report.missing == 0 ? 0 : 1;
    }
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
