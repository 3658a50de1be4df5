// The entry routine in-process, with the operations of other subsystems replaced by recorders:
// the order of its steps, its messages, the splash points and the extraction folder's lifetime.

#include "app/entry_routine.hpp"
#include "app/pack_builder.hpp"
#include "app/project_paths.hpp"
#include "platform/executable_path.hpp"

#include "app/pack_test_fixtures.hpp"
#include "support/hostile_paths.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFileText;

// The code starts at -1, which no test here expects, so an outcome that was never filled in cannot
// pass for success (0) or a reported error (1).
struct EntryOutcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Puts a program path in front of the arguments, hands the list to runEntryRoutine as argc and
// argv, and collects both streams as strings so that tests can compare whole messages. The list is
// taken by value, so the insertion does not touch the caller's copy. The pointers are borrowed: a
// temporary such as pack.string() is good enough, because it lives until the end of the full
// expression that contains the call.
EntryOutcome runEntry(std::vector<const char*> arguments, const EntryOperations& operations,
                      ProgramKind kind = ProgramKind::KavroEngine)
{
    // This stands in for argv[0]. Its folder, /opt/kavro/bin, is what the playback test expects as
    // the resources base, so the two must change together. No null pointer follows the last
    // argument, so the count alone marks the end of the list.
    arguments.insert(arguments.begin(), "/opt/kavro/bin/KavroEngine");
    std::ostringstream out;
    std::ostringstream err;
    EntryOutcome outcome;
    outcome.code = runEntryRoutine(static_cast<int>(arguments.size()), arguments.data(), kind, operations, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// Records the project run instead of loading anything.
struct RecordingOperations {
    // The callbacks stored here capture the address of this recorder. A copied recorder would
    // still write its records into the original, so use each one where it was made.
    EntryOperations operations;
    std::vector<ProjectRun> runs;
    // Copied while runProject is running, because the ProjectRun kept in runs holds the splash
    // only as a pointer.
    std::vector<StartupSplashFrame> framesAtRun;
    std::vector<std::pair<fs::path, std::string>> created;
    // Has to be noted during the run: by the time a test can look for itself, the extraction
    // folder has been removed. A later run overwrites the value.
    bool extractedProjectPresent = false;
    int crashHandlerInstalls = 0;

    // Fills in only the operations that most tests need. A test that depends on the folder picker
    // or the display sets those callbacks itself, and may replace them between runs of the same
    // recorder.
    RecordingOperations()
    {
        operations.installCrashHandlers = [this] { ++crashHandlerInstalls; };
        // Writes a real project file besides recording the call, so that a second run on the same
        // path meets an existing project. The tests for refusing to overwrite rest on this.
        operations.createProject = [this](const fs::path& file, const std::string& name) {
            created.emplace_back(file, name);
            writeFileText(file, test::kMinimalProjectJson);
        };
        operations.runProject = [this](ProjectRun& run) {
            runs.push_back(run);
            extractedProjectPresent = fs::exists(run.projectFile);
            // Comes before the frames are copied, so that whatever the announcement puts on the
            // splash is part of the recorded list.
            announceApplicationStart(run);
            framesAtRun = run.splash->frames();
            return 0;
        };
    }
};

// Follows one pack through the whole routine. The extracted project must exist inside runProject
// and its folder must be gone after the return, which pins the folder's lifetime from both sides.
TEST(EntryRoutine, PlaybackOfAPackExtractsRunsAndRemovesTheFolder)
{
    TempDir temp;
    writeFileText(temp / "project" / "project.kavro.json", test::kMinimalProjectJson);
    const fs::path pack = temp / "demo.kavropack";
    ASSERT_TRUE(buildPack(temp / "project" / "project.kavro.json", pack).ok);

    RecordingOperations recorder;
    const EntryOutcome outcome = runEntry({"--playback", "--project", pack.string().c_str()}, recorder.operations);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    // An assertion that stops the test, since front() on an empty vector is undefined.
    ASSERT_EQ(recorder.runs.size(), 1u);
    const fs::path extracted = recorder.runs.front().projectFile;
    EXPECT_TRUE(recorder.extractedProjectPresent);
    EXPECT_EQ(extracted.filename(), "project.kavro.json");
    // The system's temporary folder, without the trailing separator Windows gives it.
    fs::path temporaryFolder = fs::temp_directory_path();
    // A path that ends in a separator has an empty last element, so parent_path() only drops the
    // separator: "/tmp/" becomes "/tmp". Without the condition, "/tmp" itself would become "/".
    if (!temporaryFolder.has_filename()) temporaryFolder = temporaryFolder.parent_path();
    // The project lies at <temporary folder>/<extraction folder>/project.kavro.json, so two steps
    // up lead to the temporary folder.
    EXPECT_EQ(extracted.parent_path().parent_path(), temporaryFolder);
    // Only the prefix is fixed; the rest of the folder's name is left open.
    EXPECT_TRUE(extracted.parent_path().filename().string().starts_with("KavroEngine-kavropack-"));
    EXPECT_FALSE(fs::exists(extracted.parent_path())) << "removed when the routine returns";
    // Absolute as the program's folder is made absolute (on Windows it gains the current drive).
    EXPECT_EQ(recorder.runs.front().resourcesBase, fs::absolute("/opt/kavro/bin"));
    EXPECT_EQ(recorder.crashHandlerInstalls, 1);

    // A change of text and a change of progress are separate frames. The unpacking step, for
    // example, first shows its text at the old 0.24 and then moves to 0.38 with the text
    // unchanged. Repeated frames count as well: the two equal entries at 0.10 must both be there.
    const std::vector<std::pair<std::string, float>> expected = {
        {"Starting KavroEngine...", 0.0f},
        {"Starting KavroEngine...", 0.10f},
        {"Starting KavroEngine...", 0.10f},
        {"Starting KavroEngine...", 0.24f},
        {"Unpacking playback package...", 0.24f},
        {"Unpacking playback package...", 0.38f},
        {"Loading project...", 0.38f},
        {"Loading project...", 0.78f},
        {"Initializing Vulkan and editor...", 0.78f},
    };
    // Stops on a different length, because the loop indexes both lists by the expected size.
    ASSERT_EQ(recorder.framesAtRun.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(recorder.framesAtRun[index].status, expected[index].first) << index;
        EXPECT_FLOAT_EQ(recorder.framesAtRun[index].progress, expected[index].second) << index;
    }
}

// An exception from the project run must come back as exit code 1 and one error line, and must not
// skip the removal of the extraction folder.
TEST(EntryRoutine, FailureAfterExtractionStillRemovesTheFolder)
{
    TempDir temp;
    writeFileText(temp / "project" / "project.kavro.json", test::kMinimalProjectJson);
    const fs::path pack = temp / "demo.kavropack";
    ASSERT_TRUE(buildPack(temp / "project" / "project.kavro.json", pack).ok);

    fs::path extracted;
    EntryOperations operations;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit an operation that returns an exit code.
    operations.runProject = [&extracted](ProjectRun& run) -> int {
        extracted = run.projectFile;
        throw std::runtime_error("Project JSON is invalid: test");
    };
    const EntryOutcome outcome = runEntry({"--playback", "--project", pack.string().c_str()}, operations);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err, "KavroEngine error: Project JSON is invalid: test\n");
    // Proves that runProject was reached. Were the path still empty, the next check would pass
    // without showing anything, since an empty path does not exist.
    ASSERT_FALSE(extracted.empty());
    EXPECT_FALSE(fs::exists(extracted.parent_path()));
}

// Three runs share one recorder: the picker is cancelled, then a new folder is chosen, then the
// same folder is chosen again.
TEST(EntryRoutine, EditorWithoutProjectCreatesOneInTheChosenFolder)
{
    TempDir temp;
    RecordingOperations recorder;
    // An empty optional stands for a cancelled picker. That is no error: the code is 0, the
    // message goes to the normal output and no project runs.
    recorder.operations.chooseProjectFolder = [] { return std::optional<fs::path>(); };
    EntryOutcome outcome = runEntry({}, recorder.operations);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "Project creation canceled.\n");
    EXPECT_TRUE(recorder.runs.empty());

    const fs::path folder = temp / "My Demo";
    // The folder does not exist yet, so the routine has to make it. This picker stays in place for
    // the third run.
    recorder.operations.chooseProjectFolder = [folder] { return std::optional<fs::path>(folder); };
    outcome = runEntry({"--editor"}, recorder.operations);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    const fs::path projectFile = folder / "project.kavro.json";
    EXPECT_EQ(outcome.out, "Created new editor project: " + projectFile.string() + "\n");
    ASSERT_EQ(recorder.created.size(), 1u);
    // The name comes from the chosen folder. The file is project.kavro.json in every such folder
    // and would give "project".
    EXPECT_EQ(recorder.created.front().second, "My Demo");
    for (const char* sub : {"assets", "backups", "cache"})
        EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
    ASSERT_EQ(recorder.runs.size(), 1u);
    EXPECT_EQ(recorder.runs.front().projectFile, projectFile);
    // The project that was just created is opened like an existing one; the run must not carry a
    // request to create it again.
    EXPECT_FALSE(recorder.runs.front().options.create);

    // The picker returns the same folder, which now holds the file written by createProject, so
    // the routine must refuse instead of replacing it.
    outcome = runEntry({}, recorder.operations);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err,
              "KavroEngine error: Project already exists in selected folder: " + projectFile.string() + "\n");
}

