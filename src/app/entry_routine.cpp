// The steps of the entry routine, in order: gate (player only), crash handlers, command line, help,
// splash, new project from the folder picker, create, resolve, pack, pack extraction, project run.

#include "app/entry_routine.hpp"

#include "app/app_constants.hpp"
#include "app/pack_builder.hpp"
#include "app/pack_extractor.hpp"
#include "app/project_paths.hpp"
#include "app/temporary_directory.hpp"
#include "document/document_constants.hpp"
#include "document/project_layout.hpp"
#include "platform/stop_signals.hpp"

#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace kavro_engine {

namespace {

// Every error line of both programs: this + the message.
constexpr std::string_view kEntryErrorPrefix = "KavroEngine error: ";
constexpr std::string_view kProjectCreationCanceled = "Project creation canceled.";
// The editor, the folder picker and playback need a window; without a display they stop here, and
// so they do when the named display cannot be opened (a stale DISPLAY, common over SSH). Both
// messages end with the same advice.
constexpr std::string_view kDisplayAdvice =
    " to a running X server (for example DISPLAY=:0), or run under Xvfb (xvfb-run -a <command>; scripts/run.sh "
    "does this by itself)";
constexpr std::string_view kNoDisplayError = "No display found: DISPLAY is not set. Set it";
// "Cannot open display '<name>': no display server answers there. Set DISPLAY" + the advice.
constexpr std::string_view kCannotOpenDisplayPrefix = "Cannot open display '";
constexpr std::string_view kCannotOpenDisplaySuffix = "': no display server answers there. Set DISPLAY";
constexpr std::string_view kCreatedEditorProject = "Created new editor project: ";
constexpr std::string_view kCreatedProject = "Created project: ";
constexpr std::string_view kProjectExistsInFolderError = "Project already exists in selected folder: ";
constexpr std::string_view kProjectPathRequiredError = "A project path is required";
constexpr std::string_view kRefusingOverwriteError = "Refusing to overwrite existing project: ";
constexpr std::string_view kProjectNotFoundError = "Project file was not found. Checked:\n";
// "Project path is a folder: <folder>; expected the project file <folder>/project.kavro.json".
constexpr std::string_view kProjectPathIsFolderError = "Project path is a folder: ";
constexpr std::string_view kCannotReadProjectPathError = "Cannot read project path ";
constexpr std::string_view kProjectPathIsFolderHint = "; expected the project file ";
constexpr std::string_view kPackingProject = "Packing project: ";
constexpr std::string_view kCreatePackError = "Cannot create KavroPack: ";
constexpr std::string_view kCreatedPack = "Created KavroPack: ";
constexpr std::string_view kPackFilesLine = "Files: ";
constexpr std::string_view kPackUncompressedLine = "Uncompressed: ";
constexpr std::string_view kPackPackedLine = "Packed: ";
constexpr std::string_view kPackBytesSuffix = " bytes";
constexpr std::string_view kPackOnlyInPlaybackError = "KavroPack files can only be opened in --playback mode";
constexpr std::string_view kOpenPackError = "Cannot open KavroPack: ";
constexpr std::string_view kPackExtractionFolderPrefix = "KavroEngine-kavropack-";
// A run stopped by a signal exits with this plus the signal's number, as a shell reports it.
constexpr int kSignalExitBase = 128;
// Fresh names tried when an extraction folder of the chosen name already exists.
constexpr int kPackExtractionFolderAttempts = 16;
constexpr std::string_view kSummaryLoadedProject = "Loaded project: ";
constexpr std::string_view kSummaryScenes = "Scenes: ";
constexpr std::string_view kSummaryAssets = "Assets: ";
constexpr std::string_view kSummaryMode = "Mode: ";
constexpr std::string_view kSummaryModeBake = "bake";
constexpr std::string_view kSummaryModePlayback = "playback";
constexpr std::string_view kSummaryModeEditor = "editor";
// Operations of this build that are still to come.
constexpr std::string_view kProjectCreationUnavailableError = "Project creation is not part of this build yet";
constexpr std::string_view kBakeUnavailableError = "Baking procedural assets is not part of this build yet";
constexpr std::string_view kSplashUnpacking = "Unpacking playback package...";
constexpr std::string_view kSplashLoading = "Loading project...";
constexpr std::string_view kSplashInitializing = "Initializing Vulkan and editor...";
constexpr float kSplashProgressShown = 0.10f;
constexpr float kSplashProgressUnpacked = 0.24f;
constexpr float kSplashProgressLoading = 0.38f;
constexpr float kSplashProgressInitializing = 0.78f;
constexpr float kSplashProgressReady = 1.0f;

[[noreturn]] void fail(std::string message)
{
    throw std::runtime_error(message);
}

// The folders of a new project, then its file. A project that cannot be saved leaves none of the
// folders made for it behind (those that something else has filled meanwhile stay).
void createProjectFiles(const std::filesystem::path& projectFile, const std::string& name,
                        const EntryOperations& operations)
{
    const std::vector<std::filesystem::path> made = createProjectFolders(projectFile);
    try {
        operations.createProject(projectFile, name);
    } catch (...) {
        removeEmptyFolders(made);
        throw;
    }
}

// The status of a project path from the command line. A path the file system refuses to look at (a
// name too long, a link loop, no permission) ends the command with the path and the reason.
std::filesystem::file_status projectPathStatus(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error && status.type() != std::filesystem::file_type::not_found)
        fail(std::string(kCannotReadProjectPathError) + path.string() + ": " + error.message());
    return status;
}

