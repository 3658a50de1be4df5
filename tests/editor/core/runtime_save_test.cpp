// Saving the project with its cached definitions, and rescanning assets with raster traces.

#include "editor/core/runtime.hpp"

#include "document/bounded_file_read.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "platform/file_name_limit.hpp"
#include "support/long_file_names.hpp"
#include "support/log_lines.hpp"
#include "support/png_fixture.hpp"
#include "support/special_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <string>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// A project with one procedural asset whose definition has an unsaved edit.
Project proceduralProject()
{
    Project project = createProject("Saved");
    AssetRecord asset;
    asset.id = "asset-tree";
    asset.name = "Tree";
    asset.type = AssetKind::Procedural;
    asset.generatorId = "tree";
    asset.source = "assets/procedural/tree.kavro-proc.json";
    project.assets = {asset};
    return project;
}

void cacheDefinitionEdit(RuntimeFixture& f)
{
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    definition.displayName = "Edited tree";
    f->setProceduralDefinition("asset-tree", definition);
    f->document.hasUnsavedChanges = true;
}

std::size_t countLinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

TEST(RuntimeSave, WritesCachedDefinitionsThenTheProjectWithABackup)
{
    RuntimeFixture f(proceduralProject());
    const std::filesystem::path projectFile = f.folder / "project.kavro.json";
    test::writeFileText(projectFile, "{}");
    cacheDefinitionEdit(f);

    EXPECT_TRUE(f->saveProject());
    EXPECT_FALSE(f->document.hasUnsavedChanges);
    EXPECT_TRUE(f->document.proceduralDefinitions.empty());
    EXPECT_TRUE(f->document.presets.empty());
    EXPECT_EQ(ProceduralAssetSerializer::load(
                  f.folder / "assets/procedural/tree.kavro-proc.json",
                  ProjectFolder((f.folder / "assets/procedural/tree.kavro-proc.json").parent_path()))
                  .displayName,
              "Edited tree");
    EXPECT_NE(test::readFileText(projectFile), "{}");
    EXPECT_FALSE(std::filesystem::is_empty(f.folder / "backups"));
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Project saved with backup");
}

// No process runs under this id: Linux ids stay below 2^22, Windows ids are small multiples of 4.
constexpr const char* kEndedWriter = "4000000001";