TEST(EntryRoutine, WindowModesWithoutADisplayStopBeforeAnythingOpens)
{
    TempDir temp;
    writeFileText(temp / "project.kavro.json", test::kMinimalProjectJson);
    const std::string project = (temp / "project.kavro.json").string();
    RecordingOperations recorder;
    int pickerCalls = 0;
    recorder.operations.chooseProjectFolder = [&pickerCalls] {
        ++pickerCalls;
        return std::optional<fs::path>();
    };
    recorder.operations.displayAvailable = [] { return false; };
    const std::string noDisplay =
        "KavroEngine error: No display found: DISPLAY is not set. Set it to a running X server (for example "
        "DISPLAY=:0), or run under Xvfb (xvfb-run -a <command>; scripts/run.sh does this by itself)\n";
    // The first element names the vector type, and the braced lists after it convert to that type.
    // The empty list stands for a start without arguments, which behaves as editor mode.
    for (const std::vector<const char*>& arguments : {std::vector<const char*>{},
                                                      {"--editor"},
                                                      {"--editor", "--project", project.c_str()},
                                                      {"--playback", "--project", project.c_str()}}) {
        const EntryOutcome outcome = runEntry(arguments, recorder.operations);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.err, noDisplay);
        EXPECT_EQ(outcome.out, "");
    }
    // The picker would open a window too, so the display has to be checked before it is called.
    EXPECT_EQ(pickerCalls, 0);
    EXPECT_TRUE(recorder.runs.empty());

    // A display that is named but cannot be opened is named in the message, with the same advice.
    recorder.operations.displayAvailable = [] { return true; };
    // With displayAvailable now true, the routine goes on to this second question. The name from
    // displayName is then quoted in the message.
    recorder.operations.displayOpens = [] { return false; };
    recorder.operations.displayName = [] { return std::string(":199"); };
    // Both program kinds must report the same text, including the "KavroEngine error" prefix.
    for (const ProgramKind kind : {ProgramKind::KavroEngine, ProgramKind::KavroEnginePlayer}) {
        const EntryOutcome outcome = runEntry({"--playback", "--project", project.c_str()}, recorder.operations, kind);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.err, "KavroEngine error: Cannot open display ':199': no display server answers there. Set "
                               "DISPLAY to a running X server (for example DISPLAY=:0), or run under Xvfb (xvfb-run -a "
                               "<command>; scripts/run.sh does this by itself)\n");
    }
    EXPECT_EQ(pickerCalls, 0);
    EXPECT_TRUE(recorder.runs.empty());
    // Takes the display away again, so that the runs below show which checks come before the
    // display check and which modes never ask for one.
    recorder.operations.displayAvailable = [] { return false; };

    // A missing project path is the first thing to mend; the console modes need no display.
    EXPECT_EQ(runEntry({"--playback"}, recorder.operations).err, "KavroEngine error: A project path is required\n");
    const EntryOutcome baked = runEntry({"--bake", "--project", project.c_str()}, recorder.operations);
    EXPECT_EQ(baked.code, 0) << baked.err;
    const EntryOutcome help = runEntry({"--help"}, recorder.operations);
    EXPECT_EQ(help.code, 0);
    // The one recorded run is the bake, which also goes through runProject. Help and the rejected
    // commands add none.
    EXPECT_EQ(recorder.runs.size(), 1u);
}