// The player's gate: it runs only when an argument is exactly "--playback".
bool passesPlayerGate(int argc, const char* const* argv)
{
    for (int index = 1; index < argc; ++index) {
        if (std::string_view(argv[index]) == kOptionPlayback) return true;
    }
    return false;
}

// The modes that open a window (the editor, its folder picker, playback) need a display that opens.
void requireDisplay(const EntryOperations& operations)
{
    if (operations.displayAvailable && !operations.displayAvailable())
        fail(std::string(kNoDisplayError) + std::string(kDisplayAdvice));
    if (operations.displayOpens && !operations.displayOpens()) {
        const std::string name = operations.displayName ? operations.displayName() : std::string();
        fail(std::string(kCannotOpenDisplayPrefix) + name + std::string(kCannotOpenDisplaySuffix) +
             std::string(kDisplayAdvice));
    }
}

void advanceSplash(StartupSplash& splash, bool showSplash, float progress, std::string_view status)
{
    if (!showSplash) return;
    splash.setProgress(progress);
    splash.setStatus(std::string(status));
}

int packProject(const std::filesystem::path& projectFile, const std::filesystem::path& outputFile, std::ostream& out)
{
    out << kPackingProject << projectFile.string() << '\n' << std::flush;
    const PackBuildResult result = buildPack(projectFile, outputFile);
    if (!result.ok) fail(std::string(kCreatePackError) + result.error);
    out << kCreatedPack << outputFile.string() << '\n'
        << kPackFilesLine << result.fileCount << '\n'
        << kPackUncompressedLine << result.uncompressedBytes << kPackBytesSuffix << '\n'
        << kPackPackedLine << result.packedBytes << kPackBytesSuffix << '\n'
        << std::flush;
    return 0;
}

// Extracts into a folder of a fresh name under the temporary folder; the holder owns the folder
// from its creation on. A name that exists already is never reused: the next candidate is tried.
std::filesystem::path extractPackForPlayback(const std::filesystem::path& packFile, TemporaryDirectory& holder)
{
    const std::filesystem::path temporaryRoot = std::filesystem::temp_directory_path();
    PackBuildResult result;
    std::filesystem::path projectFile;
    for (int attempt = 0; attempt < kPackExtractionFolderAttempts; ++attempt) {
        const auto count =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        std::string name = std::string(kPackExtractionFolderPrefix) + std::to_string(count);
        if (attempt > 0) name.append("-").append(std::to_string(attempt));
        result = extractPack(packFile, temporaryRoot / name, projectFile, &holder);
        const bool nameTaken =
            !result.ok && holder.path().empty() && result.error.starts_with(kPackExtractionExistsError);
        if (!nameTaken) break;
    }
    if (!result.ok) fail(std::string(kOpenPackError) + result.error);
    return projectFile;
}

