// The operations of this build that the entry routine calls out to: crash handlers, the folder
// picker, project creation, and the project run (summary, then the bake or the application).

#include "app/entry_routine.hpp"

#include "app/app_constants.hpp"
#include "app/application_run.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "platform/crash_reports.hpp"
#include "platform/environment.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/stop_signals.hpp"
#include "procedural/project_bake.hpp"

namespace kavro_engine {

namespace {

// The display named for the window: X11's first, else Wayland's.
std::string namedDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const std::optional<std::string> value = environmentVariable(variable);
        if (value && !value->empty()) return *value;
    }
    return {};
}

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
    return runApplication(project, run);
}

} // namespace

EntryOperations kavroEngineOperations()
{
    EntryOperations operations;
    operations.installCrashHandlers = [] { installCrashHandlers(); };
    operations.installStopSignalHandlers = installStopSignalHandlers;
    operations.displayAvailable = hasGraphicalDisplay;
    operations.displayOpens = applicationDisplayOpens;
    operations.displayName = namedDisplay;
    operations.chooseProjectFolder = [] { return chooseProjectFolder(); };
    operations.createProject = createAndSaveProject;
    operations.runProject = runLoadedProject;
    return operations;
}

} // namespace kavro_engine