// Unlike the editor's picker path, this mode takes the project's name from the file:
// demo.kavro.json gives "demo". It creates the project without running it.
TEST(EntryRoutine, CreateModeNamesTheProjectAfterItsFileAndRefusesToOverwrite)
{
    TempDir temp;
    RecordingOperations recorder;
    // The folder "new" does not exist beforehand; the routine has to make it together with the
    // project's own folders.
    const fs::path file = temp / "new" / "demo.kavro.json";
    EntryOutcome outcome = runEntry({"--create", file.string().c_str()}, recorder.operations);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Created project: " + file.string() + "\n");
    ASSERT_EQ(recorder.created.size(), 1u);
    EXPECT_EQ(recorder.created.front().second, "demo");
    EXPECT_TRUE(fs::is_directory(temp / "new" / "backups"));

    outcome = runEntry({"--create", file.string().c_str()}, recorder.operations);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err, "KavroEngine error: Refusing to overwrite existing project: " + file.string() + "\n");
    // An existing folder at the given path is refused in the same words as an existing file.
    outcome = runEntry({"--create", temp.path().string().c_str()}, recorder.operations);
    EXPECT_EQ(outcome.err, "KavroEngine error: Refusing to overwrite existing project: " + temp.path().string() + "\n");
}

// Something other than a folder where a project folder belongs ends "--create" with the file-system
// error that names it; nothing is created, the folders made before it included.
TEST(EntryRoutine, CreateModeFailsWhereANonFolderStandsAtAFoldersName)
{
    // Both names are tried because a failure at one folder can come after others were made. In
    // either case only the blocking file may be left.
    for (const char* blocked : {"assets", "cache"}) {
        TempDir temp;
        RecordingOperations recorder;
        writeFileText(temp / blocked, "not a folder");
        const fs::path file = temp / "demo.kavro.json";
        const EntryOutcome outcome = runEntry({"--create", file.string().c_str()}, recorder.operations);
        // Built from the same exception class, so the expected text follows the standard library
        // in use. The wording of what() is not fixed by the standard.
        const fs::filesystem_error expected("create_directories", temp / blocked,
                                            std::make_error_code(std::errc::not_a_directory));
        EXPECT_EQ(outcome.code, 1) << blocked;
        EXPECT_EQ(outcome.err, "KavroEngine error: " + std::string(expected.what()) + "\n");
        // Looks for the path separately, since the comparison above would also hold if what() left
        // it out.
        EXPECT_NE(outcome.err.find((temp / blocked).string()), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(recorder.created.empty()) << blocked;
        std::vector<fs::path> left;
        // The whole folder is listed rather than a few known names, so that any leftover fails the
        // test.
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.path()))
            left.push_back(entry.path());
        EXPECT_EQ(left, std::vector<fs::path>{temp / blocked}) << blocked;
        EXPECT_TRUE(fs::is_regular_file(temp / blocked));
    }
}

