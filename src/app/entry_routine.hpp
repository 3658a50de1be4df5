#pragma once

// The entry routine shared by KavroEngine and KavroEnginePlayer: crash handlers, command line,
// usage, project creation, packing, pack extraction, then the project run (load, summary, bake or
// the application). In both programs every standard exception becomes one line on standard error,
// "KavroEngine error: " + message, and exit code 1.

#include "app/command_line.hpp"
#include "app/startup_splash.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace kavro_engine {

// The two programs: KavroEngine does every job; KavroEnginePlayer only plays back.
enum class ProgramKind {
    KavroEngine,
    // Returns 0 at once, printing nothing, unless an argument is exactly "--playback" and the parsed
    // mode is playback.
    KavroEnginePlayer,
};

// What the project run gets once the project file is known (and any pack extracted): the loaded
// project's summary, the bake or the application follow from here.
struct ProjectRun {
    std::filesystem::path projectFile;
    CommandLineOptions options;
    // The executable's folder as named by argv[0], absolute and lexically normal.
    std::filesystem::path resourcesBase;
    StartupSplash* splash = nullptr;
    bool showSplash = false;
    std::ostream* out = nullptr;
};

// The entry steps that belong to other subsystems. An empty one stops the entry routine with an
// error saying that it is not part of this build.
struct EntryOperations {
    std::function<void()> installCrashHandlers;
    // Before a pack is extracted for playback: SIGINT and SIGTERM stop the frame loop instead of
    // the process, so that the extraction folder is removed on the way out.
    std::function<void()> installStopSignalHandlers;
    // Whether a display is named at all; empty: always.
    std::function<bool()> displayAvailable;
    // Whether the named display accepts a connection (a stale DISPLAY names a server that is gone);
    // asked only once a display is named. Empty: always.
    std::function<bool()> displayOpens;
    // The display's name for the message when it cannot be opened.
    std::function<std::string()> displayName;
    std::function<std::optional<std::filesystem::path>()> chooseProjectFolder;
    // createProject with the name, then saveProject to the file.
    std::function<void(const std::filesystem::path& projectFile, const std::string& name)> createProject;
    // loadProject, printProjectSummary, then the bake (its exit code) or the splash's last point
    // (`announceApplicationStart`), the application and its exit code.
    std::function<int(ProjectRun& run)> runProject;
};

// The operations this build provides (entry_operations.cpp).
EntryOperations kavroEngineOperations();

int runEntryRoutine(int argc, const char* const* argv, ProgramKind kind, const EntryOperations& operations,
                    std::ostream& out, std::ostream& err);

// The deliverables' main functions.
int runKavroEngine(int argc, const char* const* argv);
int runKavroEnginePlayer(int argc, const char* const* argv);

// Creates the project "project.kavro.json" in a chosen folder, named after the folder; returns its
// path. Refuses a folder that already holds one.
std::filesystem::path createProjectInFolder(const std::filesystem::path& folder, const EntryOperations& operations);

// "Loaded project: ", "Scenes: ", "Assets: ", "Mode: " lines, then a flush.
void printProjectSummary(std::ostream& out, const std::string& name, std::size_t sceneCount, std::size_t assetCount,
                         ApplicationMode mode, bool bake);

// The splash point before the application is built ("Initializing Vulkan and editor...", 0.78).
void announceApplicationStart(ProjectRun& run);

// The application's ready callback: the splash's bar full, then the splash closes.
void announceApplicationReady(ProjectRun& run);

} // namespace kavro_engine
