// Saving the project with its cached definitions, and rescanning assets with raster traces.

#include "editor/core/runtime.hpp"

#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/png_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
    EXPECT_EQ(ProceduralAssetSerializer::load(f.folder / "assets/procedural/tree.kavro-proc.json").displayName,
              "Edited tree");
    EXPECT_NE(test::readFileText(projectFile), "{}");
    EXPECT_FALSE(std::filesystem::is_empty(f.folder / "backups"));
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Project saved with backup");
}

TEST(RuntimeSave, FailingProjectWriteKeepsTheFlagAndLogsOneError)
{
    RuntimeFixture f(proceduralProject());
    cacheDefinitionEdit(f);
    // The temporary project file cannot be opened: a folder stands in its place.
    std::filesystem::create_directories(f.folder / "project.kavro.json.tmp");

    EXPECT_FALSE(f->saveProject());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(countLinesStartingWith(shownLines(f->document.logLines), "[error] Save failed: "), 1u);
    // The definition went first and stays written; the cache keeps the edit for the next attempt.
    EXPECT_TRUE(std::filesystem::exists(f.folder / "assets/procedural/tree.kavro-proc.json"));
    EXPECT_EQ(f->document.proceduralDefinitions.size(), 1u);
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

} // namespace
} // namespace kavro_engine