TEST(EntryRoutine, MessagesOfEachStep)
{
    TempDir temp;
    writeFileText(temp / "project.kavro.json", test::kMinimalProjectJson);
    // A project of "{}" is enough, because each case below ends in an error before a project is
    // run.
    writeFileText(temp / "demo.kavropack", test::packBytes({{"project.kavro.json", "{}"}}));
    const std::string project = (temp / "project.kavro.json").string();
    const std::string pack = (temp / "demo.kavropack").string();
    const std::string folder = temp.path().string();
    const std::string folderError =
        "Project path is a folder: " + folder + "; expected the project file " + (temp / "project.kavro.json").string();
    // No operation is supplied, so modes that get past the argument checks end with "not part of
    // this build yet".
    const EntryOperations none;
    // Holds bare pointers into the strings above, which therefore have to outlive the table.
    struct Case {
        std::vector<const char*> arguments;
        std::string error;
    };
    // The rows also fix an order: a pack given to --editor or --bake reports the wrong mode, and a
    // folder reports the missing file, although the operation is absent as well.
    const Case cases[] = {
        {{"--playback"}, "A project path is required"},
        {{"--bake"}, "A project path is required"},
        {{"--editor", "--project", pack.c_str()}, "KavroPack files can only be opened in --playback mode"},
        {{"--bake", "--project", pack.c_str()}, "KavroPack files can only be opened in --playback mode"},
        {{"--create", "x/never.kavro.json"}, "Project creation is not part of this build yet"},
        {{"--bake", "--project", project.c_str()}, "Baking procedural assets is not part of this build yet"},
        {{"--editor", "--project", project.c_str()},
         "The interactive application (editor and playback) is not part of this build yet"},
        {{"--playback", "--project", pack.c_str()},
         "The interactive application (editor and playback) is not part of this build yet"},
        {{"--bake", "--project", folder.c_str()}, folderError},
        {{"--pack", "--project", folder.c_str(), "--output", "x/never.kavropack"}, folderError},
        {{"--editor", "--project", folder.c_str()}, folderError},
    };
    for (const Case& c : cases) {
        const EntryOutcome outcome = runEntry(c.arguments, none);
        EXPECT_EQ(outcome.code, 1) << c.error;
        EXPECT_EQ(outcome.err, "KavroEngine error: " + c.error + "\n");
        EXPECT_EQ(outcome.out, "");
    }
    // The path is relative to the working folder; a refused creation must leave nothing there.
    EXPECT_FALSE(fs::exists("x/never.kavro.json"));
}

