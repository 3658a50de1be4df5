#pragma once

// Fixed texts and numbers of the application shell: command line, entry routine, splash and pack
// files.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Command line ---

inline constexpr std::string_view kOptionHelp = "--help";
inline constexpr std::string_view kOptionHelpShort = "-h";
inline constexpr std::string_view kOptionEditor = "--editor";
inline constexpr std::string_view kOptionPlayback = "--playback";
inline constexpr std::string_view kOptionBake = "--bake";
inline constexpr std::string_view kOptionPack = "--pack";
inline constexpr std::string_view kOptionFullscreen = "--fullscreen";
inline constexpr std::string_view kOptionHideCursor = "--hide-cursor";
inline constexpr std::string_view kOptionPreload = "--preload";
inline constexpr std::string_view kOptionProject = "--project";
inline constexpr std::string_view kOptionOutput = "--output";
inline constexpr std::string_view kOptionCreate = "--create";

inline constexpr std::string_view kUnknownOptionError = "Unknown command-line option: ";
inline constexpr std::string_view kMissingPathError = "Missing path after ";
inline constexpr std::string_view kCreateWithPlaybackError = "--create cannot be combined with --playback";
inline constexpr std::string_view kBakeWithPlaybackError = "--bake cannot be combined with --playback";
inline constexpr std::string_view kPackWithPlaybackError = "--pack cannot be combined with --playback";
inline constexpr std::string_view kPackWithoutProjectError = "--pack requires --project <project.kavro.json>";
inline constexpr std::string_view kPackWithoutOutputError = "--pack requires --output <output.kavropack>";
inline constexpr std::string_view kPackWithBakeError = "--pack cannot be combined with --bake";
inline constexpr std::string_view kPreloadWithoutPlaybackError = "--preload requires --playback";
inline constexpr std::string_view kWindowOptionsInToolError =
    "--fullscreen and --hide-cursor require editor or playback mode";

// Usage text. The title line, then the program lines, each "  " + the program's name as it was
// invoked (its file name) + the options, then the closing lines; the window options' descriptions
// start at this column.
inline constexpr std::size_t kUsageOptionColumn = 32;
inline constexpr std::string_view kUsageTitle = "KavroEngine";
// The name used when the program's own name is unknown (an empty argument 0).
inline constexpr std::string_view kUsageDefaultProgramName = "KavroEngine";
inline constexpr std::string_view kUsageProgramLines[] = {
    "",
    " --editor",
    " --editor --project <project.kavro.json>",
    " --playback --project <project.kavro.json> [--fullscreen] [--hide-cursor] [--preload]",
    " --bake --project <project.kavro.json>",
    " --pack --project <project.kavro.json> --output <output.kavropack>",
    " --create <project.kavro.json>",
    " --help",
};
inline constexpr std::string_view kUsageClosingLines[] = {
    "",
    "No-argument/editor startup opens a folder picker and creates a new project.",
    "",
    "Window options:",
};
inline constexpr std::string_view kUsageFullscreenDescription = "start on the primary monitor in fullscreen";
inline constexpr std::string_view kUsageHideCursorDescription = "hide the OS cursor and disable mouse input";

// --- Entry routine ---

inline constexpr std::string_view kEntryErrorPrefix = "KavroEngine error: ";
// After a command-line error: "Run \"" + program name + " --help\" for the usage."
inline constexpr std::string_view kUsageHintPrefix = "Run \"";
inline constexpr std::string_view kUsageHintSuffix = " --help\" for the usage.";
inline constexpr std::string_view kUntitledProjectName = "Untitled Kavro Demo";
inline constexpr std::string_view kProjectStemSuffix = ".kavro";

inline constexpr std::string_view kProjectCreationCanceled = "Project creation canceled.";
// The editor, the folder picker and playback need a window; without a display they stop here.
inline constexpr std::string_view kNoDisplayError =
    "No display found: DISPLAY is not set. Set it to a running X server (for example DISPLAY=:0), or run "
    "under Xvfb (xvfb-run -a <command>; scripts/run.sh does this by itself)";
inline constexpr std::string_view kCreatedEditorProject = "Created new editor project: ";
inline constexpr std::string_view kCreatedProject = "Created project: ";
inline constexpr std::string_view kProjectExistsInFolderError = "Project already exists in selected folder: ";
inline constexpr std::string_view kProjectPathRequiredError = "A project path is required";
inline constexpr std::string_view kRefusingOverwriteError = "Refusing to overwrite existing project: ";
inline constexpr std::string_view kProjectNotFoundError = "Project file was not found. Checked:\n";
// "Project path is a folder: <folder>; expected the project file <folder>/project.kavro.json".
inline constexpr std::string_view kProjectPathIsFolderError = "Project path is a folder: ";
inline constexpr std::string_view kProjectPathIsFolderHint = "; expected the project file ";
inline constexpr std::string_view kProjectSearchFallback = "\n  fallback: ";

inline constexpr std::string_view kPackingProject = "Packing project: ";
inline constexpr std::string_view kCreatePackError = "Cannot create KavroPack: ";
inline constexpr std::string_view kCreatedPack = "Created KavroPack: ";
inline constexpr std::string_view kPackFilesLine = "Files: ";
inline constexpr std::string_view kPackUncompressedLine = "Uncompressed: ";
inline constexpr std::string_view kPackPackedLine = "Packed: ";
inline constexpr std::string_view kPackBytesSuffix = " bytes";
inline constexpr std::string_view kPackOnlyInPlaybackError = "KavroPack files can only be opened in --playback mode";
inline constexpr std::string_view kOpenPackError = "Cannot open KavroPack: ";
inline constexpr std::string_view kPackExtractionFolderPrefix = "KavroEngine-kavropack-";
// A run stopped by a signal exits with this plus the signal's number, as a shell reports it.
inline constexpr int kSignalExitBase = 128;
// Fresh names tried when an extraction folder of the chosen name already exists.
inline constexpr int kPackExtractionFolderAttempts = 16;

