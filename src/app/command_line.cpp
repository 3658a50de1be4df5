// Command-line parsing: every argument must match one option exactly; later options override
// earlier ones of the same field; the combinations are checked once all arguments are read.

#include "app/command_line.hpp"

#include "app/app_constants.hpp"
#include "document/utf8_path.hpp"
#include "platform/executable_path.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

constexpr std::string_view kOptionHelp = "--help";
constexpr std::string_view kOptionHelpShort = "-h";
constexpr std::string_view kOptionEditor = "--editor";
constexpr std::string_view kOptionBake = "--bake";
constexpr std::string_view kOptionPack = "--pack";
constexpr std::string_view kOptionFullscreen = "--fullscreen";
constexpr std::string_view kOptionHideCursor = "--hide-cursor";
constexpr std::string_view kOptionPreload = "--preload";
constexpr std::string_view kOptionProject = "--project";
constexpr std::string_view kOptionOutput = "--output";
constexpr std::string_view kOptionCreate = "--create";
constexpr std::string_view kUnknownOptionError = "Unknown command-line option: ";
// Ends in a space because takePathArgument appends the option's name directly.
constexpr std::string_view kMissingPathError = "Missing path after ";
constexpr std::string_view kCreateWithPlaybackError = "--create cannot be combined with --playback";
constexpr std::string_view kBakeWithPlaybackError = "--bake cannot be combined with --playback";
constexpr std::string_view kPackWithPlaybackError = "--pack cannot be combined with --playback";
constexpr std::string_view kPackWithoutProjectError = "--pack requires --project <project.kavro.json>";
constexpr std::string_view kPackWithoutOutputError = "--pack requires --output <output.kavropack>";
constexpr std::string_view kPackWithBakeError = "--pack cannot be combined with --bake";
constexpr std::string_view kPreloadWithoutPlaybackError = "--preload requires --playback";
constexpr std::string_view kWindowOptionsInToolError = "--fullscreen and --hide-cursor require editor or playback mode";
// Usage text, the same for both programs. The title line, then the program lines, each "  " +
// the program's file name ("KavroEngine", "KavroEngine.exe" on Windows) + the options, then the
// closing lines; the window options' descriptions start at this column.
constexpr std::size_t kUsageOptionColumn = 32;
constexpr std::string_view kUsageTitle = "KavroEngine";
constexpr std::string_view kUsageProgramName = "KavroEngine";
// Each option text brings its own leading space, since printUsage writes it straight after the
// program's file name.
constexpr std::string_view kUsageProgramLines[] = {
    "",
    " --editor",
    " --editor --project <project.kavro.json>",
    " --playback --project <project.kavro.json> [--fullscreen] [--hide-cursor] [--preload]",
    " --bake --project <project.kavro.json>",
    " --pack --project <project.kavro.json> --output <output.kavropack>",
    " --create <project.kavro.json>",
    " --help",
};
constexpr std::string_view kUsageClosingLines[] = {
    "",
    "No-argument/editor startup opens a folder picker and creates a new project.",
    "",
    "Window options:",
};
constexpr std::string_view kUsageFullscreenDescription = "start on the primary monitor in fullscreen";
constexpr std::string_view kUsageHideCursorDescription = "hide the OS cursor and disable mouse input";

// Throws at the first rule that is broken, so the order of the checks decides which message the
// user sees: "--pack --bake" without a project reports the missing project, not the clash with the
// bake. Options that merely have no effect together pass without a message.
void checkCombinations(const CommandLineOptions& options)
{
    const bool playback = options.mode == ApplicationMode::Playback;
    const auto fail = [](std::string_view message) { throw std::runtime_error(std::string(message)); };
    if (options.create && playback) fail(kCreateWithPlaybackError);
    if (options.bake && playback) fail(kBakeWithPlaybackError);
    if (options.pack && playback) fail(kPackWithPlaybackError);
    if (options.pack && options.projectPath.empty()) fail(kPackWithoutProjectError);
    if (options.pack && options.outputPath.empty()) fail(kPackWithoutOutputError);
    if (options.pack && options.bake) fail(kPackWithBakeError);
    if (options.preload && !playback) fail(kPreloadWithoutPlaybackError);
    // Editor is also the default mode, so the mode cannot tell a tool run from an editor run; the
    // three tool flags are tested instead.
    if ((options.create || options.bake || options.pack) && (options.fullscreen || options.hideCursor))
        fail(kWindowOptionsInToolError);
}