// A project path the file system refuses to look at ends --bake, --pack and --create with the path and
// the reason.
TEST(EntryRoutine, HostileProjectPathsEndTheCommandWithTheReason)
{
    TempDir temp;
    // Declared after temp, so it is destroyed first, while the folder it was given still exists.
    const test::HostilePaths hostile(temp.path());
    const EntryOperations none;
    for (const test::HostilePath& path : hostile.cases()) {
        const std::string project = (path.path / "project.kavro.json").string();
        const std::vector<std::vector<const char*>> commands = {
            {"--bake", "--project", project.c_str()},
            {"--pack", "--project", project.c_str(), "--output", "x/never.kavropack"},
            {"--create", project.c_str()}};
        for (const std::vector<const char*>& command : commands) {
            // Declared outside the macro, so that the result assigned inside it can be checked
            // afterwards.
            EntryOutcome outcome;
            ASSERT_NO_THROW(outcome = runEntry(command, none)) << path.label;
            EXPECT_EQ(outcome.code, 1) << path.label;
            const std::string expected = "KavroEngine error: Cannot read project path " + project + ": ";
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The reason that follows differs from case to case.
            EXPECT_EQ(outcome.err.rfind(expected, 0), 0u) << path.label << ": " << outcome.err;
            // The one extra character is the closing newline. An empty reason would give exactly
            // that size and fail.
            EXPECT_GT(outcome.err.size(), expected.size() + 1) << outcome.err;
        }
    }
    EXPECT_FALSE(fs::exists("x/never.kavropack"));
}