// A drawing the project lists and a mesh cache an edited definition names, both named like a killed
// writer's leftovers of the files the save writes, survive every tidy of the save; real leftovers go.
TEST(RuntimeSave, KeepsListedFilesNamedLikeLeftoversOfTheFilesItWrites)
{
    Project project = proceduralProject();
    AssetRecord drawing;
    drawing.id = "asset-drawing";
    drawing.name = "Drawing";
    drawing.type = AssetKind::Svg;
    drawing.source = std::string("project.kavro.json.") + kEndedWriter + "-1.tmp";
    project.assets.push_back(drawing);
    RuntimeFixture f(project);
    test::writeFileText(f.folder / "project.kavro.json", "{}");
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    definition.cache.meshPath = std::string("assets/procedural/tree.kavro-proc.json.") + kEndedWriter + "-1.tmp";
    f->setProceduralDefinition("asset-tree", definition);
    f->document.hasUnsavedChanges = true;

    const std::filesystem::path listed[] = {f.folder.path() / drawing.source,
                                            f.folder.path() / definition.cache.meshPath};
    const std::filesystem::path leftovers[] = {
        f.folder / (std::string("project.kavro.json.") + kEndedWriter + "-2.tmp"),
        f.folder / (std::string("assets/procedural/tree.kavro-proc.json.") + kEndedWriter + "-2.tmp")};
    for (const auto& file : listed)
        test::writeFileText(file, "listed");
    for (const auto& file : leftovers)
        test::writeFileText(file, "torn");

    ASSERT_TRUE(f->saveProject());
    for (const auto& file : listed)
        EXPECT_EQ(test::readFileText(file), "listed") << file;
    for (const auto& file : leftovers)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

TEST(RuntimeSave, FailingProjectWriteKeepsTheFlagAndLogsOneError)
{
    RuntimeFixture f(proceduralProject());
    cacheDefinitionEdit(f);
    // The project file cannot be written: its name is one past the longest the folder takes.
    f->document.projectPath = f.folder / test::fileNameOfLength(fileNameLimit(f.folder.path()) + 1, ".kavro.json");

    EXPECT_FALSE(f->saveProject());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(countLinesStartingWith(shownLines(f->document.logLines), "[error] Save failed: "), 1u);
    // The definition went first and stays written; the cache keeps the edit for the next attempt.
    EXPECT_TRUE(std::filesystem::exists(f.folder / "assets/procedural/tree.kavro-proc.json"));
    EXPECT_EQ(f->document.proceduralDefinitions.size(), 1u);
}

// A document the program would refuse to open once written (a scene duration that is not a number is
// written as 0) is not saved: the old file stays whole and the project unsaved.
TEST(RuntimeSave, ADocumentThatWouldNotOpenIsRefusedAndStaysUnsaved)
{
    Project project = createProject("Refused");
    project.scenes = {test::makeScene("scene-drawing", 3.0f)};
    project.sequence = {test::makeEntry("scene-drawing", 0)};
    normalizeProject(project);
    RuntimeFixture f(project);
    f->document.hasUnsavedChanges = true;
    ASSERT_TRUE(f->saveProject());
    const std::string before = test::readFileText(f->document.projectPath);

    f.project().scenes[0].duration = std::numeric_limits<float>::quiet_NaN();
    f->document.hasUnsavedChanges = true;
    EXPECT_FALSE(f->saveProject());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    const std::vector<std::string> lines = shownLines(f->document.logLines);
    EXPECT_EQ(countLinesStartingWith(lines, "[error] Save failed: Project validation failed: "), 1u);
    EXPECT_EQ(countLinesStartingWith(lines, "[info] Project saved with backup"), 1u); // the first save only
    EXPECT_EQ(test::readFileText(f->document.projectPath), before);
    EXPECT_NO_THROW((void)loadProject(f->document.projectPath));
}

TEST(RuntimeSave, RefusedDefinitionKeepsTheProjectUnsaved)
{
    Project project = proceduralProject();
    project.assets[0].source = "../outside/victim.kavro-proc.json";
    RuntimeFixture f(std::move(project));
    cacheDefinitionEdit(f);

    EXPECT_FALSE(f->saveProject());
    // The project file itself was written, but the edit exists in memory only: closing must still ask.
    EXPECT_TRUE(std::filesystem::exists(f.folder / "project.kavro.json"));
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(f->document.proceduralDefinitions.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(f.folder.path().parent_path() / "outside/victim.kavro-proc.json"));
    const std::vector<std::string> lines = shownLines(f->document.logLines);
    EXPECT_EQ(lines.back(),
              "[error] Procedural definitions outside the project folder not saved: ../outside/victim.kavro-proc.json");
    EXPECT_EQ(countLinesStartingWith(lines, "[info] Project saved with backup"), 0u);
}

ProceduralGenerationResult twoPointMesh()
{
    ProceduralGenerationResult result;
    result.mesh.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    result.mesh.edges = {{0u, 1u}};
    return result;
}

TEST(RuntimeSave, AGeneratedMeshReplacesOnlyAMeshCache)
{
    struct Case {
        const char* meshPath;
        bool written;
    };
    const Case cases[] = {
        {"project.kavro.json", false}, {"assets/sun.png", false},        {"assets/other.kavro-proc.json", false},
        {"notes.txt", false},          {"assets/tree.kavro-mesh", true},
    };
    for (const Case& c : cases) {
        Project project = proceduralProject();
        AssetRecord sun;
        sun.id = "asset-sun";
        sun.name = "Sun";
        sun.type = AssetKind::Raster;
        sun.source = "assets/sun.png";
        project.assets.push_back(sun);
        RuntimeFixture f(std::move(project));
        test::writeFileText(f.folder / "project.kavro.json", "{}");
        test::writeFileText(f.folder / "assets/sun.png", "\x89PNG picture");
        test::writeFileText(f.folder / "notes.txt", "notes");
        ProceduralAssetDefinition other;
        other.generatorId = "tree";
        ProceduralAssetSerializer::save(other, f.folder / "assets/other.kavro-proc.json");
        const std::filesystem::path kept[] = {f.folder / "assets/sun.png", f.folder / "assets/other.kavro-proc.json",
                                              f.folder / "notes.txt"};
        std::vector<std::string> before;
        for (const std::filesystem::path& file : kept)
            before.push_back(test::readFileText(file));

        ProceduralAssetDefinition definition;
        definition.generatorId = "tree";
        definition.cache.meshPath = c.meshPath;
        f->setProceduralDefinition("asset-tree", definition);
        f->pendingMeshCaches["asset-tree"] = twoPointMesh();
        f->document.hasUnsavedChanges = true;
        f->saveProject();

        // In the system's own separators, as the message names it.
        const std::filesystem::path target = (f.folder / c.meshPath).make_preferred();
        const std::vector<std::string> lines = shownLines(f->document.logLines);
        EXPECT_EQ(countLinesStartingWith(lines, "[error] Procedural mesh cache not written: mesh cache path names a "
                                                "file that is not a mesh cache: " +
                                                    target.string()),
                  c.written ? 0u : 1u)
            << c.meshPath;
        EXPECT_EQ(ProceduralAssetSerializer::loadMeshCache(target, ProjectFolder((target).parent_path())).succeeded(),
                  c.written)
            << c.meshPath;
        for (std::size_t i = 0; i < std::size(kept); ++i)
            EXPECT_EQ(test::readFileText(kept[i]), before[i]) << c.meshPath << " over " << kept[i];
        // The project file holds the project, not a mesh.
        EXPECT_EQ(loadProject(f.folder / "project.kavro.json").assets.size(), 2u) << c.meshPath;
    }
}

TEST(RuntimeSave, LinksPlantedInTheProjectFolderLeadNoWriteOutside)
{
    test::TempDir outside;
    RuntimeFixture f(createProject("Planted"));
    const std::filesystem::path projectFile = f.folder / "project.kavro.json";
    test::writeFileText(projectFile, "on disk");
    test::writeFileText(outside / "config.json", "outside config");
    test::writeFileText(outside / "recovery.json", "outside recovery");
    std::filesystem::create_symlink(outside / "config.json", f.folder / "editor.config.json.tmp");
    std::filesystem::create_symlink(outside / "config.json", f.folder / "editor.config.json");

    // The configuration replaces both links with files of its own.
    f->saveEditorConfig();
    EXPECT_EQ(test::readFileText(outside / "config.json"), "outside config");
    EXPECT_FALSE(std::filesystem::is_symlink(f.folder / "editor.config.json"));
    EXPECT_FALSE(std::filesystem::exists(f.folder / "editor.config.json.tmp"));
    EXPECT_NE(test::readFileText(f.folder / "editor.config.json").find("windowWidth"), std::string::npos);

    // A "backups" folder that links out of the project: no copy goes there, and the save is refused.
    std::filesystem::create_directory_symlink(outside.path(), f.folder / "backups");
    f->document.hasUnsavedChanges = true;
    EXPECT_FALSE(f->saveProject());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(shownLines(f->document.logLines)
                  .back()
                  .rfind("[error] Save failed: Refused: the path leads outside its folder through a link or \"..\": " +
                             (f.folder / "backups").string(),
                         0),
              0u)
        << shownLines(f->document.logLines).back();
    EXPECT_TRUE(f->writeRecoveryFile().empty());
    EXPECT_EQ(test::readFileText(projectFile), "on disk");
    std::size_t outsideEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(outside.path()))
        ++outsideEntries;
    EXPECT_EQ(outsideEntries, 2u);
    EXPECT_EQ(test::readFileText(outside / "recovery.json"), "outside recovery");

    // With the link gone the save writes the project file and its backup inside the project.
    std::filesystem::remove(f.folder / "backups");
    EXPECT_TRUE(f->saveProject());
    EXPECT_EQ(loadProject(projectFile).name, "Planted");
    EXPECT_FALSE(std::filesystem::is_empty(f.folder / "backups"));
}

