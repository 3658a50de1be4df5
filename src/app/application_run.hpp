#pragma once

// The last step of the entry routine for editor and playback: the application built from the
// loaded project and run until its window closes.

#include "app/entry_routine.hpp"
#include "document/project_records.hpp"

namespace kavro_engine {

// EditorApp with a copy of the project, the project file, the mode, the resources base folder and
// the launch flags (preload only in playback), run with the ready callback that fills the splash's
// bar and closes it. Returns the application's exit code. A build without the window, renderer and
// editor throws "... is not part of this build".
int runApplication(const Project& project, ProjectRun& run);

// Whether the window system answers on the named display: GLFW initialises (and is terminated
// again at once). A build without a window opens none and answers true.
bool applicationDisplayOpens();

} // namespace kavro_engine