// Without an exact "--playback" the player ends quietly with code 0. The option is case-sensitive
// and takes no value, so "--PLAYBACK" and "--playback=1" do not open the gate, and even a request
// for help prints nothing.
TEST(EntryRoutine, PlayerGateRunsNothingWithoutPlayback)
{
    RecordingOperations recorder;
    for (const std::vector<const char*>& arguments :
         {std::vector<const char*>{}, {"--editor"}, {"--help"}, {"-h"}, {"--PLAYBACK"}, {"--playback=1"}}) {
        const EntryOutcome outcome = runEntry(arguments, recorder.operations, ProgramKind::KavroEnginePlayer);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.out + outcome.err, "");
    }
    EXPECT_EQ(recorder.crashHandlerInstalls, 0) << "installed only once \"--playback\" is present";
    // Past the gate the last mode wins: editor mode ends the player before the help is looked at.
    const EntryOutcome editor =
        runEntry({"--playback", "--help", "--editor"}, recorder.operations, ProgramKind::KavroEnginePlayer);
    EXPECT_EQ(editor.code, 0);
    EXPECT_EQ(editor.out + editor.err, "");
    // This run contains "--playback", so the handlers were installed even though editor mode then
    // ended it.
    EXPECT_EQ(recorder.crashHandlerInstalls, 1);
    const EntryOutcome help = runEntry({"--playback", "--help"}, recorder.operations, ProgramKind::KavroEnginePlayer);
    std::ostringstream usage;
    // The expected help comes from printUsage itself, so a change of its text needs no change
    // here.
    printUsage(usage);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, usage.str());
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(recorder.runs.empty());
}

TEST(ProjectPaths, NameFromTheFileName)
{
    struct Case {
        const char* file;
        const char* name;
    };
    // The ending is matched exactly. In "x.KAVRO.json" the case differs, and "kavro.json" has no
    // dot before "kavro", so both lose only ".json". A name that is nothing but the ending leaves
    // no text and gets the default name.
    const Case cases[] = {{"intro.kavro.json", "intro"}, {"dir/project.kavro.json", "project"},
                          {"demo.json", "demo"},         {".kavro.json", "Untitled Kavro Demo"},
                          {"x.KAVRO.json", "x.KAVRO"},   {"kavro.json", "kavro"}};
    for (const Case& c : cases)
        EXPECT_EQ(projectNameFromPath(c.file), c.name) << c.file;
}

TEST(ProjectPaths, ResolveSearchesTheWorkingFolderThenBesideTheExecutable)
{
    TempDir temp;
    // The file exists only beside the program, so finding it shows that the search goes on after
    // the working folder.
    writeFileText(temp / "bin" / "demos" / "p.kavro.json", "{}");
    const fs::path argv0 = temp / "bin" / "KavroEngine";
    std::string searchList;
    EXPECT_EQ(resolveProjectPath("demos/p.kavro.json", argv0, searchList), temp / "bin" / "demos" / "p.kavro.json");

    // A path found nowhere comes back exactly as given, with its "./", while the search list shows
    // the places tried in normalized form.
    const fs::path missing = "demos/./missing.kavro.json";
    EXPECT_EQ(resolveProjectPath(missing, argv0, searchList), missing);
    EXPECT_EQ(searchList, (fs::current_path() / "demos" / "missing.kavro.json").string() +
                              "\n  fallback: " + (temp / "bin" / "demos" / "missing.kavro.json").string());

    // An absolute path is tried as it stands, so the list has a single entry and no fallback.
    EXPECT_EQ(resolveProjectPath(temp / "none.json", argv0, searchList), temp / "none.json");
    EXPECT_EQ(searchList, (temp / "none.json").string());
    // The "." step disappears from the result. An empty program path, as in the next check, falls
    // back to the working folder.
    EXPECT_EQ(programFolderOf(temp / "bin" / "." / "KavroEngine"), temp / "bin");
    EXPECT_EQ(programFolderOf(""), fs::current_path());
    // A bare name came through PATH: the folder of the running program, not the working folder.
    EXPECT_EQ(programFolderOf("KavroEngine"), executableFolder());
}

TEST(ProjectSummary, PrintsFourLines)
{
    std::ostringstream out;
    printProjectSummary(out, "Intro", 3, 7, ApplicationMode::Playback, false);
    // The final argument decides the last line: when true it prints "bake", although the mode
    // passed is Playback.
    printProjectSummary(out, "Intro", 0, 0, ApplicationMode::Playback, true);
    EXPECT_EQ(out.str(), "Loaded project: Intro\nScenes: 3\nAssets: 7\nMode: playback\n"
                         "Loaded project: Intro\nScenes: 0\nAssets: 0\nMode: bake\n");
}

} // namespace
} // namespace kavro_engine