TEST(RuntimeSave, AProjectOfManyKeyframesSavedByTheEditorStaysWithinTheLoadersBound)
{
    Project project = createProject("Long");
    Scene scene = test::makeScene("a", 10.0f);
    scene.objects.push_back(test::makeObject("pot", "Pot"));
    TimelineTrack track;
    track.id = "pot-position";
    track.objectId = "pot";
    track.keyframes.resize(150000);
    for (std::size_t i = 0; i < track.keyframes.size(); ++i) {
        Keyframe& key = track.keyframes[i];
        key.timeTick = static_cast<int64_t>(i);
        // Values whose shortest text is long, as a hand-made curve gives them.
        const float value = 0.1f + static_cast<float>(i) * 1.0e-7f;
        key.value = {value, -value, value / 3.0f, 0.0f};
        key.tangentMode = TangentMode::Broken;
        key.inTangent = {value / 7.0f, value / 11.0f, value / 13.0f, 0.0f};
        key.outTangent = key.inTangent;
    }
    scene.tracks.push_back(std::move(track));
    project.scenes.push_back(std::move(scene));
    RuntimeFixture f(std::move(project));
    f->document.hasUnsavedChanges = true;

    ASSERT_TRUE(f->saveProject()) << shownLines(f->document.logLines).back();
    // Each key carries its tangents and long float texts: the file is far above the 64 MiB the loader
    // once allowed. The loader's bounded read is the step that refused it; parsing the whole file
    // again takes half a minute under the sanitizers, so the round trip of keys is left to the small
    // projects of the project file's tests.
    const std::filesystem::path projectFile = f.folder / "project.kavro.json";
    EXPECT_GT(std::filesystem::file_size(projectFile), 64u * 1024u * 1024u);
    const BoundedFileRead read = readBoundedFile(projectFile, kProjectFileMaxBytes);
    EXPECT_EQ(read.status, FileReadStatus::Ok) << read.error;
    EXPECT_TRUE(read.bytes.ends_with("}\n"));
}

