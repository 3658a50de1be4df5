// The two built programs as a user runs them: their console output and exit codes.

#include "app/pack_test_fixtures.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "document/utf8_path.hpp"
#include "platform/executable_path.hpp"
#include "platform/process_launch.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::readFileText;
using test::TempDir;
using test::writeFileText;

// The programs are built into <build>/programs, beside this test's <build>/tests, with the file
// name suffix this test program has (".exe" on Windows).
fs::path programPath(const char* name)
{
    fs::path program = executableFolder().parent_path() / "programs" / name;
    // += joins the suffix to the file name, where /= would start a new path element. An empty
    // extension changes nothing.
    program += pathFromUtf8(executablePath()).extension();
    return program;
}

ProcessResult run(const char* program, std::vector<std::string> arguments,
                  std::vector<std::pair<std::string, std::string>> environment = {})
{
    ProcessRequest request;
    request.program = programPath(program).string();
    request.arguments = std::move(arguments);
    request.environment = std::move(environment);
    ProcessResult result = runProcess(request);
    // A non-fatal check, since ASSERT_TRUE cannot be used in a function that returns a value. When
    // the program did not start, the caller's own checks still run on the result.
    EXPECT_TRUE(result.started) << result.error;
    // A Windows console program ends its lines with "\r\n"; the texts are compared as lines.
    for (std::string* text : {&result.standardOutput, &result.standardError})
        std::erase(*text, '\r');
    return result;
}

// The usage text of both programs: its program lines name KavroEngine by its file name here
// ("KavroEngine.exe" on Windows).
std::string usageText()
{
    const std::string program = programPath("KavroEngine").filename().string();
    std::string text = "KavroEngine\n\nUsage:\n";
    // The first, empty text is the call without arguments. The whole output is compared with this
    // string, so a change to the programs' usage text, even in its spacing, has to be made here
    // too.
    for (const char* options : {"", " --editor", " --editor --project <project.kavro.json>",
                                " --playback --project <project.kavro.json> [--fullscreen] [--hide-cursor] [--preload]",
                                " --bake --project <project.kavro.json>",
                                " --pack --project <project.kavro.json> --output <output.kavropack>",
                                " --create <project.kavro.json>", " --help"})
        text += "  " + program + options + "\n";
    return text + "\n"
                  "No-argument/editor startup opens a folder picker and creates a new project.\n"
                  "\n"
                  "Window options:\n"
                  "  --fullscreen                  start on the primary monitor in fullscreen\n"
                  "  --hide-cursor                 hide the OS cursor and disable mouse input\n";
}

TEST(Programs, HelpPrintsTheOneUsageText)
{
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
    };
    // The help option works in either position and next to a window option. The player needs
    // --playback beside it; without that it prints nothing, as PlayerRunsOnlyForPlayback checks.
    const Case cases[] = {{"KavroEngine", {"--help"}},
                          {"KavroEngine", {"-h", "--fullscreen"}},
                          {"KavroEnginePlayer", {"--playback", "--help"}},
                          {"KavroEnginePlayer", {"-h", "--playback"}}};
    for (const Case& c : cases) {
        const ProcessResult result = run(c.program, c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.program;
        EXPECT_EQ(result.standardOutput, usageText()) << c.program;
        EXPECT_EQ(result.standardError, "") << c.program;
    }
}