void printOptionLine(std::ostream& out, std::string_view option, std::string_view description)
{
    std::string line = "  " + std::string(option);
    // Pads the line with spaces up to the description column: "  --fullscreen" has 14 characters
    // and gets 18 more. An option of more than 30 characters would be cut off here, so a longer
    // one needs a larger column.
    line.resize(kUsageOptionColumn, ' ');
    out << line << description << '\n';
}

} // namespace

// Takes the next argument whatever it looks like, so "--project --bake" yields a path named
// "--bake" and no bake. On return the index stands on the consumed argument, and the increment of
// the caller's loop moves past it; when the path is missing, the index is left unchanged.
std::filesystem::path takePathArgument(int& index, int argc, const char* const* argv, std::string_view option)
{
    if (index + 1 >= argc) throw std::runtime_error(std::string(kMissingPathError) + std::string(option));
    ++index;
    return pathFromUtf8(argv[index]);
}

// Goes through the arguments once from left to right, filling a record that starts with its
// defaults. Flags can only be switched on, while mode and paths are replaced by later options:
// "--playback --editor" ends in editor mode. Any error leaves by exception, so a caller never
// receives a partly filled record.
CommandLineOptions parseCommandLine(int argc, const char* const* argv)
{
    CommandLineOptions options;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        if (argument == kOptionHelp || argument == kOptionHelpShort)
            options.help = true;
        else if (argument == kOptionEditor)
            options.mode = ApplicationMode::Editor;
        else if (argument == kOptionPlayback)
            options.mode = ApplicationMode::Playback;
        else if (argument == kOptionBake)
            options.bake = true;
        else if (argument == kOptionPack)
            options.pack = true;
        else if (argument == kOptionFullscreen)
            options.fullscreen = true;
        else if (argument == kOptionHideCursor)
            options.hideCursor = true;
        else if (argument == kOptionPreload)
            options.preload = true;
        else if (argument == kOptionProject)
            options.projectPath = takePathArgument(index, argc, argv, argument);
        else if (argument == kOptionOutput)
            options.outputPath = takePathArgument(index, argc, argv, argument);
        else if (argument == kOptionCreate) {
            // Shares the path field with --project, so whichever of the two comes last names the
            // file: "--create a --project b" still creates, but at b.
            options.projectPath = takePathArgument(index, argc, argv, argument);
            options.create = true;
        } else
            throw std::runtime_error(std::string(kUnknownOptionError) + std::string(argument));
    }
    // Runs after the loop because a rule may depend on an option that comes later: "--preload
    // --playback" is valid although the mode is still Editor when --preload is read. A help
    // request is checked too, so "--help --preload" throws instead of returning.
    checkCombinations(options);
    return options;
}

void printUsage(std::ostream& out)
{
    out << kUsageTitle << "\n\nUsage:\n";
    // The suffix comes from the platform layer, which keeps the table of program lines the same on
    // each system.
    for (std::string_view options : kUsageProgramLines)
        out << "  " << kUsageProgramName << executableFileSuffix() << options << '\n';
    for (std::string_view line : kUsageClosingLines)
        out << line << '\n';
    // These two lines belong under the "Window options:" heading that ends the closing lines, so
    // they have to be printed last. They reuse the constants the parser compares against, which
    // keeps the help text and the accepted spelling in step.
    printOptionLine(out, kOptionFullscreen, kUsageFullscreenDescription);
    printOptionLine(out, kOptionHideCursor, kUsageHideCursorDescription);
}

} // namespace kavro_engine
