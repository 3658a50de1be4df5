// Command-line parsing, its combination messages in order, and the usage text.

#include "app/command_line.hpp"
#include "platform/executable_path.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

// Takes only what a user would type after the program name. The vector is passed by value so the
// name can be inserted into this copy; the pointers are borrowed, which holds here because the
// tests pass string literals.
CommandLineOptions parse(std::vector<const char*> arguments)
{
    // The parser skips the first entry, as in main's argv. Without this insert, the first real
    // argument would be lost. No null entry follows the last argument, so the parser must stop at
    // the count.
    arguments.insert(arguments.begin(), "KavroEngine");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// Turns a rejected command line into its message so that tables of cases can compare strings. Only
// std::runtime_error is caught; an exception of another type fails the test that called it.
std::string parseError(std::vector<const char*> arguments)
{
    try {
        parse(std::move(arguments));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Matches none of the expected messages, so a command line that is wrongly accepted shows up
    // as a readable mismatch.
    return "(no error)";
}

TEST(CommandLine, NoArgumentsGiveEditorDefaults)
{
    const CommandLineOptions options = parse({});
    EXPECT_EQ(options.mode, ApplicationMode::Editor);
    EXPECT_FALSE(options.help || options.create || options.bake || options.pack || options.fullscreen ||
                 options.hideCursor || options.preload);
    EXPECT_TRUE(options.projectPath.empty());
    EXPECT_TRUE(options.outputPath.empty());
}

TEST(CommandLine, LaterOptionsOverrideEarlierOnes)
{
    // --project and --create write the same path field, so "b.kavro.json" replaces "a.json".
    // --create is refused together with playback, so parsing without an error also shows that
    // combinations are judged on the final mode, after --editor has replaced --playback.
    const CommandLineOptions options =
        parse({"--playback", "--editor", "--project", "a.json", "--create", "b.kavro.json"});
    EXPECT_EQ(options.mode, ApplicationMode::Editor);
    EXPECT_TRUE(options.create);
    EXPECT_EQ(options.projectPath, "b.kavro.json");

    // Giving help twice, in its short and long form, is accepted and sets the same flag. --preload
    // passes because the mode is playback.
    const CommandLineOptions playback =
        parse({"--playback", "--project", "p.json", "--preload", "--hide-cursor", "-h", "--help"});
    EXPECT_EQ(playback.mode, ApplicationMode::Playback);
    EXPECT_TRUE(playback.preload && playback.hideCursor && playback.help);
}

TEST(CommandLine, PathOptionConsumesTheNextArgumentWhateverItIs)
{
    // If --pack were read as an option here, parsing would throw, since packing also requires
    // --project.
    const CommandLineOptions options = parse({"--output", "--pack"});
    EXPECT_EQ(options.outputPath, "--pack");
    EXPECT_FALSE(options.pack);
}

TEST(CommandLine, RejectsUnknownAndIncompleteArguments)
{
    struct Case {
        std::vector<const char*> arguments;
        std::string message;
    };
    // Options are case-sensitive, take their path as a separate argument rather than after "=",
    // and a bare file name is not accepted. The last three cases end right where the path should
    // follow.
    const Case cases[] = {
        {{"--HELP"}, "Unknown command-line option: --HELP"},
        {{"-H"}, "Unknown command-line option: -H"},
        {{"--project=x.json"}, "Unknown command-line option: --project=x.json"},
        {{"project.kavro.json"}, "Unknown command-line option: project.kavro.json"},
        {{"--project"}, "Missing path after --project"},
        {{"--create"}, "Missing path after --create"},
        {{"--output"}, "Missing path after --output"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.arguments), c.message) << c.arguments.front();
}

// The rows peel the rules off one at a time: with --pack alone the missing --project is reported,
// adding it exposes the missing --output, and adding that exposes the clash with --bake. The
// --help row shows that asking for help does not skip these checks.
TEST(CommandLine, ChecksCombinationsInTheirOrder)
{
    struct Case {
        std::vector<const char*> arguments;
        std::string message;
    };
    // Each case also breaks every rule further down the list, so only the order picks the message.
    const Case cases[] = {
        {{"--create", "x", "--bake", "--pack", "--preload", "--fullscreen", "--playback"},
         "--create cannot be combined with --playback"},
        {{"--bake", "--pack", "--fullscreen", "--playback"}, "--bake cannot be combined with --playback"},
        {{"--pack", "--fullscreen", "--playback"}, "--pack cannot be combined with --playback"},
        {{"--pack", "--bake", "--preload", "--fullscreen"}, "--pack requires --project <project.kavro.json>"},
        {{"--pack", "--project", "p", "--bake", "--preload"}, "--pack requires --output <output.kavropack>"},
        {{"--pack", "--project", "p", "--output", "o", "--bake", "--preload"}, "--pack cannot be combined with --bake"},
        {{"--help", "--preload", "--bake", "--fullscreen"}, "--preload requires --playback"},
        {{"--bake", "--fullscreen"}, "--fullscreen and --hide-cursor require editor or playback mode"},
        {{"--create", "x", "--hide-cursor"}, "--fullscreen and --hide-cursor require editor or playback mode"},
        {{"--pack", "--project", "p", "--output", "o", "--hide-cursor"},
         "--fullscreen and --hide-cursor require editor or playback mode"},
    };
    // Labelled by message because several cases begin with --pack.
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.arguments), c.message) << c.message;
    // With no mode named the default is the editor, which allows both window options.
    EXPECT_NO_THROW(parse({"--fullscreen", "--hide-cursor"}));
}

TEST(CommandLine, UsageTextIsExact)
{
    // Both programs print it; its program lines name KavroEngine by its file name (with ".exe" on Windows).
    const std::string program = "  KavroEngine" + std::string(executableFileSuffix());
    std::ostringstream out;
    printUsage(out);
    // The title line carries no suffix, while each program line starts with the indented name
    // built above. The first of those is the name alone, for a start without arguments.
    EXPECT_EQ(out.str(), "KavroEngine\n"
                         "\n"
                         "Usage:\n" +
                             program + "\n" + program + " --editor\n" + program +
                             " --editor --project <project.kavro.json>\n" + program +
                             " --playback --project <project.kavro.json> [--fullscreen] [--hide-cursor] [--preload]\n" +
                             program + " --bake --project <project.kavro.json>\n" + program +
                             " --pack --project <project.kavro.json> --output <output.kavropack>\n" + program +
                             " --create <project.kavro.json>\n" + program +
                             " --help\n"
                             "\n"
                             "No-argument/editor startup opens a folder picker and creates a new project.\n"
                             "\n"
                             "Window options:\n"
                             "  --fullscreen                  start on the primary monitor in fullscreen\n"
                             "  --hide-cursor                 hide the OS cursor and disable mouse input\n");
}

} // namespace
} // namespace kavro_engine