// Both programs report every error as one line, "KavroEngine error: " + the message, and exit 1.
TEST(Programs, ErrorsAreOneLineInBothPrograms)
{
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        std::string message;
    };
    // The table also fixes which error wins when several apply. --pack with --playback reports the
    // conflict although the project is missing as well, and --pack alone asks for the project
    // before the output. The case with --bake gives --pack both paths, so that the conflict is all
    // that is left to report. Asking for help does not excuse a bad combination, and option names
    // are case-sensitive. The paths p, o and x need not exist.
    const Case cases[] = {
        {"KavroEngine", {"--create", "x", "--playback"}, "--create cannot be combined with --playback"},
        {"KavroEngine", {"--bake", "--playback"}, "--bake cannot be combined with --playback"},
        {"KavroEngine", {"--pack", "--playback"}, "--pack cannot be combined with --playback"},
        {"KavroEngine", {"--pack"}, "--pack requires --project <project.kavro.json>"},
        {"KavroEngine", {"--pack", "--project", "p"}, "--pack requires --output <output.kavropack>"},
        {"KavroEngine",
         {"--pack", "--project", "p", "--output", "o", "--bake"},
         "--pack cannot be combined with --bake"},
        {"KavroEngine", {"--help", "--preload"}, "--preload requires --playback"},
        {"KavroEngine", {"--bake", "--fullscreen"}, "--fullscreen and --hide-cursor require editor or playback mode"},
        {"KavroEngine", {"--Help"}, "Unknown command-line option: --Help"},
        {"KavroEngine", {"--project"}, "Missing path after --project"},
        {"KavroEngine", {"--bake"}, "A project path is required"},
        {"KavroEnginePlayer", {"--playback"}, "A project path is required"},
        {"KavroEnginePlayer", {"--playback", "--bogus"}, "Unknown command-line option: --bogus"},
        {"KavroEnginePlayer", {"--playback", "--output"}, "Missing path after --output"},
        {"KavroEnginePlayer", {"--playback", "--help", "--create", "x"}, "--create cannot be combined with --playback"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = run(c.program, c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.program << ": " << c.message;
        EXPECT_EQ(result.standardError, "KavroEngine error: " + c.message + "\n") << c.program;
        // Errors belong on standard error alone, so a script that reads standard output gets
        // nothing from a failed run.
        EXPECT_EQ(result.standardOutput, "") << c.program;
    }
}

TEST(Programs, PlayerRunsOnlyForPlayback)
{
    // The first element spells out its type because the braced ones after it have none to deduce.
    // Without --playback, or with a second mode beside it, the player ends silently with 0, even
    // for --help and for pairs that KavroEngine reports as errors.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"--editor"},
                                                      {"--help"},
                                                      {"-h"},
                                                      {"--playback", "--editor"},
                                                      {"--bake", "--pack"}}) {
        const ProcessResult result = run("KavroEnginePlayer", arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardOutput + result.standardError, "");
    }
}

