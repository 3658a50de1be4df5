#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/project_bake.hpp"

#include "support/hostile_paths.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>
#include <string>

namespace kavro_engine {
namespace {

AssetRecord asset(const std::string& id, const std::string& name, AssetKind kind, const std::string& source)
{
    AssetRecord record;
    record.id = id;
    record.name = name;
    record.type = kind;
    record.source = source;
    return record;
}

void writeDefinition(const std::filesystem::path& file, const std::string& generatorId, uint32_t version,
                     nlohmann::json parameters, const std::string& meshPath = "")
{
    ProceduralAssetDefinition definition;
    definition.generatorId = generatorId;
    definition.generatorVersion = version;
    definition.seed = 1;
    definition.parameters = std::move(parameters);
    definition.cache.meshPath = meshPath;
    definition.cache.generationKey = "old-key";
    ProceduralAssetSerializer::save(definition, file);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct BakeFixture {
    test::TempDir dir;
    Project project;
    std::filesystem::path projectFile = dir / "project.kavro.json";

    BakeFixture()
    {
        writeDefinition(dir / "assets/tree.kavro-proc.json", "tree", 1, nlohmann::json::object());
        writeDefinition(dir / "assets/title.kavro-proc.json", "text", 3, {{"text", "Hi"}});
        project.assets = {asset("asset-tree", "Tree", AssetKind::Procedural, "assets/tree.kavro-proc.json"),
                          asset("asset-text", "Title", AssetKind::Procedural, "assets/title.kavro-proc.json"),
                          asset("asset-picture", "Picture", AssetKind::Raster, "assets/missing.png")};
    }

    std::pair<ProceduralBakeReport, std::string> bake() const
    {
        std::ostringstream log;
        const ProceduralBakeReport report = bakeProceduralProject(project, projectFile, log);
        return {report, log.str()};
    }
};

TEST(ProjectBake, GeneratesValidatesAndSummarises)
{
    BakeFixture fixture;
    const auto [report, log] = fixture.bake();
    EXPECT_EQ(report.generated, 2);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.missing, 1);
    EXPECT_TRUE(contains(log, "Bake Tree ...\n")) << log;
    EXPECT_TRUE(contains(log, "Bake Title ...\n  0% Preparing text layout\n  0% Building text glyphs: H\n  50% "
                              "Building text glyphs: i\n  100% Text generation complete\n  READY: "))
        << log;
    EXPECT_TRUE(contains(log, "Validate package ...\n  ERROR: missing asset source for Picture: " +
                                  (fixture.dir.path() / "assets" / "missing.png").string() + "\n"))
        << log;
    EXPECT_TRUE(contains(log, "Bake summary: generated=2, skipped=1, failed=0, missing=1\n")) << log;
    EXPECT_TRUE(std::filesystem::exists(fixture.dir / "cache/procedural/asset-tree/latest.kavro-mesh"));
    EXPECT_TRUE(std::filesystem::exists(fixture.dir / "cache/procedural/asset-text/latest.kavro-mesh"));

    // The tree definition was written by an older version: saved back once, then left alone.
    const ProceduralAssetDefinition tree = ProceduralAssetSerializer::load(fixture.dir / "assets/tree.kavro-proc.json");
    EXPECT_NE(tree.generatorVersion, 1u);
    EXPECT_EQ(tree.cache.generationKey, "");
    const ProceduralAssetDefinition text =
        ProceduralAssetSerializer::load(fixture.dir / "assets/title.kavro-proc.json");
    EXPECT_EQ(text.cache.generationKey, "old-key");
    const std::string treeBytes = test::readFileText(fixture.dir / "assets/tree.kavro-proc.json");
    const std::string textBytes = test::readFileText(fixture.dir / "assets/title.kavro-proc.json");
    (void)fixture.bake();
    EXPECT_EQ(test::readFileText(fixture.dir / "assets/tree.kavro-proc.json"), treeBytes);
    EXPECT_EQ(test::readFileText(fixture.dir / "assets/title.kavro-proc.json"), textBytes);
}

TEST(ProjectBake, FailuresAreCountedPerAsset)
{
    BakeFixture fixture;
    test::writeFileText(fixture.dir / "assets/broken.kavro-proc.json", "{ not json");
    writeDefinition(fixture.dir / "assets/odd.kavro-proc.json", "sculpture", 1, nlohmann::json::object());
    writeDefinition(fixture.dir / "assets/outside.kavro-proc.json", "text", 3, {{"text", "x"}},
                    "../escaped.kavro-mesh");
    AssetRecord disabledMissing = asset("asset-gone", "Gone", AssetKind::Procedural, "assets/gone.kavro-proc.json");
    disabledMissing.enabled = false;
    fixture.project.assets = {
        asset("asset-broken", "Broken", AssetKind::Procedural, "assets/broken.kavro-proc.json"),
        asset("asset-odd", "Odd", AssetKind::Procedural, "assets/odd.kavro-proc.json"),
        asset("asset-outside", "Outside", AssetKind::Procedural, "assets/outside.kavro-proc.json"), disabledMissing,
        asset("asset-text", "Title", AssetKind::Procedural, "assets/title.kavro-proc.json")};
    const auto [report, log] = fixture.bake();
    EXPECT_TRUE(contains(log, "Bake Odd ...\n  ERROR: no generator registered for sculpture\n")) << log;
    EXPECT_TRUE(contains(log, "  ERROR: cannot validate Broken: ")) << log;
    EXPECT_TRUE(contains(log, "  ERROR: mesh cache path lies outside the project folder: ")) << log;
    EXPECT_FALSE(std::filesystem::exists(fixture.dir.path().parent_path() / "escaped.kavro-mesh"));
    // Broken twice (bake and validation), Odd once (its cache is then missing), Outside twice, Gone once.
    EXPECT_EQ(report.generated, 1);
    EXPECT_EQ(report.failed, 6);
    EXPECT_EQ(report.missing, 1);
}

// A source the file system refuses to look at fails the bake with the path and the reason, not as a
// path leaving the project.
TEST(ProjectBake, HostileSourcesFailWithTheirReason)
{
    BakeFixture fixture;
    const test::HostilePaths hostile(fixture.dir.path());
    fixture.project.assets.clear();
    for (const test::HostilePath& path : hostile.cases())
        fixture.project.assets.push_back(asset(path.label, path.label, AssetKind::Raster,
                                               path.path.lexically_relative(fixture.dir.path()).generic_string()));
    const auto [report, log] = fixture.bake();
    for (const test::HostilePath& path : hostile.cases()) {
        const std::string line =
            "  ERROR: Cannot read asset source for " + path.label + ": " + path.path.string() + ": ";
        EXPECT_TRUE(contains(log, line)) << log;
    }
    EXPECT_EQ(report.failed, static_cast<int>(hostile.cases().size()));
    EXPECT_EQ(report.missing, 0);
}

TEST(ProjectBake, NeverWritesOutsideTheProjectEvenThroughLinks)
{
    test::TempDir sandbox;
    const std::filesystem::path project = sandbox / "project";
    const std::filesystem::path outside = sandbox / "outside";
    std::filesystem::create_directories(project / "assets");
    std::filesystem::create_directories(outside / "cache");
    // Old generator versions: a bake inside the project would write these definitions back.
    writeDefinition(outside / "tree.kavro-proc.json", "tree", 1, nlohmann::json::object());
    writeDefinition(outside / "linked-tree.kavro-proc.json", "tree", 1, nlohmann::json::object());
    std::filesystem::create_directory_symlink(outside, project / "linked");
    writeDefinition(project / "assets/title.kavro-proc.json", "text", 3, {{"text", "Hi"}});
    test::writeFileText(outside / "cache/keep.txt", "mine");

    struct Case {
        const char* name;
        std::string source;
        std::filesystem::path outsideFile;
    };
    const Case cases[] = {
        {"source above the project", "../outside/tree.kavro-proc.json", outside / "tree.kavro-proc.json"},
        {"source through a link", "linked/linked-tree.kavro-proc.json", outside / "linked-tree.kavro-proc.json"},
    };
    for (const Case& c : cases) {
        const std::string before = test::readFileText(c.outsideFile);
        Project bakeProject;
        bakeProject.assets = {asset("asset-tree", "Tree", AssetKind::Procedural, c.source)};
        std::ostringstream log;
        const ProceduralBakeReport report = bakeProceduralProject(bakeProject, project / "p.kavro.json", log);
        // Refused twice: the bake does not read it, and the package check does not count it as present.
        EXPECT_EQ(report.failed, 2) << c.name;
        EXPECT_TRUE(contains(log.str(), "ERROR: Refused: the path leads outside its folder")) << log.str();
        EXPECT_EQ(test::readFileText(c.outsideFile), before) << c.name;
    }

    // A "cache" folder that links out of the project gets no mesh.
    std::filesystem::create_directory_symlink(outside / "cache", project / "cache");
    Project bakeProject;
    bakeProject.assets = {asset("asset-text", "Title", AssetKind::Procedural, "assets/title.kavro-proc.json")};
    std::ostringstream log;
    const ProceduralBakeReport report = bakeProceduralProject(bakeProject, project / "p.kavro.json", log);
    EXPECT_EQ(report.generated, 0);
    EXPECT_TRUE(contains(log.str(), "ERROR: Refused: the path leads outside its folder")) << log.str();
    EXPECT_FALSE(std::filesystem::exists(outside / "cache/procedural"));
    EXPECT_EQ(test::readFileText(outside / "cache/keep.txt"), "mine");
}

// Remembers how much text had been written at each flush.
class FlushRecorder : public std::stringbuf {
public:
    std::vector<std::size_t> flushedAt;

protected:
    int sync() override
    {
        flushedAt.push_back(str().size());
        return 0;
    }
};

TEST(ProjectBake, EveryLineReachesTheStreamAsItIsWritten)
{
    BakeFixture fixture;
    FlushRecorder recorder;
    std::ostream log(&recorder);
    (void)bakeProceduralProject(fixture.project, fixture.projectFile, log);
    const std::string text = recorder.str();
    std::vector<std::size_t> lineEnds;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        lineEnds.push_back(at + 1);
    ASSERT_GT(lineEnds.size(), 8u) << text;
    EXPECT_EQ(recorder.flushedAt, lineEnds) << text;
}

TEST(ProjectBake, RelativePaths)
{
    EXPECT_EQ(resolveProjectRelativePath("/p", "a/./b/../c.txt"), std::filesystem::path("/p/a/c.txt"));
    EXPECT_EQ(resolveProjectRelativePath("/p", "/abs/file"), std::filesystem::path("/abs/file"));
}

} // namespace
} // namespace kavro_engine
