// Saving the project with its cached definitions, and rescanning assets with raster traces.

#include "editor/core/runtime.hpp"

#include "document/project_normalization.hpp"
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