TEST(Programs, EditorWithoutDialogProgramReportsCanceledCreation)
{
    // The test display is there (nothing is drawn: the picker program is missing).
    TempDir temp;
    // PATH names only the empty temporary folder, so no dialog program can be found. That counts
    // as a canceled choice and not as an error, hence exit code 0.
    const ProcessResult result = run("KavroEngine", {}, {{"PATH", temp.path().string()}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "Project creation canceled.\n");
    EXPECT_EQ(result.standardError, "");
}

TEST(Programs, CrashNamesItsReportOnStandardError)
{
    // The folder picker stands in for any work the program is busy with; this one makes the
    // program that started it crash.
    TempDir temp;
    // $PPID is the process that started the script, so the signal reaches KavroEngine itself, as
    // long as it launches the picker directly. The interpreter has an absolute path and kill is
    // built into the usual shells, so the script runs although PATH holds nothing but this folder.
    writeFileText(temp / "zenity", "#!/bin/sh\nkill -s SEGV $PPID\n");
    // A newly written text file is not executable, and without this the picker could not be
    // started.
    fs::permissions(temp / "zenity", fs::perms::owner_all);
    const ProcessResult result = run("KavroEngine", {}, {{"PATH", temp.path().string()}});
    // The process must still end by the signal after writing its report; an ordinary exit would
    // hide the crash from whoever started it.
    EXPECT_EQ(result.signal, SIGSEGV);
    const std::string notice = "KavroEngine crashed; crash report written to ";
    // These two checks are fatal because the path is cut out below by the lengths of the notice
    // and the newline.
    ASSERT_TRUE(result.standardError.starts_with(notice)) << result.standardError;
    ASSERT_TRUE(result.standardError.ends_with(".txt\n")) << result.standardError;
    // What remains between the notice and the final newline is the report's path, including its
    // .txt.
    const fs::path report = result.standardError.substr(notice.size(), result.standardError.size() - notice.size() - 1);
    // Reports go beside the program, not into the folder it was started from.
    EXPECT_EQ(report.parent_path(), executableFolder().parent_path() / "programs" / "crash_dumps");
    ASSERT_TRUE(fs::exists(report));
    // The report is UTF-16LE; its second line names the build type, never a made-up one.
    const std::string utf16 = readFileText(report);
    // In UTF-16LE the even bytes are the low halves of the units. For ASCII these are the
    // characters themselves, which is enough to find the line below.
    std::string text;
    for (std::size_t index = 0; index < utf16.size(); index += 2)
        text += utf16[index];
    // The macro is a string literal that joins its neighbours at compile time. The line breaks on
    // both sides make the whole line match, so a longer build name would not pass.
    EXPECT_NE(text.find("\r\nBuild: " KAVRO_BUILD_TYPE "\r\n"), std::string::npos) << text;
    // The report lies in the build folder, which TempDir does not clean up.
    fs::remove(report);
}

TEST(Programs, WindowModesWithoutADisplaySayWhatToDo)
{
    TempDir temp;
    const fs::path project = temp / "demo" / "project.kavro.json";
    // The project must exist, so that the display is the only thing the cases that open it lack.
    ASSERT_EQ(run("KavroEngine", {"--create", project.string()}).exitCode, 0);
    // Both variables are emptied, since a Wayland display left in the environment could serve
    // instead of X.
    const std::vector<std::pair<std::string, std::string>> noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"KavroEngine", {}},
        {"KavroEngine", {"--editor"}},
        {"KavroEngine", {"--editor", "--project", project.string()}},
        {"KavroEnginePlayer", {"--playback", "--project", project.string()}},
    };
    // Starts in mid-sentence because two messages share it: one puts "Set it" in front, the other
    // "Set DISPLAY".
    const std::string advice = " to a running X server (for example DISPLAY=:0), or run under Xvfb (xvfb-run -a "
                               "<command>; scripts/run.sh does this by itself)\n";
    // Display :199 is named but nothing answers there (a stale DISPLAY).
    [[maybe_unused]] const std::vector<std::pair<std::string, std::string>> deadDisplay = {{"DISPLAY", ":199"},
                                                                                           {"WAYLAND_DISPLAY", ""}};
    for (const Case& c : cases) {
        const std::string prefix = "KavroEngine error: ";
        const ProcessResult result = run(c.program, c.arguments, noDisplay);
        EXPECT_EQ(result.exitCode, 1) << c.program;
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, prefix + "No display found: DISPLAY is not set. Set it" + advice);

#ifndef KAVRO_HEADLESS_BUILD
        // A headless build leaves this part out, which is why deadDisplay is marked as possibly
        // unused.
        const ProcessResult dead = run(c.program, c.arguments, deadDisplay);
        EXPECT_EQ(dead.exitCode, 1) << c.program;
        EXPECT_EQ(dead.standardOutput, "");
        EXPECT_EQ(dead.standardError,
                  prefix + "Cannot open display ':199': no display server answers there. Set DISPLAY" + advice);
#endif
    }
    // Baking opens no window, so the environment that stopped the four cases above must not stop
    // it.
    const ProcessResult baked = run("KavroEngine", {"--bake", "--project", project.string()}, noDisplay);
    EXPECT_EQ(baked.exitCode, 0) << baked.standardError;
}

