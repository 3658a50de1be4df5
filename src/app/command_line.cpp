// Command-line parsing: every argument must match one option exactly; later options override
// earlier ones of the same field; the combinations are checked once all arguments are read.

#include "app/command_line.hpp"

#include "app/app_constants.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

void checkCombinations(const CommandLineOptions& options)
{
    const bool playback = options.mode == ApplicationMode::Playback;
    const auto fail = [](std::string_view message) { throw CommandLineError(std::string(message)); };
    if (options.create && playback) fail(kCreateWithPlaybackError);
    if (options.bake && playback) fail(kBakeWithPlaybackError);
    if (options.pack && playback) fail(kPackWithPlaybackError);
    if (options.pack && options.projectPath.empty()) fail(kPackWithoutProjectError);
    if (options.pack && options.outputPath.empty()) fail(kPackWithoutOutputError);
    if (options.pack && options.bake) fail(kPackWithBakeError);
    if (options.preload && !playback) fail(kPreloadWithoutPlaybackError);
    if ((options.create || options.bake || options.pack) && (options.fullscreen || options.hideCursor))
        fail(kWindowOptionsInToolError);
}

void printOptionLine(std::ostream& out, std::string_view option, std::string_view description)
{
    std::string line = "  " + std::string(option);
    line.resize(kUsageOptionColumn, ' ');
    out << line << description << '\n';
}

} // namespace

std::filesystem::path takePathArgument(int& index, int argc, const char* const* argv, std::string_view option)
{
    if (index + 1 >= argc) throw CommandLineError(std::string(kMissingPathError) + std::string(option));
    ++index;
    return std::filesystem::path(argv[index]);
}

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
            options.projectPath = takePathArgument(index, argc, argv, argument);
            options.create = true;
        } else
            throw CommandLineError(std::string(kUnknownOptionError) + std::string(argument));
    }
    checkCombinations(options);
    return options;
}

std::string usageProgramName(const char* argv0)
{
    if (argv0 == nullptr) return std::string(kUsageDefaultProgramName);
    std::string name = std::filesystem::path(argv0).filename().string();
    if (name.empty()) return std::string(kUsageDefaultProgramName);
    return name;
}

void printUsage(std::ostream& out, std::string_view programName)
{
    out << kUsageTitle << "\n\nUsage:\n";
    for (std::string_view options : kUsageProgramLines)
        out << "  " << programName << options << '\n';
    for (std::string_view line : kUsageClosingLines)
        out << line << '\n';
    printOptionLine(out, kOptionFullscreen, kUsageFullscreenDescription);
    printOptionLine(out, kOptionHideCursor, kUsageHideCursorDescription);
}

} // namespace kavro_engine
