// What a bake writes, playback reads: a text or tree whose mesh stays within the vertex budget bakes a
// cache that loads back; one past the budget is refused by name before it is built, and nothing is
// written for it. (The largest caches, past a gigabyte, take minutes under the sanitizers: the mesh
// cache benchmark writes and reads them back.)

#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "procedural/project_bake.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>

namespace kavro_engine {
namespace {

using nlohmann::json;

std::string repeatedTo(const std::string& unit, std::size_t length)
{
    std::string text;
    while (text.size() < length)
        text += unit;
    text.resize(length);
    return text;
}

TEST(MeshCacheBudget, EveryBakedCacheLoadsBackOrTheAssetIsRefusedByName)
{
    struct Case {
        const char* name;
        const char* generatorId;
        json parameters;
        const char* refusal;       // the start of the bake's error line; empty: bakes and loads back
        bool pastOldLimit = false; // the cache is larger than readers used to take
    };
    const Case cases[] = {
        {"Short title", "text", {{"text", "Sheet tour"}}, ""},
        {"Long title", "text", {{"text", repeatedTo("Sheet tour\n", 1300)}}, ""},
        {"Leafy tree",
         "tree",
         {{"arbaro", {{"Levels", 2}, {"1Branches", 48}, {"Leaves", 500}, {"LeafDistrib", 3}}}},
         ""},
        {"Huge text", "text", {{"text", repeatedTo("Sheet tour ", 100000)}}, "Text is too large: an estimated "},
        {"Huge tree",
         "tree",
         {{"levels", 4}, {"branchesPerLevel", 16}, {"segmentsPerBranch", 32}, {"leafCount", 400}},
         "Tree is too large: an estimated "},
    };

    test::TempDir dir;
    Project project;
    for (const Case& c : cases) {
        const std::string id = "asset-" + std::to_string(project.assets.size());
        ProceduralAssetDefinition definition;
        definition.generatorId = c.generatorId;
        definition.generatorVersion = c.generatorId == std::string("text") ? 3 : 1;
        definition.seed = 1;
        definition.parameters = c.parameters;
        ProceduralAssetSerializer::save(definition, dir / "assets" / (id + ".kavro-proc.json"));
        AssetRecord asset;
        asset.id = id;
        asset.name = c.name;
        asset.type = AssetKind::Procedural;
        asset.source = "assets/" + id + ".kavro-proc.json";
        project.assets.push_back(asset);
    }
    std::ostringstream log;
    const ProceduralBakeReport report = bakeProceduralProject(project, dir / "project.kavro.json", log);
    EXPECT_EQ(report.generated, 3);
    EXPECT_EQ(report.failed, 2);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::filesystem::path cache = defaultProceduralMeshCachePath(dir.path(), project.assets[i].id);
        const std::string bakeLine = std::string("Bake ") + c.name + " ...\n";
        const std::size_t at = log.str().find(bakeLine);
        ASSERT_NE(at, std::string::npos) << log.str();
        std::string outcome = log.str().substr(at + bakeLine.size());
        outcome.resize(std::min(outcome.find("Bake "), outcome.find("Validate package")));
        if (std::string(c.refusal).empty()) {
            EXPECT_NE(outcome.find("  READY: " + cache.string()), std::string::npos);
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(cache, error);
            EXPECT_LE(size, kProceduralMeshCacheMaxBytes);
            const ProceduralGenerationResult loaded =
                ProceduralAssetSerializer::loadMeshCache(cache, ProjectFolder((cache).parent_path()));
            EXPECT_EQ(loaded.error, "");
            EXPECT_TRUE(loaded.succeeded());
            continue;
        }
        // The refusal comes before any progress past the first report.
        EXPECT_NE(outcome.find(std::string("  ERROR: ") + c.refusal), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find("Building"), std::string::npos) << outcome;
        EXPECT_FALSE(std::filesystem::exists(cache));
    }
}

// A text of one glyph and a million empty lines stays far inside the vertex budget, but makes a group
// for every line: more than the reader takes. The bake says so and writes nothing, not READY.
TEST(MeshCacheBudget, ABakeOfMoreGroupsThanTheReaderTakesIsAnError)
{
    test::TempDir dir;
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    definition.generatorVersion = 3;
    definition.seed = 1;
    definition.parameters = {{"text", "b" + std::string(kProceduralMeshCacheMostRecords, '\n')}};
    ProceduralAssetSerializer::save(definition, dir / "assets" / "lines.kavro-proc.json");
    Project project;
    AssetRecord asset;
    asset.id = "asset-lines";
    asset.name = "Lines";
    asset.type = AssetKind::Procedural;
    asset.source = "assets/lines.kavro-proc.json";
    project.assets.push_back(asset);

    std::ostringstream log;
    const ProceduralBakeReport report = bakeProceduralProject(project, dir / "project.kavro.json", log);
    EXPECT_EQ(report.generated, 0);
    EXPECT_EQ(report.failed, 1);
    EXPECT_NE(log.str().find("  ERROR: Procedural mesh cache would not load: semantic groups, materials and warnings "
                             "exceed the budget of 1000000\n"),
              std::string::npos)
        << log.str();
    EXPECT_EQ(log.str().find("READY"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(defaultProceduralMeshCachePath(dir.path(), asset.id)));
}

} // namespace
} // namespace kavro_engine