inline constexpr std::string_view kSummaryLoadedProject = "Loaded project: ";
inline constexpr std::string_view kSummaryScenes = "Scenes: ";
inline constexpr std::string_view kSummaryAssets = "Assets: ";
inline constexpr std::string_view kSummaryMode = "Mode: ";
inline constexpr std::string_view kSummaryModeBake = "bake";
inline constexpr std::string_view kSummaryModePlayback = "playback";
inline constexpr std::string_view kSummaryModeEditor = "editor";

// Operations of this build that are still to come.
inline constexpr std::string_view kProjectCreationUnavailableError = "Project creation is not part of this build yet";
inline constexpr std::string_view kBakeUnavailableError = "Baking procedural assets is not part of this build yet";
inline constexpr std::string_view kInteractiveAppUnavailableError =
    "The interactive application (editor and playback) is not part of this build yet";

// --- Start-up splash ---

inline constexpr std::string_view kSplashStarting = "Starting KavroEngine...";
inline constexpr std::string_view kSplashUnpacking = "Unpacking playback package...";
inline constexpr std::string_view kSplashLoading = "Loading project...";
inline constexpr std::string_view kSplashInitializing = "Initializing Vulkan and editor...";
inline constexpr float kSplashProgressShown = 0.10f;
inline constexpr float kSplashProgressUnpacked = 0.24f;
inline constexpr float kSplashProgressLoading = 0.38f;
inline constexpr float kSplashProgressInitializing = 0.78f;
inline constexpr float kSplashProgressReady = 1.0f;

// --- Pack files ---

inline constexpr std::string_view kPackExtension = ".kavropack";
inline constexpr char kPackMagic[8] = {'V', 'O', 'Z', 'I', 'Z', 'A', 'V', '1'};
inline constexpr std::uint32_t kPackVersion = 1;
inline constexpr std::uint32_t kPackMaxPathLength = 1024;
// Bytes of an entry before its path: pathLength (4), uncompressedSize (8), compressedSize (8).
inline constexpr std::uint64_t kPackEntryHeaderBytes = 20;
// A snappy block cannot expand further: its longest copy element makes 64 bytes from 3. A declared
// size above this bound is refused before anything is allocated for it.
inline constexpr std::uint64_t kSnappyMaxExpansion = 32;
inline constexpr std::uint64_t kSnappyMaxExpansionSlack = 64;

// Builder messages.
inline constexpr std::string_view kPackProjectMissingError = "Project file does not exist: ";
inline constexpr std::string_view kPackWrongInputNameError = "KavroPack input must be named project.kavro.json";
inline constexpr std::string_view kPackUnsafeInputError = "Unsafe package input path: ";
inline constexpr std::string_view kPackManifestOpenError = "Cannot open project manifest for KavroPack: ";
inline constexpr std::string_view kPackManifestParseError = "Cannot parse project manifest for KavroPack: ";
inline constexpr std::string_view kPackMissingMeshCacheError = "Referenced procedural asset has no baked mesh cache: ";
inline constexpr std::string_view kPackMissingMeshCacheHint = ". Run --bake before --pack.";
inline constexpr std::string_view kPackOutputFolderError = "Cannot create package output directory: ";
inline constexpr std::string_view kPackCreateError = "Cannot create package: ";
inline constexpr std::string_view kPackHeaderWriteError = "Cannot write package header";
inline constexpr std::string_view kPackInputOpenError = "Cannot open package input: ";
inline constexpr std::string_view kPackInputSizeError = "Cannot determine package input size: ";
inline constexpr std::string_view kPackInputReadError = "Cannot read package input: ";
inline constexpr std::string_view kPackPathTooLongError = "Package path is too long: ";
inline constexpr std::string_view kPackEntryHeaderWriteError = "Cannot write package entry header: ";
inline constexpr std::string_view kPackEntryWriteError = "Cannot write package entry: ";
inline constexpr std::string_view kPackFinalizeError = "Cannot finalize package: ";

// Extractor messages.
inline constexpr std::string_view kPackOpenError = "Cannot open package: ";
inline constexpr std::string_view kPackInvalidHeaderError = "Invalid KavroPack header: ";
inline constexpr std::string_view kPackUnsupportedVersionError = "Unsupported KavroPack version: ";
inline constexpr std::string_view kPackExtractionExistsError = "KavroPack extraction directory already exists: ";
inline constexpr std::string_view kPackExtractionCreateError = "Cannot create KavroPack extraction directory: ";
inline constexpr std::string_view kPackInvalidEntryHeaderError = "Invalid KavroPack entry header";
inline constexpr std::string_view kPackInvalidEntryPathError = "Invalid KavroPack entry path: ";
inline constexpr std::string_view kPackDecompressError = "Cannot decompress KavroPack entry: ";
inline constexpr std::string_view kPackExtractedFolderError = "Cannot create package extraction directory: ";
inline constexpr std::string_view kPackExtractedCreateError = "Cannot create extracted file: ";
inline constexpr std::string_view kPackExtractedWriteError = "Cannot write extracted file: ";
inline constexpr std::string_view kPackLacksProjectFileError = "KavroPack does not contain project.kavro.json";

} // namespace kavro_engine
