// The operations of this build that the entry routine calls out to. Still open, each left empty
// (the road then stops with "not part of this build yet") until its subsystem arrives:
// - createProject: createProject(name) of the project document, then saveProject(project, file).
// - runProject: loadProject(run.projectFile); printProjectSummary(name, scene count, asset count,
//   mode, bake); then either bakeProceduralProject(project, file) logging to standard output, exit 1
//   when the report's failed or missing count is not zero, else 0; or announceApplicationStart(run),
//   EditorApp(project copy, file, mode, run.resourcesBase, LaunchFlags{fullscreen, hideCursor,
//   preload only in playback}).run(onReady: splash progress 1.0, then splash close).

#include "app/entry_routine.hpp"

#include "platform/crash_reports.hpp"
#include "platform/file_dialogs.hpp"

namespace kavro_engine {

EntryOperations kavroEngineOperations()
{
    EntryOperations operations;
    operations.installCrashHandlers = [] { installCrashHandlers(); };
    operations.chooseProjectFolder = [] { return chooseProjectFolder(); };
    return operations;
}

} // namespace kavro_engine