// Parses the command line and runs the mode it selects: help, create, pack, bake or the application.
int runSelectedMode(int argc, const char* const* argv, ProgramKind kind, const EntryOperations& operations,
                    std::ostream& out)
{
    CommandLineOptions options = parseCommandLine(argc, argv);
    // "--playback" followed by "--editor": the last mode wins, and the player has nothing to do.
    if (kind == ProgramKind::KavroEnginePlayer && options.mode != ApplicationMode::Playback) return 0;
    if (options.help) {
        printUsage(out);
        return 0;
    }

    StartupSplash splash;
    const bool showSplash = !options.create && !options.bake && !options.pack;

    // A bake without a project is an error below, not a new project.
    if (options.mode == ApplicationMode::Editor && options.projectPath.empty() && !options.bake) {
        requireDisplay(operations);
        const std::optional<std::filesystem::path> folder =
            operations.chooseProjectFolder ? operations.chooseProjectFolder() : std::nullopt;
        if (!folder) {
            out << kProjectCreationCanceled << '\n';
            return 0;
        }
        options.projectPath = createProjectInFolder(*folder, operations);
        options.create = false;
        out << kCreatedEditorProject << options.projectPath.string() << '\n';
    }
    if (options.projectPath.empty()) fail(std::string(kProjectPathRequiredError));

    if (showSplash) {
        requireDisplay(operations);
        splash.show();
        advanceSplash(splash, showSplash, kSplashProgressShown, kSplashStarting);
    }

    if (options.create) {
        if (std::filesystem::exists(projectPathStatus(options.projectPath)))
            fail(std::string(kRefusingOverwriteError) + options.projectPath.string());
        if (!operations.createProject) fail(std::string(kProjectCreationUnavailableError));
        createProjectFiles(options.projectPath, projectNameFromPath(options.projectPath), operations);
        out << kCreatedProject << options.projectPath.string() << '\n';
        return 0;
    }

    const std::filesystem::path argv0 = argc > 0 ? std::filesystem::path(argv[0]) : std::filesystem::path();
    std::string searchList;
    std::filesystem::path resolved = resolveProjectPath(options.projectPath, argv0, searchList);
    const std::filesystem::file_status resolvedStatus = projectPathStatus(resolved);
    if (!std::filesystem::exists(resolvedStatus)) fail(std::string(kProjectNotFoundError) + searchList);
    if (std::filesystem::is_directory(resolvedStatus)) {
        fail(std::string(kProjectPathIsFolderError) + resolved.string() + std::string(kProjectPathIsFolderHint) +
             (resolved / kProjectFileName).string());
    }

    if (options.pack) return packProject(resolved, options.outputPath, out);

    TemporaryDirectory extraction;
    if (isPackPath(resolved)) {
        if (options.mode != ApplicationMode::Playback) fail(std::string(kPackOnlyInPlaybackError));
        // From here on Ctrl+C or SIGTERM ends the playback on its normal way out, which removes the
        // extraction folder.
        if (operations.installStopSignalHandlers) operations.installStopSignalHandlers();
        resolved = extractPackForPlayback(resolved, extraction);
        if (const int signalNumber = stopSignalReceived()) return kSignalExitBase + signalNumber;
        advanceSplash(splash, showSplash, kSplashProgressUnpacked, kSplashUnpacking);
    }
    advanceSplash(splash, showSplash, kSplashProgressLoading, kSplashLoading);

    if (!operations.runProject) {
        fail(std::string(options.bake ? kBakeUnavailableError : kInteractiveAppUnavailableError));
    }
    ProjectRun run;
    run.projectFile = resolved;
    run.options = options;
    run.resourcesBase = programFolderOf(argv0);
    run.splash = &splash;
    run.showSplash = showSplash;
    run.out = &out;
    const int code = operations.runProject(run);
    if (const int signalNumber = stopSignalReceived()) return kSignalExitBase + signalNumber;
    return code;
}

} // namespace

std::filesystem::path createProjectInFolder(const std::filesystem::path& folder, const EntryOperations& operations)
{
    const std::filesystem::path projectFile = folder / kProjectFileName;
    if (std::filesystem::exists(projectPathStatus(projectFile)))
        fail(std::string(kProjectExistsInFolderError) + projectFile.string());
    if (!operations.createProject) fail(std::string(kProjectCreationUnavailableError));
    createProjectFiles(projectFile, projectNameFromFolder(folder), operations);
    return projectFile;
}

void printProjectSummary(std::ostream& out, const std::string& name, std::size_t sceneCount, std::size_t assetCount,
                         ApplicationMode mode, bool bake)
{
    const std::string_view modeName =
        bake ? kSummaryModeBake : (mode == ApplicationMode::Playback ? kSummaryModePlayback : kSummaryModeEditor);
    out << kSummaryLoadedProject << name << '\n'
        << kSummaryScenes << sceneCount << '\n'
        << kSummaryAssets << assetCount << '\n'
        << kSummaryMode << modeName << '\n'
        << std::flush;
}

void announceApplicationStart(ProjectRun& run)
{
    if (run.splash != nullptr)
        advanceSplash(*run.splash, run.showSplash, kSplashProgressInitializing, kSplashInitializing);
}

void announceApplicationReady(ProjectRun& run)
{
    if (run.splash == nullptr || !run.showSplash) return;
    run.splash->setProgress(kSplashProgressReady);
    run.splash->close();
}

int runEntryRoutine(int argc, const char* const* argv, ProgramKind kind, const EntryOperations& operations,
                    std::ostream& out, std::ostream& err)
{
    if (kind == ProgramKind::KavroEnginePlayer && !passesPlayerGate(argc, argv)) return 0;
    if (operations.installCrashHandlers) operations.installCrashHandlers();
    try {
        return runSelectedMode(argc, argv, kind, operations, out);
    } catch (const std::exception& error) {
        err << kEntryErrorPrefix << error.what() << '\n' << std::flush;
        return 1;
    }
}

int runKavroEngine(int argc, const char* const* argv)
{
    return runEntryRoutine(argc, argv, ProgramKind::KavroEngine, kavroEngineOperations(), std::cout, std::cerr);
}

int runKavroEnginePlayer(int argc, const char* const* argv)
{
    return runEntryRoutine(argc, argv, ProgramKind::KavroEnginePlayer, kavroEngineOperations(), std::cout, std::cerr);
}

} // namespace kavro_engine