TEST(Programs, PackWritesThePackAndItsFourLines)
{
    TempDir temp;
    const fs::path project = temp / "demo" / "project.kavro.json";
    // The project lists no assets, so a.obj gets into the pack from the assets folder alone.
    writeFileText(project, test::kMinimalProjectJson);
    writeFileText(temp / "demo" / "assets" / "a.obj", "v 0 0 0\n");
    const fs::path output = temp / "out" / "demo.kavropack";

    const ProcessResult result =
        run("KavroEngine", {"--pack", "--project", project.string(), "--output", output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string bytes = readFileText(output);
    // Fatal, because the subtraction below would wrap on a shorter file.
    ASSERT_GE(bytes.size(), 16u);
    // The length of 12 is given because the version's zero bytes would otherwise end the string
    // early. It covers the eight magic bytes and version 1 in little-endian order.
    EXPECT_EQ(bytes.substr(0, 12), std::string("VOZIZAV1\x01\x00\x00\x00", 12));
    const std::size_t projectSize = fs::file_size(project);
    // Takes off all that is not compressed data: the 16-byte pack header, two entry headers of 20
    // bytes, and the paths "project.kavro.json" with 18 bytes and "assets/a.obj" with 12. That is
    // 86 bytes in all, so the "Packed" line counts the blocks alone and not the size of the file.
    const std::size_t packed = bytes.size() - 16 - 2 * 20 - 18 - 12;
    // The 8 added to the project's size are the bytes of a.obj, "v 0 0 0" and its newline.
    EXPECT_EQ(result.standardOutput, "Packing project: " + project.string() + "\n" +
                                         "Created KavroPack: " + output.string() + "\n" + "Files: 2\n" +
                                         "Uncompressed: " + std::to_string(projectSize + 8) + " bytes\n" +
                                         "Packed: " + std::to_string(packed) + " bytes\n");

    const ProcessResult missing =
        run("KavroEngine",
            {"--pack", "--project", (temp / "none" / "project.kavro.json").string(), "--output", output.string()});
    EXPECT_EQ(missing.exitCode, 1);
    // Only the start is compared, since the places that were checked follow it.
    EXPECT_TRUE(missing.standardError.starts_with("KavroEngine error: Project file was not found. Checked:\n"))
        << missing.standardError;
}

TEST(Programs, PackOverAnInputOrFromADeviceFailsAndTouchesNothing)
{
    TempDir temp;
    const fs::path project = temp / "demo" / "project.kavro.json";
    writeFileText(project, test::kMinimalProjectJson);
    writeFileText(temp / "demo" / "assets" / "a.obj", "v 0 0 0\n");
    // One output is the project file itself, the other a file that would be packed from the assets
    // folder. Opening either for writing first would already empty it, so the refusal has to come
    // before that.
    for (const fs::path& output : {project, temp / "demo" / "assets" / "a.obj"}) {
        const std::string before = readFileText(output);
        const ProcessResult result =
            run("KavroEngine", {"--pack", "--project", project.string(), "--output", output.string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "KavroEngine error: Cannot create KavroPack: The pack would overwrite " +
                                            output.string() + ", which is one of its inputs\n");
        EXPECT_EQ(readFileText(output), before);
    }

    if (!test::devicesInFileSystem()) return;
    // /dev/zero never ends, so a program that read its project to the end of the file would not
    // return. The check asks only that the message names the path.
    const ProcessResult zero = run("KavroEngine", {"--bake", "--project", "/dev/zero"});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_NE(zero.standardError.find("/dev/zero"), std::string::npos) << zero.standardError;
}

TEST(Programs, PlaybackOfAHostilePackWritesNothingAndLeavesNoFolder)
{
    TempDir temp;
    const fs::path tmp = temp / "tmp";
    // Created up front because the program is told to use it, and because fs::is_empty throws on a
    // folder that does not exist.
    fs::create_directories(tmp);
    const fs::path pack = temp / "evil.kavropack";
    // The first entry is good, so the extraction folder and a file in it exist by the time the
    // second is refused. An empty tmp afterwards therefore shows that they were removed, not that
    // nothing was ever made. The pack itself lies outside tmp and does not disturb that check.
    writeFileText(pack, test::packBytes({{"project.kavro.json", "{}"}, {"../evil", "escaped"}}));

    // The temporary folder: TMPDIR on Linux, TMP (else TEMP) on Windows.
    const std::vector<std::pair<std::string, std::string>> tmpEnvironment = {
        {"TMPDIR", tmp.string()}, {"TMP", tmp.string()}, {"TEMP", tmp.string()}};
    const ProcessResult result = run("KavroEnginePlayer", {"--playback", "--project", pack.string()}, tmpEnvironment);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError,
              "KavroEngine error: Cannot open KavroPack: Invalid KavroPack entry path: ../evil\n");
    EXPECT_TRUE(fs::is_empty(tmp)) << "the extraction folder is removed";
    // One level above an extraction folder that lies directly in tmp; the line below looks one
    // level higher.
    EXPECT_FALSE(fs::exists(tmp / "evil"));
    EXPECT_FALSE(fs::exists(temp / "evil"));

    // A pack whose project does not load: the error, and again no folder left behind.
    writeFileText(pack, test::packBytes({{"project.kavro.json", "{}"}}));
    // This time extraction succeeds and loading fails, so the folder has to be removed on a later
    // error path. It is also run with KavroEngine, where the first pack went to the player.
    const ProcessResult broken = run("KavroEngine", {"--playback", "--project", pack.string()}, tmpEnvironment);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.standardError.starts_with("KavroEngine error: ")) << broken.standardError;
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(Programs, CreatedProjectPacksAndBakes)
{
    TempDir temp;
    const fs::path project = temp / "intro" / "project.kavro.json";
    const ProcessResult created = run("KavroEngine", {"--create", project.string()});
    ASSERT_EQ(created.exitCode, 0) << created.standardError;
    EXPECT_EQ(created.standardOutput, "Created project: " + project.string() + "\n");
    // A new project comes with its three working folders, before anything is put into them.
    for (const char* folder : {"assets", "backups", "cache"})
        EXPECT_TRUE(fs::is_directory(temp / "intro" / folder)) << folder;

    // The same call again: creation must not replace a project that is already there.
    const ProcessResult again = run("KavroEngine", {"--create", project.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.standardError,
              "KavroEngine error: Refusing to overwrite existing project: " + project.string() + "\n");

    // Playing the pack opens a window: tests/app/editor_app_gpu_test.cpp plays one to its end.
    const fs::path pack = temp / "intro.kavropack";
    // Packing works on the project just as --create wrote it, with nothing added by hand.
    ASSERT_EQ(run("KavroEngine", {"--pack", "--project", project.string(), "--output", pack.string()}).exitCode, 0);

    const ProcessResult baked = run("KavroEngine", {"--bake", "--project", project.string()});
    // The project has no scenes or assets, so the whole output is known in advance and can be
    // compared exactly. Nothing is missing or failed, which gives exit code 0.
    EXPECT_EQ(baked.standardOutput,
              "Loaded project: project\nScenes: 0\nAssets: 0\nMode: bake\n"
              "Validate package ...\nBake summary: generated=0, skipped=0, failed=0, missing=0\n");
    EXPECT_EQ(baked.standardError, "");
    EXPECT_EQ(baked.exitCode, 0);
    // The pack is a good one, so the refusal comes from the mode and not from its contents.
    const ProcessResult onPack = run("KavroEngine", {"--bake", "--project", pack.string()});
    EXPECT_EQ(onPack.standardError, "KavroEngine error: KavroPack files can only be opened in --playback mode\n");
}

TEST(Programs, BakeGeneratesAndExitsWithOneWhenSomethingIsMissing)
{
    TempDir temp;
    const fs::path project = temp / "demo" / "project.kavro.json";
    ASSERT_EQ(run("KavroEngine", {"--create", project.string()}).exitCode, 0);
    // The source of the first asset below. The second asset's photo.png is never written, which
    // makes it the missing one.
    writeFileText(temp / "demo" / "assets" / "title.kavro-proc.json",
                  R"({"format": 2, "generatorId": "text", "generatorVersion": 3, "overrides": {"text": "Hi"}})");
    std::string text = readFileText(project);
    const std::string assets =
        R"("assets": [)"
        R"({"id": "asset-title", "name": "Title", "type": "procedural", "generatorId": "text",)"
        R"( "source": "assets/title.kavro-proc.json"},)"
        R"({"id": "asset-photo", "name": "Photo", "type": "raster", "source": "assets/photo.png"}])";
    // Relies on --create writing the empty list exactly like this, with one space. If the text is
    // not found, replace throws std::out_of_range and the test fails here instead of baking an
    // unchanged project.
    text.replace(text.find(R"("assets": [])"), std::string(R"("assets": [])").size(), assets);
    writeFileText(project, text);

    const ProcessResult baked = run("KavroEngine", {"--bake", "--project", project.string()});
    // The title is baked all the same: one missing source does not stop the others, but it turns
    // the exit code into 1.
    EXPECT_EQ(baked.exitCode, 1) << baked.standardError;
    EXPECT_NE(baked.standardOutput.find("Bake Title ...\n"), std::string::npos) << baked.standardOutput;
    EXPECT_NE(baked.standardOutput.find("  ERROR: missing asset source for Photo: "), std::string::npos);
    // There are two assets, yet the counts add up to three: the photo is under both skipped and
    // missing.
    EXPECT_NE(baked.standardOutput.find("Bake summary: generated=1, skipped=1, failed=0, missing=1\n"),
              std::string::npos)
        << baked.standardOutput;
    // The cache folder is named by the asset's id, not by its name, Title.
    EXPECT_TRUE(fs::exists(temp / "demo" / "cache" / "procedural" / "asset-title" / "latest.kavro-mesh"));
}

// Every regular file below an example's folder, by its path relative to the folder, without what
// running the example adds and its .gitignore leaves out (and Python's byte code).
std::map<std::string, std::string> exampleFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Forward slashes on every platform, which the prefixes below depend on.
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        // The folder prefixes match only at the top of the example, so a folder of the same name
        // further down is still compared. When the example's .gitignore changes, this list has to
        // follow.
        if (name.starts_with("cache/") || name.starts_with("backups/") || name.starts_with("screenshots/") ||
            name.starts_with("__pycache__/") || name == "editor.config.json" || name == "editor.layout.ini" ||
            name.ends_with(".raster-trace.json"))
            continue;
        files[name] = readFileText(entry.path());
    }
    return files;
}

// A fresh clone must stay clean after its first run: the example's generator script writes exactly
// the committed files, and the bake that the run script starts rewrites none of them (it writes
// only into cache/, which is not committed).
TEST(Programs, ExampleScriptWritesTheCommittedFiles)
{
    const fs::path example = fs::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour";
    const std::map<std::string, std::string> committed = exampleFiles(example);
    // Shows that the expected files were really read; with an empty map the loop below would
    // compare nothing.
    ASSERT_TRUE(committed.contains("assets/tree.kavro-proc.json"));
    TempDir temp;
    const fs::path copy = temp / "sheet-tour";
    fs::create_directories(copy);
    // Only the script and .gitignore are copied. Both are in the committed set but are not what
    // the script is there to write, so without them the number of files would differ.
    fs::copy(example / "make_assets.py", copy / "make_assets.py");
    fs::copy(example / ".gitignore", copy / ".gitignore");

    ProcessRequest script;
    script.program = "python3";
    script.arguments = {(copy / "make_assets.py").string()};
    // Started directly, since run() looks for programs in the build's programs folder.
    const ProcessResult written = runProcess(script);
    ASSERT_EQ(written.exitCode, 0) << written.error << written.standardError;
    std::map<std::string, std::string> made = exampleFiles(copy);
    // The loop finds committed files that are absent or different; the equal count rules out extra
    // ones.
    EXPECT_EQ(made.size(), committed.size());
    // contains comes first, so made[name] does not add an empty entry for an absent file.
    for (const auto& [name, content] : committed)
        EXPECT_TRUE(made.contains(name) && made[name] == content) << name << " differs from what the script writes";
}

TEST(Programs, ExampleBakeLeavesTheCommittedFilesAsTheyAre)
{
    const fs::path example = fs::path(KAVRO_SOURCE_DIR) / "examples" / "sheet-tour";
    const std::map<std::string, std::string> committed = exampleFiles(example);
    TempDir temp;
    const fs::path copy = temp / "sheet-tour";
    fs::create_directories(copy);
    // Written from the map instead of copying the folder, so caches and settings from earlier runs
    // of the example stay behind and the bake starts without them.
    for (const auto& [name, content] : committed)
        writeFileText(copy / pathFromUtf8(name), content);

    const ProcessResult baked = run("KavroEngine", {"--bake", "--project", (copy / "project.kavro.json").string()});
    ASSERT_EQ(baked.exitCode, 0) << baked.standardOutput << baked.standardError;
    // Shows that the bake did generate something; otherwise unchanged files would prove nothing.
    EXPECT_TRUE(fs::exists(copy / "cache" / "procedural" / "asset-tree" / "latest.kavro-mesh"));
    // Goes through the files after the bake, so a new file outside the skipped names is reported
    // as well as a changed one.
    for (const auto& [name, content] : exampleFiles(copy)) {
        EXPECT_TRUE(committed.contains(name) && committed.at(name) == content) << name << " changed by the bake";
    }
}

TEST(Programs, TextOutsideAsciiBakesAndPacks)
{
    TempDir temp;
    const fs::path project = temp / "demo" / "project.kavro.json";
    writeFileText(temp / "demo" / "assets" / "title.kavro-proc.json",
                  R"({"format": 2, "generatorId": "text", "generatorVersion": 3,)"
                  R"( "overrides": {"text": "Caf\u00e9 \u2014 \u201cok\u201d \u65e5\u672c"}})");
    Project demo = createProject("demo");
    AssetRecord title;
    title.id = "asset-title";
    title.name = "Title";
    title.type = AssetKind::Procedural;
    title.generatorId = "text";
    title.source = "assets/title.kavro-proc.json";
    demo.assets.push_back(title);
    Scene scene;
    scene.id = "scene-1";
    scene.name = "Scene 1";
    SceneObject object;
    object.id = "object-1";
    object.name = "Title";
    // Ties the object to the asset by its id; the shared name Title plays no part in it.
    object.assetId = "asset-title";
    scene.objects.push_back(object);
    demo.scenes.push_back(scene);
    saveProject(demo, project);

    const ProcessResult baked = run("KavroEngine", {"--bake", "--project", project.string()});
    EXPECT_EQ(baked.exitCode, 0) << baked.standardOutput << baked.standardError;
    // The text contains no question mark, so this glyph stands in for a character that was
    // replaced. The bake must go on with it and count the asset as generated.
    EXPECT_NE(baked.standardOutput.find("% Building text glyphs: ?\n"), std::string::npos) << baked.standardOutput;
    EXPECT_NE(baked.standardOutput.find("Bake summary: generated=1, skipped=0, failed=0, missing=0\n"),
              std::string::npos)
        << baked.standardOutput;
    const std::string cache =
        readFileText(temp / "demo" / "cache" / "procedural" / "asset-title" / "latest.kavro-mesh");
    // The replacement also reaches the baked mesh, not just the progress output.
    EXPECT_NE(cache.find("Glyph '?'"), std::string::npos);

    const fs::path pack = temp / "demo.kavropack";
    const ProcessResult packed =
        run("KavroEngine", {"--pack", "--project", project.string(), "--output", pack.string()});
    EXPECT_EQ(packed.exitCode, 0) << packed.standardError;
    // Paths stand uncompressed in front of their blocks, so a plain search of the pack's bytes
    // finds them. The baked mesh must travel with the project.
    EXPECT_NE(readFileText(pack).find("cache/procedural/asset-title/latest.kavro-mesh"), std::string::npos);
}

} // namespace
} // namespace kavro_engine