TEST(RuntimeRecovery, UnsavedEditsGoToABackupAndTheNextOpenNamesIt)
{
    RuntimeFixture f(createProject("Kept"));
    const std::filesystem::path projectFile = f.folder / "project.kavro.json";
    test::writeFileText(projectFile, "on disk");
    EXPECT_TRUE(f->writeRecoveryFile().empty()); // nothing unsaved, nothing written

    f.project().name = "Edited";
    f->document.hasUnsavedChanges = true;
    const std::filesystem::path recovery = f->writeRecoveryFile();
    ASSERT_FALSE(recovery.empty());
    EXPECT_EQ(recovery.parent_path(), f.folder / "backups");
    const std::string name = recovery.filename().string();
    EXPECT_TRUE(name.starts_with("project.kavro.") && name.ends_with(".recovery.json")) << name;
    EXPECT_EQ(loadProject(recovery).name, "Edited");
    EXPECT_EQ(test::readFileText(projectFile), "on disk");
    // An ordinary backup beside it is not taken for a recovery file.
    test::writeFileText(f.folder / "backups" / "project.kavro.20261212_191500_042.json", "{}");

    RuntimeServices services;
    services.audioBackend = AudioBackend::Null;
    EditorApp::Runtime reopened(createProject("Kept"), projectFile, ApplicationMode::Editor, f.folder.path(), {},
                                std::move(services));
    EXPECT_EQ(logLineText(reopened.document.logLines.back()),
              "[warning] Unsaved edits of a session that ended on an error were kept in " + pathToUtf8(recovery));
}

TEST(RuntimeRescan, TracesPresentRastersAndReportsCacheHits)
{
    Project project;
    for (const char* id : {"present", "missing"}) {
        AssetRecord asset;
        asset.id = std::string("asset-") + id;
        asset.name = id;
        asset.type = AssetKind::Raster;
        asset.source = std::string("assets/") + id + ".png";
        project.assets.push_back(asset);
    }
    RuntimeFixture f(std::move(project));
    test::RgbaPicture picture(8, 8, test::kWhite);
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x)
            picture.set(x, y, test::kBlack);
    }
    test::writePngFixture(f.folder / "assets/present.png", picture);

    f->rescanAssets();
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Raster path cache rebuilt: present");
    EXPECT_TRUE(f->document.missingAssetIds.contains("asset-missing"));
    f->rescanAssets();
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Raster path cache hit: present");

    picture.set(0, 0, test::kBlack);
    test::writePngFixture(f.folder / "assets/present.png", picture);
    f->rescanAssets();
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Raster path cache rebuilt: present");
    EXPECT_EQ(countLinesStartingWith(shownLines(f->document.logLines), "[info] Raster path cache rebuilt: missing"),
              0u);
    EXPECT_EQ(countLinesStartingWith(shownLines(f->document.logLines), "[error] Raster cache unavailable: missing"),
              0u);
}

#ifndef _WIN32
// The project file replaced by a named pipe while the editor runs: reading it for the backup must not
// wait for a writer that never comes. The save fails at once, the editor goes on, and saves again once
// the pipe is gone.
TEST(RuntimeSave, ProjectFileReplacedByAFifoFailsAtOnceAndTheEditorGoesOn)
{
    RuntimeFixture f(createProject("Piped"));
    const std::filesystem::path projectFile = f.folder / "project.kavro.json";
    ASSERT_TRUE(test::makeFifo(projectFile));
    f->document.hasUnsavedChanges = true;

    auto save = std::async(std::launch::async, [&f] { return f->saveProject(); });
    if (save.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer lets a reader stuck in opening the pipe go on, so the test ends as a failure.
        std::ofstream{projectFile};
        ADD_FAILURE() << "the save blocked";
    }
    EXPECT_FALSE(save.get());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(shownLines(f->document.logLines).back(),
              "[error] Save failed: Not a regular file (a folder, FIFO or device?): " + projectFile.string());

    std::filesystem::remove(projectFile);
    EXPECT_TRUE(f->saveProject());
    EXPECT_FALSE(f->document.hasUnsavedChanges);
    EXPECT_EQ(loadProject(projectFile).name, "Piped");
}
#endif

} // namespace
} // namespace kavro_engine
