// The project file on disk: loading with migration and its failures, saving through a temporary file,
// and timestamped backups.

#include "document/atomic_file.hpp"
#include "document/json_depth.hpp"
#include "document/json_weight.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "platform/file_name_limit.hpp"
#include "support/long_file_names.hpp"
#include "support/record_json.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using test::readFileText;
using test::TempDir;
using test::writeFileText;

// These tests pin down how a project file is opened, written, backed up and recovered, mostly by
// driving the real functions against a temporary folder and comparing exact messages, names and
// bytes. A typical case builds a normalized sample project, saves it, spoils or replaces
// something, then reads the folder back to see what changed. ProjectFileHooks stands in for the
// clock, the atomic write and the memory bound, so that name clashes, a failed rename and an
// oversized document can be produced on demand. Helpers turn a thrown error into a string and a
// folder into a sorted list, so that both can be compared directly.
constexpr const char* kMinimalProject =
    R"({"format": "kavro-demo", "schemaVersion": 11, "projectId": "project-x",
        "settings": {"fps": 60, "width": 1280, "height": 720}})";

// Returns the error text of a failed load, or an empty string when the load succeeds. A load that
// wrongly succeeds therefore shows up as a mismatch with the expected message.
std::string loadFailure(const fs::path& path)
{
    try {
        (void)loadProject(path);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Writes the text under the fixed name project.kavro.json and loads it. Callers build their
// expected message from the same name in the same folder, so changing it here breaks their
// comparisons.
std::string loadTextFailure(const TempDir& dir, const std::string& text)
{
    const fs::path path = dir / "project.kavro.json";
    writeFileText(path, text);
    return loadFailure(path);
}

Strings folderNames(const fs::path& folder)
{
    Strings names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // A directory iterator gives names in no set order, so they are sorted before anything is
    // compared or indexed. In ASCII '.' comes before '_', so a stamp without a number sorts ahead
    // of the same stamp with "_1", and "_1" ahead of "_2".
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the smallest project with one scene and one clip of it. The clip names only its scene;
// normalizing here completes the project the way opening does, so that a saved and reloaded copy
// can be compared with == against this one.
Project sampleProject(const std::string& name)
{
    Project project = createProject(name);
    Scene scene;
    scene.id = "scene-a";
    scene.name = "A";
    project.scenes.push_back(scene);
    project.sequence.push_back(SequenceEntry{.sceneId = "scene-a"});
    normalizeProject(project);
    return project;
}

// Checks a stored older file after loading: the version is raised, and the overrides, tracks, draw
// profiles and clip times are compared with the values expected from that fixture.
TEST(ProjectFile, OldFileMigratesToOverridesAndTracks)
{
    const Project project = loadProject(test::documentTestData("lifecycle/legacy_v10.kavro.json"));
    EXPECT_EQ(project.schemaVersion, 11);

    const Scene& scene = project.scenes[0];
    EXPECT_EQ(scene.objects[0].drawOverrides, (Strings{"speed", "fill_mode", "stroke_width"}));
    EXPECT_EQ(scene.objects[1].drawOverrides, (Strings{"fill_duration", "opacity"}));
    EXPECT_EQ(scene.objects[0].draw.strokeWidth, 0.008f); // values are kept

    // The checks below index tracks 2 to 4, so a wrong count has to end the test here instead of
    // reading past the vector. Those three tracks belong to one object and come in the order
    // position, rotation, scale.
    ASSERT_EQ(scene.tracks.size(), 5u);
    const AnimatedProperty properties[] = {AnimatedProperty::Position, AnimatedProperty::Rotation,
                                           AnimatedProperty::Scale};
    for (int i = 0; i < 3; ++i) {
        const TimelineTrack& track = scene.tracks[2 + i];
        EXPECT_EQ(track.objectId, "obj-box");
        EXPECT_EQ(track.property, properties[i]);
        ASSERT_EQ(track.keyframes.size(), 3u);
        EXPECT_EQ(track.keyframes[0].timeTick, 1500);
        EXPECT_EQ(track.keyframes[1].timeTick, 3000);
        // Keyframes 1 and 2 share tick 3000 and both must survive. Sorting by time therefore has
        // to be stable and must not merge equal times; the values 1 and 3 checked below tell the
        // two apart.
        EXPECT_EQ(track.keyframes[2].timeTick, 3000);
    }
    EXPECT_EQ(scene.tracks[2].keyframes[0].value[0], 2.0f);
    EXPECT_EQ(scene.tracks[2].keyframes[0].inInterpolation, KeyframeInterpolation::Constant);
    EXPECT_EQ(scene.tracks[2].keyframes[1].value[0], 1.0f); // same time: stored order kept
    EXPECT_EQ(scene.tracks[2].keyframes[2].value[0], 3.0f);
    EXPECT_EQ(scene.tracks[3].keyframes[1].value[2], 0.5f);

    const std::vector<ProgressiveDrawProfile>& profiles = project.settings.progressiveDrawProfiles;
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].id, "default-progressive-draw");
    EXPECT_EQ(profiles[0].name, "Default");
    EXPECT_EQ(profiles[0].speed, 2.0f);
    EXPECT_EQ(profiles[1].assetKinds, (Strings{"obj", "svg"}));

    ASSERT_EQ(project.sequence.size(), 3u);
    // Each clip starts where the one before it ends: 0 + 12000 = 12000, then 12000 + 9000 = 21000.
    // The scene used twice gets the same automatic length both times, while the custom length of
    // 9000 is kept.
    const SequenceEntry expected[] = {
        {.sceneId = "scene-a", .startTick = 0, .durationTick = 12000, .durationMode = SequenceDurationMode::Auto},
        {.sceneId = "scene-b", .startTick = 12000, .durationTick = 9000, .durationMode = SequenceDurationMode::Custom},
        {.sceneId = "scene-a", .startTick = 21000, .durationTick = 12000, .durationMode = SequenceDurationMode::Auto},
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(project.sequence[i], expected[i]) << i;
}

// A migrated project must be a fixed point: loading what was saved gives an equal project, and
// saving that again gives the same bytes. Without this, merely opening and saving a file would
// keep changing it.
TEST(ProjectFile, SavedMigrationLoadsAgainUnchanged)
{
    TempDir dir;
    const Project project = loadProject(test::documentTestData("lifecycle/legacy_v10.kavro.json"));
    const fs::path path = dir / "project.kavro.json";
    saveProject(project, path);
    const std::string text = readFileText(path);
    EXPECT_NE(text.find("\"schemaVersion\": 11"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // Looking at the last two characters together rules out a second newline at the end, which the
    // check of the last character alone would let through.
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
    // A stream in text mode writes "\r\n" on Windows, so this holds the file to the same line ends
    // on every platform.
    EXPECT_EQ(text.find('\r'), std::string::npos);

    const Project reloaded = loadProject(path);
    EXPECT_EQ(reloaded, project);
    saveProject(reloaded, path);
    EXPECT_EQ(readFileText(path), text);
    EXPECT_FALSE(fs::exists(temporaryPathFor(path)));
}

TEST(ProjectFile, LoadFailuresNameThePath)
{
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    // The library's own detail follows the newline, so the tests compare this prefix exactly and
    // leave the wording after it open where it comes from the parser.
    const std::string jsonPrefix = "Project JSON is invalid: " + path.string() + "\n";

    EXPECT_EQ(loadFailure(dir / "missing.kavro.json"),
              "Project file cannot be opened: " + (dir / "missing.kavro.json").string());
    // Three ways to be unusable: no text at all, valid JSON whose root is an array, and a trailing
    // comma. All three must be reported under the same prefix.
    for (const char* text : {"", "[]", "{\"settings\": {\"fps\": 60,}}"}) {
        const std::string failure = loadTextFailure(dir, text);
        // Calling rfind with position 0 can match only at the start, so a result of 0 means
        // "starts with". The size check after it demands that some detail follows the prefix.
        EXPECT_EQ(failure.rfind(jsonPrefix, 0), 0u) << text << ": " << failure;
        EXPECT_GT(failure.size(), jsonPrefix.size()) << text;
    }
    const std::string noFps = loadTextFailure(dir, R"({"settings": {"width": 1, "height": 1}})");
    EXPECT_EQ(noFps.rfind(jsonPrefix, 0), 0u);
    // The message has to name the missing key, since the path alone would not tell the user what
    // to repair.
    EXPECT_NE(noFps.find("fps"), std::string::npos) << noFps;

    // A number below zero once truncated, in an unsigned field, is one of the library's type errors,
    // wrapped like them; a fraction between -1 and 0 truncates to 0 and loads.
    const auto withSeed = [](std::string_view seed) {
        // The seed is pasted in as text rather than as a number, so that -1 reaches the parser as
        // an integer and -1.0 as a floating-point number; the two take different routes through
        // the library.
        return std::string(R"({"format": "kavro-demo", "schemaVersion": 11, "projectId": "p",
            "settings": {"fps": 60, "width": 1, "height": 1},
            "scenes": [{"id": "s", "name": "S", "visualLayers": [{"id": "v", "hole": {"seed": )") +
               std::string(seed) + "}}]}]}";
    };
    // The expected message ends in the seed as it was spelled, so -2.5 must be reported as -2.5
    // and not as the truncated -2.
    for (const char* seed : {"-1", "-1.0", "-2.5"}) {
        EXPECT_EQ(loadTextFailure(dir, withSeed(seed)),
                  jsonPrefix + "[json.exception.type_error.302] number must not be negative, but is " + seed);
    }
    // Truncation goes toward zero, so -0.999 becomes 0 and is accepted, where rounding would give
    // -1. The stored seed is read back to show that it is 0 and did not wrap around.
    for (const char* seed : {"-0.5", "-0.999", "0.5"}) {
        test::writeFileText(path, withSeed(seed));
        EXPECT_EQ(loadProject(path).scenes.at(0).visualLayers.at(0).hole.seed, 0u) << seed;
    }

    // A position of two numbers fails in the vector's own reader. The message is compared whole,
    // so this error is expected without the path prefix that the cases above carry.
    EXPECT_EQ(loadTextFailure(dir, R"({"format": "kavro-demo", "schemaVersion": 11, "projectId": "p",
        "settings": {"fps": 60, "width": 1, "height": 1},
        "scenes": [{"id": "s", "name": "S", "objects": [{"id": "o", "name": "O",
            "transform": {"position": [1, 2], "rotation": [0, 0, 0], "scale": [1, 1, 1]}}]}]})"),
              "Vec3 must be an array of 3 numbers");
}

TEST(ProjectFile, StoredSchemaVersionIsValidated)
{
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    // Validation lists its findings as lines that begin with "- ". Since the prefix plus a single
    // finding is compared with the whole message, these cases also require that nothing else is
    // reported.
    const std::string prefix = "Project validation failed: " + path.string() + "\n- ";
    const std::string settings =
        R"("format": "kavro-demo", "projectId": "p", "settings": {"fps": 60, "width": 1, "height": 1})";
    EXPECT_EQ(loadTextFailure(dir, "{\"schemaVersion\": 12, " + settings + "}"),
              prefix + "Project schemaVersion is newer than this KavroEngine build");
    // The empty string leaves the key out altogether, and that must give the same error as 0 or a
    // negative version; a file without a version is not taken for a current one.
    for (const char* version : {"\"schemaVersion\": 0, ", "\"schemaVersion\": -2, ", ""}) {
        EXPECT_EQ(loadTextFailure(dir, "{" + std::string(version) + settings + "}"),
                  prefix + "Project schemaVersion must be positive")
            << version;
    }
    // A byte-order mark is skipped.
    writeFileText(path, "\xEF\xBB\xBF" + std::string(kMinimalProject));
    EXPECT_EQ(loadProject(path).projectId, "project-x");
}

TEST(ProjectFile, SaveCreatesFoldersAndRefusesInvalidProjects)
{
    TempDir dir;
    // Neither "a" nor "b" exists yet, so the save has to create the whole chain of folders before
    // it can write.
    const fs::path path = dir / "a" / "b" / "project.kavro.json";
    const Project project = sampleProject("Nested");
    saveProject(project, path);
    EXPECT_EQ(loadProject(path), project);

    Project invalid = project;
    invalid.projectId.clear();
    // The text is taken before the refused save, so the checks after it can show that neither the
    // project file nor a leftover temporary file was touched by it.
    const std::string before = readFileText(path);
    EXPECT_THROW(saveProject(invalid, path), std::runtime_error);
    EXPECT_EQ(readFileText(path), before);
    EXPECT_FALSE(fs::exists(temporaryPathFor(path)));
}

// Numbers JSON cannot spell are written as numbers every field reads back, so the file opens again.
TEST(ProjectFile, NonFiniteNumbersSaveAsNumbersThatOpenAgain)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    Project project = sampleProject("Numbers");
    Scene& scene = project.scenes[0];
    scene.duration = inf;
    // One vector covers all three values JSON has no spelling for. They come back as the largest
    // float, its negative and 0.
    scene.content.background.transform.position = {inf, -inf, std::nanf("")};
    // A huge but finite value must pass through unchanged: 1e38 is below the largest float, about
    // 3.4e38, so it may not be clamped like the infinities.
    scene.content.camera.zoom = 1e38f;
    normalizeProject(project); // the clip takes the scene's duration, as opening gives it
    saveProject(project, path);

    const Project opened = loadProject(path);
    const Scene& read = opened.scenes[0];
    EXPECT_EQ(read.duration, largest);
    EXPECT_EQ(read.content.background.transform.position.x, largest);
    EXPECT_EQ(read.content.background.transform.position.y, -largest);
    EXPECT_EQ(read.content.background.transform.position.z, 0.0f);
    EXPECT_EQ(read.content.camera.zoom, 1e38f);
    // Saved again, the file is the same.
    const std::string first = readFileText(path);
    saveProject(opened, path);
    EXPECT_EQ(readFileText(path), first);
}

// A project that opening would refuse once written is refused with opening's message, also where it
// passes the check in memory; the old file stays whole.
TEST(ProjectFile, SaveRefusesWhatOpeningWouldRefuse)
{
    // One way to spoil a valid project. The expected error starts with the newline and dash of a
    // list entry, so it has to match the beginning of a finding and not some text in the middle of
    // one.
    struct Case {
        const char* name;
        std::function<void(Project&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"scene duration", [](Project& p) { p.scenes[0].duration = std::nanf(""); },
         "\n- Scene duration must be positive: scene-a"},
        {"layer speed", [](Project& p) { p.scenes[0].visualLayers[0].speed = std::nanf(""); },
         "\n- Visual layer speed must be positive: layer"},
        {"camera zoom", [](Project& p) { p.scenes[0].content.camera.zoom = std::nanf(""); },
         "\n- Scene camera zoom must be positive: scene-a"},
        // Valid in memory, but opening gives the clip the ticks of the scene's duration, 0 here.
        {"clip of a scene too short for a tick", [](Project& p) { p.scenes[0].duration = 1e-5f; },
         "\n- Sequence entry has an invalid duration: scene-a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "project.kavro.json";
        saveProject(sampleProject("Kept"), path);
        const std::string before = readFileText(path);
        Project spoiled = sampleProject("Spoiled");
        SceneVisualLayer layer;
        layer.id = "layer";
        // The layer has to be in place before the project is spoiled, because one case writes to
        // visualLayers[0]. Its id is what that case's message ends with.
        spoiled.scenes[0].visualLayers = {layer};
        // The project is deliberately not normalized after this. In the short-scene case the clip
        // thus still holds its earlier length in memory, and only the length that opening would
        // derive is 0.
        c.spoil(spoiled);
        // Both ways of saving must refuse with the same message, and the second round also shows
        // that the first left the file as it was.
        for (const bool withBackup : {false, true}) {
            try {
                if (withBackup) {
                    saveProjectWithBackup(spoiled, path);
                } else {
                    saveProject(spoiled, path);
                }
                // ADD_FAILURE records the failure and goes on, so the remaining rounds and cases
                // still run. FAIL would return from the test at once.
                ADD_FAILURE() << "saved";
            } catch (const std::runtime_error& error) {
                const std::string message = error.what();
                EXPECT_EQ(message.rfind("Project validation failed: " + path.string(), 0), 0u) << message;
                EXPECT_NE(message.find(c.error), std::string::npos) << message;
            }
            EXPECT_EQ(readFileText(path), before);
            EXPECT_FALSE(fs::exists(temporaryPathFor(path)));
        }
    }
}

TEST(ProjectFile, TemporaryFileThatCannotBeOpenedIsNamed)
{
    TempDir dir;
    // A name one past the longest the folder takes: no temporary file of it can be created either.
    const fs::path path = dir / test::fileNameOfLength(fileNameLimit(dir.path()) + 1, ".kavro.json");
    try {
        saveProject(sampleProject("Blocked"), path);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        // The name of the temporary file is the target's full name, a dot, a part left open here,
        // and ".tmp". Only the two ends are compared, so the middle can change without breaking
        // the test.
        EXPECT_EQ(message.rfind("Project temporary file cannot be opened: " + path.string() + ".", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(".tmp")) << message;
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing written";
}

TEST(ProjectFile, InterruptedSaveKeepsTheOldFile)
{
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    const Project old = sampleProject("Old");
    saveProject(old, path);
    const std::string oldText = readFileText(path);

    // The temporary file is written completely, then the rename fails.
    ProjectFileHooks hooks;
    // Replaces the real write with one that stops at the worst moment: all bytes are in the
    // temporary file, but the target has not been replaced yet.
    hooks.writeAtomically = [](const fs::path& target, std::string_view bytes) {
        writeFileText(temporaryPathFor(target), bytes);
        throw fs::filesystem_error("rename", temporaryPathFor(target), target,
                                   std::make_error_code(std::errc::io_error));
    };
    EXPECT_THROW(saveProject(sampleProject("New"), path, hooks), fs::filesystem_error);
    EXPECT_EQ(readFileText(path), oldText);
    EXPECT_EQ(loadProject(path), old);
    // The interrupted save leaves a complete project in the temporary file, so the new content can
    // still be opened from there while the old file stays in force.
    EXPECT_EQ(loadProject(temporaryPathFor(path)).name, "New");

    // The next save reuses the temporary file.
    saveProject(sampleProject("Next"), path);
    EXPECT_EQ(loadProject(path).name, "Next");
    EXPECT_FALSE(fs::exists(temporaryPathFor(path)));
}

TEST(ProjectFile, BackupsInOneMillisecondGetNumberedNames)
{
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    // The clock is fixed so that every save below falls in the same millisecond and asks for the
    // same backup name. The 42 milliseconds must show up as the zero-padded "_042".
    const auto pinned =
        std::chrono::system_clock::time_point(std::chrono::seconds(1797102900)) + std::chrono::milliseconds(42);
    ProjectFileHooks hooks;
    hooks.now = [pinned] { return pinned; };
    const std::string stamp = backupStamp(pinned);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{8}_\d{6}_042)"))) << stamp;

    saveProjectWithBackup(sampleProject("First"), path, hooks);
    EXPECT_FALSE(fs::exists(dir / "backups")); // nothing to back up yet
    // Each save first backs up what the file held before it, so the backups run one behind: saving
    // "Second" stores "First", and so on. "Fourth" exists only in the project file itself.
    for (const char* name : {"Second", "Third", "Fourth"}) {
        const Project project = sampleProject(name);
        saveProjectWithBackup(project, path, hooks);
        EXPECT_EQ(loadProject(path), project) << name; // the project file is complete after each save
    }
    const Strings savedNames = folderNames(dir / "backups");
    // Only the last extension counts as one, so the stamp goes between "project.kavro" and
    // ".json". A taken name gets "_1", then "_2", and no earlier backup is overwritten.
    ASSERT_EQ(savedNames, (Strings{"project.kavro." + stamp + ".json", "project.kavro." + stamp + "_1.json",
                                   "project.kavro." + stamp + "_2.json"}));
    EXPECT_EQ(loadProject(dir / "backups" / savedNames[0]).name, "First");
    EXPECT_EQ(loadProject(dir / "backups" / savedNames[1]).name, "Second");
    EXPECT_EQ(loadProject(dir / "backups" / savedNames[2]).name, "Third");
}

// Hooks whose clock stands still, so that repeated saves compete for the same stamp. The other
// hooks keep their defaults.
ProjectFileHooks pinnedClock(std::chrono::system_clock::time_point pinned)
{
    ProjectFileHooks hooks;
    hooks.now = [pinned] { return pinned; };
    return hooks;
}

const std::chrono::system_clock::time_point kPinnedSave(std::chrono::seconds(1797102900));

// A backup or recovery name keeps the project file's whole stem wherever the stamped name fits the
// backups folder; only where it would not is the stem cut, and every name stays within the limit.
TEST(ProjectFile, BackupNamesKeepTheWholeStemWhereverTheyFit)
{
    TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    // The case of 211 characters relies on a limit of at least 255: 211 + 20 for the dot and stamp
    // + 14 for ".recovery.json" = 245.
    if (limit < 255) GTEST_SKIP() << "this folder takes names of fewer than 255 units";
    const ProjectFileHooks hooks = pinnedClock(kPinnedSave);
    const std::string stamp = backupStamp(kPinnedSave);
    // The length counts the stem without ".json"; the flag says whether the stamped names are
    // expected to carry that stem uncut. With a limit of 255 the last case has a stem of 250, and
    // 250 + 20 + 5 = 275 no longer fits.
    struct Case {
        std::size_t stemLength;
        bool whole;
    };
    // 211: the stamped recovery name (245 bytes) fits. limit - 5: the file's own name is the longest.
    const Case cases[] = {{40, true}, {211, true}, {limit - 5, false}};
    for (const Case& c : cases) {
        const fs::path folder = dir / std::to_string(c.stemLength);
        const std::string stem(c.stemLength, 'n');
        const fs::path path = folder / (stem + ".json");
        saveProject(sampleProject("First"), path);
        saveProjectWithBackup(sampleProject("Second"), path, hooks);
        saveProjectWithBackup(sampleProject("Third"), path, hooks);
        // Saving a recovery file must leave the project file alone, which is why the file is still
        // expected to hold "Third" further down.
        const fs::path recovery = saveProjectRecovery(sampleProject("Unsaved"), path, hooks);
        const Strings names = folderNames(folder / "backups");
        ASSERT_EQ(names.size(), 3u) << c.stemLength;
        if (c.whole) {
            EXPECT_EQ(names, (Strings{stem + "." + stamp + ".json", stem + "." + stamp + ".recovery.json",
                                      stem + "." + stamp + "_1.json"}))
                << c.stemLength;
        }
        for (const std::string& name : names) {
            // Works in both directions: a stem that fits must be kept, and one that does not fit
            // must really have been cut.
            EXPECT_EQ(name.starts_with(stem + "."), c.whole) << name;
            EXPECT_LE(name.size(), limit) << name;
        }
        // Sorting puts the plain backup first, the recovery file second and the numbered backup
        // last, so index 0 holds "First" and index 2 holds "Second", also when the stem is cut.
        EXPECT_EQ(loadProject(folder / "backups" / names[0]).name, "First") << c.stemLength;
        EXPECT_EQ(loadProject(folder / "backups" / names[2]).name, "Second") << c.stemLength;
        EXPECT_EQ(loadProject(path).name, "Third") << c.stemLength;
        EXPECT_EQ(findProjectRecoveryFiles(path), std::vector<fs::path>{recovery}) << c.stemLength;
        EXPECT_EQ(loadProject(recovery).name, "Unsaved") << c.stemLength;
    }
}

// Recovery files under the whole stem and under the cut one are both found, oldest first: a stem
// whose first recovery name fits exactly, and whose second, numbered, does not.
TEST(ProjectFile, RecoveryFilesAreFoundUnderTheWholeAndTheCutStem)
{
    TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    const ProjectFileHooks hooks = pinnedClock(kPinnedSave);
    // The literal serves only for its length of 34 characters. With a limit of 255 the stem has
    // 221, so the first recovery name is exactly 255 long, and any number added for the second
    // takes it over the limit.
    const std::string stem(limit - std::string(".20261212_191500_042.recovery.json").size(), 'r');
    const fs::path path = dir / (stem + ".json");
    const fs::path first = saveProjectRecovery(sampleProject("First"), path, hooks);
    const fs::path second = saveProjectRecovery(sampleProject("Second"), path, hooks);
    EXPECT_EQ(first.filename().string(), stem + "." + backupStamp(kPinnedSave) + ".recovery.json");
    EXPECT_FALSE(second.filename().string().starts_with(stem + ".")) << second;
    // The two names begin differently, so the search has to look for both forms of the stem. Order
    // matters here too: the older file must come first although both carry the same stamp.
    EXPECT_EQ(findProjectRecoveryFiles(path), (std::vector<fs::path>{first, second}));
    EXPECT_EQ(loadProject(second).name, "Second");
}

// Two projects side by side never share a backup or a recovery file: long names alike in all that a
// cut keeps, and a stem that begins with the other's and a dot.
TEST(ProjectFile, SiblingProjectsKeepTheirBackupsAndRecoveryFilesApart)
{
    TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    const ProjectFileHooks hooks = pinnedClock(kPinnedSave);
    // In the first pair the names differ only in the digit before ".json" and are too long to be
    // stamped uncut. In the second pair one stem looks like a stamped backup of the other, so
    // matching by prefix alone would mix them up.
    const std::pair<std::string, std::string> siblings[] = {
        {test::fileNameOfLength(limit - 5, "-1.json"), test::fileNameOfLength(limit - 5, "-2.json")},
        {"demo.kavro.json", "demo.kavro.20261212_191500_042.json"},
    };
    for (const auto& [firstName, secondName] : siblings) {
        const fs::path folder = dir / std::to_string(firstName.size());
        const fs::path first = folder / firstName;
        const fs::path second = folder / secondName;
        for (const fs::path& path : {first, second}) {
            saveProject(sampleProject("Old " + path.filename().string()), path);
            saveProjectWithBackup(sampleProject("New " + path.filename().string()), path, hooks);
            (void)saveProjectRecovery(sampleProject("Unsaved " + path.filename().string()), path, hooks);
        }
        const Strings names = folderNames(folder / "backups");
        // Two projects with one backup and one recovery file each make four names; fewer would
        // mean that one project had overwritten the other's.
        ASSERT_EQ(names.size(), 4u) << firstName;
        for (const std::string& name : names)
            EXPECT_EQ(name.find("_1."), std::string::npos) << "no name taken by the sibling: " << name;
        for (const fs::path& path : {first, second}) {
            const std::vector<fs::path> found = findProjectRecoveryFiles(path);
            // Exactly one result each, and its content names its owner, so neither project may be
            // offered the unsaved work of the other.
            ASSERT_EQ(found.size(), 1u) << path.filename();
            EXPECT_EQ(loadProject(found[0]).name, "Unsaved " + path.filename().string());
        }
    }
}

// Links already occupy the first two names the backup would choose. It must move on to the third
// and leave the link targets alone.
TEST(ProjectFile, ALinkUnderABackupsNameIsTakenAndNeverWrittenThrough)
{
    TempDir outside;
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    const auto pinned = std::chrono::system_clock::time_point(std::chrono::seconds(1797102900));
    ProjectFileHooks hooks;
    hooks.now = [pinned] { return pinned; };
    const std::string stamp = backupStamp(pinned);
    writeFileText(outside / "victim.json", "outside");
    fs::create_directories(dir / "backups");
    // One link to an outside file, one dangling link into an outside folder.
    fs::create_symlink(outside / "victim.json", dir / "backups" / ("project.kavro." + stamp + ".json"));
    // The dangling link is the harder case: fs::exists follows links and answers false for it, so
    // a check made that way would take the name for free, and writing to it would create new.json
    // in the outside folder.
    fs::create_symlink(outside / "new.json", dir / "backups" / ("project.kavro." + stamp + "_1.json"));

    saveProject(sampleProject("First"), path);
    saveProjectWithBackup(sampleProject("Second"), path, hooks);
    EXPECT_EQ(readFileText(outside / "victim.json"), "outside");
    EXPECT_FALSE(fs::exists(outside / "new.json"));
    EXPECT_EQ(loadProject(dir / "backups" / ("project.kavro." + stamp + "_2.json")).name, "First");
    EXPECT_EQ(loadProject(path).name, "Second");
}

// With a project that fails validation, the old file is still copied before the save is refused.
// The copy must match it byte for byte, and the project file itself must stay as it was.
TEST(ProjectFile, BackupIsMadeEvenWhenTheSaveFails)
{
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    saveProject(sampleProject("Kept"), path);
    const std::string before = readFileText(path);
    Project invalid = sampleProject("Invalid");
    invalid.settings.fps = 0;
    try {
        saveProjectWithBackup(invalid, path);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Project validation failed: " + path.string() + "\n- Project FPS must be positive");
    }
    EXPECT_EQ(readFileText(path), before);
    const Strings backups = folderNames(dir / "backups");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFileText(dir / "backups" / backups[0]), before);
}

TEST(ProjectFile, BackupOfAFifoOrFolderIsRefusedAtOnce)
{
    TempDir dir;
    const fs::path fifo = dir / "fifo" / "project.kavro.json";
    const fs::path folder = dir / "folder" / "project.kavro.json";
    fs::create_directories(fifo.parent_path());
    // Here the project path itself is created as a folder, while for the FIFO only the parent is
    // created, since the FIFO takes the path's place.
    fs::create_directories(folder);
    std::vector<fs::path> paths = {folder};
    // Where no FIFO can be made, the test goes on with the folder alone.
    if (test::makeFifo(fifo)) paths.push_back(fifo);

    for (const fs::path& path : paths) {
        // Opening a FIFO for reading blocks until a writer appears, so the save runs on its own
        // thread and the test can give up waiting. An empty result means the save went through,
        // which the comparison below rejects.
        auto save = std::async(std::launch::async, [&path] {
            try {
                saveProjectWithBackup(sampleProject("Blocked"), path);
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
            return std::string();
        });
        // The future of std::async waits for its thread when destroyed, so a save that hangs has
        // to be released and not just abandoned.
        if (save.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // A writer lets a reader stuck in opening the FIFO go on, so the test ends as a failure.
            std::ofstream{path};
            ADD_FAILURE() << "the save blocked on " << path;
        }
        EXPECT_EQ(save.get(), "Not a regular file (a folder, FIFO or device?): " + path.string());
        const fs::path backups = path.parent_path() / "backups";
        // A refusal may come before or after the backups folder is created, so both outcomes are
        // accepted as long as no file was left in it.
        EXPECT_TRUE(!fs::exists(backups) || fs::is_empty(backups)) << path;
        EXPECT_FALSE(fs::is_regular_file(path)) << path;
    }
}

// The bound is on what the document weighs, not on its text: a project of many keyframes opens at a
// bound of its weight whether compact or indented, saves and opens again; one byte below it opening
// refuses both and saving writes nothing, the old file and its backups as they were.
TEST(ProjectFile, TreeOverTheMemoryBoundIsRefusedByLoadAndSave)
{
    TempDir dir;
    const fs::path path = dir / "project.kavro.json";
    const fs::path compactPath = dir / "compact" / "project.kavro.json";
    Project project = sampleProject("Sized");
    SceneObject object;
    object.id = "object";
    project.scenes[0].objects.push_back(object);
    TimelineTrack track;
    track.id = "track";
    track.objectId = "object";
    // The keys run from tick 0 to 3 * 1999 = 5997 in rising order without duplicates, so opening
    // has no reason to reorder them and the loaded project can equal this one.
    for (int i = 0; i < 2000; ++i) {
        Keyframe key;
        key.timeTick = 3 * i;
        key.value = {0.1f * static_cast<float>(i), 0.5f, -2.0f, 0.0f};
        track.keyframes.push_back(key);
    }
    project.scenes[0].tracks.push_back(track);
    saveProject(project, path);
    const std::string text = readFileText(path);
    const std::string compact = nlohmann::json::parse(text).dump();
    // Makes sure that the two texts differ widely in size, the indented one being more than twice
    // as long. Only then does the equal weight below show that whitespace is not counted.
    ASSERT_LT(compact.size() * 2, text.size());
    writeFileText(compactPath, compact);
    const std::uintmax_t weight = jsonTreeWeight(text);
    EXPECT_EQ(jsonTreeWeight(compact), weight);
    const auto refusal = [](std::uintmax_t limit, const fs::path& file) {
        return "Project JSON would take more than the limit of " + std::to_string(limit) +
               " bytes of memory that opening it allows: " + file.string();
    };

    ProjectFileHooks atTheBound;
    // The bound is inclusive: a document weighing exactly this much opens, and the same document
    // is refused at weight - 1.
    atTheBound.jsonTreeMaxBytes = weight;
    EXPECT_EQ(loadProject(path, atTheBound), project);
    const Project opened = loadProject(compactPath, atTheBound);
    EXPECT_EQ(opened, project);
    // Saving turns the compact file into the indented form, while the backup keeps the compact
    // text it copied. That backup serves below as the compact file to be refused.
    saveProjectWithBackup(opened, compactPath, atTheBound);
    EXPECT_EQ(readFileText(compactPath), text);
    EXPECT_EQ(loadProject(compactPath, atTheBound), project);

    ProjectFileHooks belowTheBound;
    belowTheBound.jsonTreeMaxBytes = weight - 1;
    // The first file is the indented text and the second the compact backup, so both forms are
    // tried one byte below the weight.
    for (const fs::path& file : {path, dir / "compact" / "backups" / folderNames(dir / "compact" / "backups").at(0)}) {
        try {
            (void)loadProject(file, belowTheBound);
            ADD_FAILURE() << "loaded " << file;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), refusal(weight - 1, file));
        }
    }
    // What loading would refuse is never written: the file and its backups stay as they were.
    for (const bool withBackup : {false, true}) {
        try {
            if (withBackup)
                saveProjectWithBackup(project, path, belowTheBound);
            else
                saveProject(project, path, belowTheBound);
            ADD_FAILURE() << "saved";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), refusal(weight - 1, path));
        }
    }
    EXPECT_EQ(readFileText(path), text);
    // Unlike a project that fails validation, one over the bound is refused before a backup is
    // made, so not even the folder appears.
    EXPECT_FALSE(fs::exists(dir / "backups"));

    // The refusal comes before parsing: text that is not JSON past its start is refused all the same.
    writeFileText(path, "[[],[],[] and no end");
    ProjectFileHooks small;
    // The few empty arrays at the start of the text already weigh more than 100 bytes, so the
    // limit is reached before the part that is not JSON matters.
    small.jsonTreeMaxBytes = 100;
    try {
        (void)loadProject(path, small);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Project JSON would take more than the limit of 100 bytes", 0), 0u)
            << error.what();
    }
}

TEST(ProjectFile, BackupStampCountsMillisecondsWithinTheSecond)
{
    const auto base = std::chrono::system_clock::time_point(std::chrono::seconds(1797102900));
    // The date and time take 8 + 1 + 6 = 15 characters, so substr(15) leaves the underscore and
    // the milliseconds.
    EXPECT_EQ(backupStamp(base).substr(15), "_000");
    EXPECT_EQ(backupStamp(base + std::chrono::milliseconds(999)).substr(15), "_999");
    // 7999 microseconds are 7.999 milliseconds and must give 007: the fraction is cut off, not
    // rounded up to 008.
    EXPECT_EQ(backupStamp(base + std::chrono::microseconds(7999)).substr(15), "_007");
    // A full 1000 milliseconds carries into the seconds, so the first 15 characters must equal
    // those of a time one second later.
    EXPECT_EQ(backupStamp(base + std::chrono::milliseconds(1000)).substr(0, 15),
              backupStamp(base + std::chrono::seconds(1)).substr(0, 15));
}

} // namespace
} // namespace kavro_engine
