/*
 * Runs the procedural bake over small projects built in temporary folders and judges it by three
 * things: the counters in the report, the text of the log and the files left on disk. A test
 * writes definition files, lists them as asset records, calls the bake with a string stream as its
 * log, and then reads the results back. The bake first generates meshes and then validates the
 * package, so one bad asset can be counted in both steps. Much of the checking concerns files that
 * must stay untouched, which is why bytes are often read before a bake and compared after it.
 */
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "procedural/project_bake.hpp"

#include "support/special_files.hpp"
#include "support/hostile_paths.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>
#include <string>

namespace kavro_engine {
namespace {

// Sets just these four fields and leaves the rest of the record at its defaults; a test that needs
// another value, such as a disabled asset, changes the returned record.
AssetRecord asset(const std::string& id, const std::string& name, AssetKind kind, const std::string& source)
{
    AssetRecord record;
    record.id = id;
    record.name = name;
    record.type = kind;
    record.source = source;
    return record;
}

// Saves a definition with fixed seed and key, so that files differ in their generator, version,
// parameters and mesh path alone. An empty meshPath leaves the place of the mesh to the bake,
// which then uses cache/procedural/<asset id>/latest.kavro-mesh. Tests call this for folders they
// have not created, so they rely on the save to make them.
void writeDefinition(const std::filesystem::path& file, const std::string& generatorId, uint32_t version,
                     nlohmann::json parameters, const std::string& meshPath = "")
{
    ProceduralAssetDefinition definition;
    definition.generatorId = generatorId;
    definition.generatorVersion = version;
    definition.seed = 1;
    definition.parameters = std::move(parameters);
    definition.cache.meshPath = meshPath;
    // A marker that shows later whether the bake rewrote the definition: a write back leaves the
    // key empty, while an untouched file still holds "old-key".
    definition.cache.generationKey = "old-key";
    ProceduralAssetSerializer::save(definition, file);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A project with one asset for each ordinary outcome. The member order matters: projectFile is
// initialised from dir, so dir has to be declared before it.
struct BakeFixture {
    test::TempDir dir;
    Project project;
    // Just a path at first. The bake takes the project from the Project object and uses this path
    // to find the project folder, so most tests never create the file.
    std::filesystem::path projectFile = dir / "project.kavro.json";

    BakeFixture()
    {
        // Version 1 is older than the tree generator, so the first bake has to write this
        // definition back. The text definition below is already at its generator's version 3 and
        // must stay as it is.
        writeDefinition(dir / "assets/tree.kavro-proc.json", "tree", 1, nlohmann::json::object());
        writeDefinition(dir / "assets/title.kavro-proc.json", "text", 3, {{"text", "Hi"}});
        // The picture's file is never created. Being no procedural asset it is skipped by the
        // generating step, and validation then reports its source as missing.
        project.assets = {asset("asset-tree", "Tree", AssetKind::Procedural, "assets/tree.kavro-proc.json"),
                          asset("asset-text", "Title", AssetKind::Procedural, "assets/title.kavro-proc.json"),
                          asset("asset-picture", "Picture", AssetKind::Raster, "assets/missing.png")};
    }

    // Each call starts with an empty log, but the files on disk carry over, so a second call shows
    // what a repeated bake does to the results of the first.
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
    // The two procedural assets are generated. The picture is counted twice, once as skipped and
    // once as missing, so the counters add up to more than the three assets.
    EXPECT_EQ(report.generated, 2);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.missing, 1);
    EXPECT_TRUE(contains(log, "Bake Tree ...\n")) << log;
    // "Hi" has two characters, so the glyph reports stand at 0/2 = 0% for H and 1/2 = 50% for i.
    // The text after READY is left out of the comparison.
    EXPECT_TRUE(contains(log, "Bake Title ...\n  0% Preparing text layout\n  0% Building text glyphs: H\n  50% "
                              "Building text glyphs: i\n  100% Text generation complete\n  READY: "))
        << log;
    // The expected path is joined from its parts, so it has the separators of the system the test
    // runs on, as the log does.
    EXPECT_TRUE(contains(log, "Validate package ...\n  ERROR: missing asset source for Picture: " +
                                  (fixture.dir.path() / "assets" / "missing.png").string() + "\n"))
        << log;
    EXPECT_TRUE(contains(log, "Bake summary: generated=2, skipped=1, failed=0, missing=1\n")) << log;
    EXPECT_TRUE(std::filesystem::exists(fixture.dir / "cache/procedural/asset-tree/latest.kavro-mesh"));
    EXPECT_TRUE(std::filesystem::exists(fixture.dir / "cache/procedural/asset-text/latest.kavro-mesh"));

    // The tree definition was written by an older version: saved back once, then left alone.
    const ProceduralAssetDefinition tree =
        ProceduralAssetSerializer::load(fixture.dir / "assets/tree.kavro-proc.json",
                                        ProjectFolder((fixture.dir / "assets/tree.kavro-proc.json").parent_path()));
    // The exact version is left open, so a newer tree generator does not break the test; what
    // counts is that the file no longer says 1.
    EXPECT_NE(tree.generatorVersion, 1u);
    EXPECT_EQ(tree.cache.generationKey, "");
    const ProceduralAssetDefinition text =
        ProceduralAssetSerializer::load(fixture.dir / "assets/title.kavro-proc.json",
                                        ProjectFolder((fixture.dir / "assets/title.kavro-proc.json").parent_path()));
    // The key is still the marker, so this definition was not saved again although its mesh was
    // generated.
    EXPECT_EQ(text.cache.generationKey, "old-key");
    // Read after the first bake, when the tree file already holds its new version. The second bake
    // then finds nothing to update, and both files must stay the same byte for byte.
    const std::string treeBytes = test::readFileText(fixture.dir / "assets/tree.kavro-proc.json");
    const std::string textBytes = test::readFileText(fixture.dir / "assets/title.kavro-proc.json");
    (void)fixture.bake();
    EXPECT_EQ(test::readFileText(fixture.dir / "assets/tree.kavro-proc.json"), treeBytes);
    EXPECT_EQ(test::readFileText(fixture.dir / "assets/title.kavro-proc.json"), textBytes);
}

// The bake writes a definition back (an older version) and a mesh cache; neither write's tidy removes
// a file named like its leftover that the project lists (a drawing) or a definition names (another
// asset's mesh cache), while a real leftover goes.
TEST(ProjectBake, TheTidyAfterEachWriteKeepsWhatTheProjectAndItsDefinitionsList)
{
    // The generating step writes two files for asset-text, its definition and its mesh cache.
    // Beside each of them lie two files with leftover-like names, one that is listed somewhere and
    // one that is not.
    test::TempDir dir;
    // The shared middle of the four temporary-looking names. They differ in the last number, 1 for
    // the listed files and 2 for the real leftovers, so the name alone cannot tell which may be
    // removed.
    const std::string ended = ".4000000001-";
    // Lies next to the mesh cache the bake writes and is listed by the project itself, as the
    // source of the SVG asset.
    const std::string drawing = "cache/procedural/asset-text/latest.kavro-mesh" + ended + "1.tmp";
    // Lies next to the definition the bake writes back. The project does not list it directly; it
    // is named by the mesh path inside the other asset's definition.
    const std::string otherMesh = "assets/title.kavro-proc.json" + ended + "1.tmp";
    // Version 1 is older than the text generator's 3, which forces the write back whose tidy is
    // under test.
    writeDefinition(dir / "assets/title.kavro-proc.json", "text", 1, {{"text", "Hi"}});
    // No generator has this id, so this asset yields no mesh and cannot replace otherMesh. Its
    // definition matters here because it names that file.
    writeDefinition(dir / "assets/other.kavro-proc.json", "no-such-generator", 1, nlohmann::json::object(), otherMesh);
    Project project;
    project.assets = {asset("asset-text", "Title", AssetKind::Procedural, "assets/title.kavro-proc.json"),
                      asset("asset-other", "Other", AssetKind::Procedural, "assets/other.kavro-proc.json"),
                      asset("asset-drawing", "Drawing", AssetKind::Svg, drawing)};
    const std::filesystem::path leftovers[] = {dir /
                                                   ("cache/procedural/asset-text/latest.kavro-mesh" + ended + "2.tmp"),
                                               dir / ("assets/title.kavro-proc.json" + ended + "2.tmp")};
    for (const std::string& listed : {drawing, otherMesh})
        test::writeFileText(dir / listed, "listed");
    for (const std::filesystem::path& leftover : leftovers)
        test::writeFileText(leftover, "torn");

    std::ostringstream log;
    // One mesh is expected, from the text asset. The asset with the unknown generator fails, which
    // this test accepts without checking.
    EXPECT_EQ(bakeProceduralProject(project, dir / "project.kavro.json", log).generated, 1) << log.str();
    // Proves that the definition really was written back. Without that write there would be no
    // tidy beside it, and the checks below would say little.
    EXPECT_EQ(ProceduralAssetSerializer::load(dir / "assets/title.kavro-proc.json",
                                              ProjectFolder((dir / "assets/title.kavro-proc.json").parent_path()))
                  .generatorVersion,
              3u);
    // The content is compared as well as the presence, so a listed file that was replaced would be
    // noticed too.
    for (const std::string& listed : {drawing, otherMesh})
        EXPECT_EQ(test::readFileText(dir / listed), "listed") << listed;
    for (const std::filesystem::path& leftover : leftovers)
        EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
}

TEST(ProjectBake, FailuresAreCountedPerAsset)
{
    BakeFixture fixture;
    // This text cannot be parsed, so the asset fails when it is baked and again when it is
    // validated.
    test::writeFileText(fixture.dir / "assets/broken.kavro-proc.json", "{ not json");
    writeDefinition(fixture.dir / "assets/odd.kavro-proc.json", "sculpture", 1, nlohmann::json::object());
    // The definition is valid and up to date; what fails is its mesh path, which climbs out of the
    // project folder.
    writeDefinition(fixture.dir / "assets/outside.kavro-proc.json", "text", 3, {{"text", "x"}},
                    "../escaped.kavro-mesh");
    // A disabled asset whose definition does not exist. Being disabled does not hide it, since it
    // adds one of the failures counted below.
    AssetRecord disabledMissing = asset("asset-gone", "Gone", AssetKind::Procedural, "assets/gone.kavro-proc.json");
    disabledMissing.enabled = false;
    // The sound asset comes last on purpose: it can be generated only if the four before it did
    // not stop the bake.
    fixture.project.assets = {
        asset("asset-broken", "Broken", AssetKind::Procedural, "assets/broken.kavro-proc.json"),
        asset("asset-odd", "Odd", AssetKind::Procedural, "assets/odd.kavro-proc.json"),
        asset("asset-outside", "Outside", AssetKind::Procedural, "assets/outside.kavro-proc.json"), disabledMissing,
        asset("asset-text", "Title", AssetKind::Procedural, "assets/title.kavro-proc.json")};
    const auto [report, log] = fixture.bake();
    EXPECT_TRUE(contains(log, "Bake Odd ...\n  ERROR: no generator registered for sculpture\n")) << log;
    EXPECT_TRUE(contains(log, "  ERROR: cannot validate Broken: ")) << log;
    EXPECT_TRUE(contains(log, "  ERROR: mesh cache path lies outside the project folder: ")) << log;
    // "../escaped.kavro-mesh" resolved from the project folder lands in the parent of the
    // temporary folder, so that is where a wrongly written mesh would appear.
    EXPECT_FALSE(std::filesystem::exists(fixture.dir.path().parent_path() / "escaped.kavro-mesh"));
    // Broken twice (bake and validation), Odd once (its cache is then missing), Outside twice, Gone once.
    EXPECT_EQ(report.generated, 1);
    // The sum is 2 + 1 + 2 + 1 = 6. Odd's absent cache goes to the missing counter instead, which
    // gives the 1 below.
    EXPECT_EQ(report.failed, 6);
    EXPECT_EQ(report.missing, 1);
}

TEST(ProjectBake, ASourceThatIsNoRegularFileIsMissing)
{
    BakeFixture fixture;
    // A folder with the name of a picture: the path exists, so a plain test for existence would
    // accept it.
    std::filesystem::create_directories(fixture.dir / "assets" / "folder.png");
    fixture.project.assets = {asset("asset-folder", "Folder", AssetKind::Raster, "assets/folder.png")};
    // Where no FIFO can be made the asset is left out, and the test goes on with the folder alone.
    if (test::makeFifo(fixture.dir / "assets" / "fifo.png"))
        fixture.project.assets.push_back(asset("asset-fifo", "Fifo", AssetKind::Raster, "assets/fifo.png"));
    const auto [report, log] = fixture.bake();
    // Taken from the list because its length is 1 or 2, depending on whether the FIFO could be
    // created.
    EXPECT_EQ(report.missing, static_cast<int>(fixture.project.assets.size()));
    EXPECT_TRUE(contains(log, "  ERROR: missing asset source for Folder: " +
                                  (fixture.dir.path() / "assets" / "folder.png").string() + "\n"))
        << log;
}

// A source the file system refuses to look at fails the bake with the path and the reason, not as a
// path leaving the project.
TEST(ProjectBake, HostileSourcesFailWithTheirReason)
{
    BakeFixture fixture;
    // The paths are made below the project folder, so that each can be written as a relative
    // source and none is refused for leaving the project.
    const test::HostilePaths hostile(fixture.dir.path());
    fixture.project.assets.clear();
    // The label serves as both id and name, which lets the loop below find the log line of each
    // case.
    for (const test::HostilePath& path : hostile.cases())
        fixture.project.assets.push_back(asset(path.label, path.label, AssetKind::Raster,
                                               path.path.lexically_relative(fixture.dir.path()).generic_string()));
    const auto [report, log] = fixture.bake();
    for (const test::HostilePath& path : hostile.cases()) {
        // Ends at the colon before the reason. The wording of the reason is not compared, but the
        // path and this form of message are required.
        const std::string line =
            "  ERROR: Cannot read asset source for " + path.label + ": " + path.path.string() + ": ";
        EXPECT_TRUE(contains(log, line)) << log;
    }
    // These sources count as failed and not as missing: a file that could not be looked at is not
    // known to be absent.
    EXPECT_EQ(report.failed, static_cast<int>(hostile.cases().size()));
    EXPECT_EQ(report.missing, 0);
}

TEST(ProjectBake, NeverWritesOutsideTheProjectEvenThroughLinks)
{
    // The project is a subfolder of the sandbox, so that "outside" can be its sibling and still be
    // removed with the temporary folder.
    test::TempDir sandbox;
    const std::filesystem::path project = sandbox / "project";
    const std::filesystem::path outside = sandbox / "outside";
    std::filesystem::create_directories(project / "assets");
    std::filesystem::create_directories(outside / "cache");
    // Old generator versions: a bake inside the project would write these definitions back.
    writeDefinition(outside / "tree.kavro-proc.json", "tree", 1, nlohmann::json::object());
    writeDefinition(outside / "linked-tree.kavro-proc.json", "tree", 1, nlohmann::json::object());
    // A source below "linked" has no ".." in it and looks like a path inside the project; it
    // leaves the project when the link is followed.
    std::filesystem::create_directory_symlink(outside, project / "linked");
    // Already at version 3, so it needs no write back. When this asset is baked at the end, the
    // mesh is the write that gets refused.
    writeDefinition(project / "assets/title.kavro-proc.json", "text", 3, {{"text", "Hi"}});
    // Stands in the folder that "cache" will link to later, and shows whether the bake disturbed
    // what was already there.
    test::writeFileText(outside / "cache/keep.txt", "mine");

    struct Case {
        const char* name;
        std::string source;
        std::filesystem::path outsideFile;
    };
    // Two ways out of the project: one visible in the text of the path, the other hidden behind a
    // folder link.
    const Case cases[] = {
        {"source above the project", "../outside/tree.kavro-proc.json", outside / "tree.kavro-proc.json"},
        {"source through a link", "linked/linked-tree.kavro-proc.json", outside / "linked-tree.kavro-proc.json"},
    };
    for (const Case& c : cases) {
        // Taken before the bake; an equal text afterwards shows that the definition was neither
        // upgraded nor replaced.
        const std::string before = test::readFileText(c.outsideFile);
        Project bakeProject;
        bakeProject.assets = {asset("asset-tree", "Tree", AssetKind::Procedural, c.source)};
        std::ostringstream log;
        // The file p.kavro.json is never created. Its folder is what matters, since sources and
        // caches are resolved from there.
        const ProceduralBakeReport report = bakeProceduralProject(bakeProject, project / "p.kavro.json", log);
        // Read, but its newer version is not written back: it fails, and so it has no mesh either.
        EXPECT_EQ(report.failed, 1) << c.name;
        EXPECT_EQ(report.missing, 1) << c.name;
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
    // Following the link, the mesh would land in outside/cache/procedural/asset-text. The test
    // looks for the upper folder, so even an empty folder left there would fail it.
    EXPECT_FALSE(std::filesystem::exists(outside / "cache/procedural"));
    EXPECT_EQ(test::readFileText(outside / "cache/keep.txt"), "mine");
}

// Sources are read where they name files, absolute or above the project: definitions there are
// generated into the project's cache, and every such source counts as present.
TEST(ProjectBake, BakesAndValidatesSourcesOutsideTheProject)
{
    // The counterpart of the refusals above: reading from outside is allowed, and a bake that
    // needs no write there succeeds.
    test::TempDir sandbox;
    const std::filesystem::path project = sandbox / "project";
    const std::filesystem::path outside = sandbox / "outside";
    std::filesystem::create_directories(project);
    // Both definitions are at the current version 3. With an older one the bake would have to
    // write outside the project, and the asset would fail.
    writeDefinition(outside / "title.kavro-proc.json", "text", 3, {{"text", "Hi"}});
    writeDefinition(outside / "caption.kavro-proc.json", "text", 3, {{"text", "Yo"}});
    // The bytes are not a picture, yet the source counts as present, so validation does not depend
    // on decoding it.
    test::writeFileText(outside / "pic.png", "any bytes");
    const std::string titleBefore = test::readFileText(outside / "title.kavro-proc.json");

    Project bakeProject;
    // One absolute source and two that climb out with "..", covering both ways a project can name
    // a file elsewhere.
    bakeProject.assets = {
        asset("asset-title", "Title", AssetKind::Procedural, (outside / "title.kavro-proc.json").string()),
        asset("asset-caption", "Caption", AssetKind::Procedural, "../outside/caption.kavro-proc.json"),
        asset("asset-picture", "Picture", AssetKind::Raster, "../outside/pic.png")};
    std::ostringstream log;
    const ProceduralBakeReport report = bakeProceduralProject(bakeProject, project / "p.kavro.json", log);
    EXPECT_EQ(report.generated, 2) << log.str();
    EXPECT_EQ(report.failed, 0) << log.str();
    EXPECT_EQ(report.missing, 0) << log.str();
    // The place of the mesh follows from the asset id and the project folder, not from where the
    // definition lies.
    for (const char* id : {"asset-title", "asset-caption"})
        EXPECT_TRUE(std::filesystem::exists(project / "cache" / "procedural" / id / "latest.kavro-mesh")) << id;
    EXPECT_EQ(test::readFileText(outside / "title.kavro-proc.json"), titleBefore);
}

TEST(ProjectBake, AMeshPathMayNameOnlyAMeshCache)
{
    struct Case {
        const char* meshPath;
        bool written;
    };
    // The refused paths are the project file, a listed picture, the asset's own definition, a
    // definition the project does not list, and a plain text file. The last path has the mesh
    // cache extension and names a file that does not exist yet.
    const Case cases[] = {
        {"project.kavro.json", false},          {"assets/sun.png", false}, {"assets/title.kavro-proc.json", false},
        {"assets/tree.kavro-proc.json", false}, {"notes.txt", false},      {"assets/title.kavro-mesh", true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that nothing written under one mesh path can affect the
        // next.
        BakeFixture fixture;
        writeDefinition(fixture.dir / "assets/title.kavro-proc.json", "text", 3, {{"text", "Hi"}}, c.meshPath);
        // The fixture does not create this file. It needs content here so that a mesh written over
        // it would show.
        test::writeFileText(fixture.projectFile, "{\"format\": \"kavro-demo\"}\n");
        test::writeFileText(fixture.dir / "assets/sun.png", "\x89PNG picture");
        test::writeFileText(fixture.dir / "notes.txt", "notes");
        // Replaces the fixture's list, so tree.kavro-proc.json stays on disk without being an
        // asset of the project.
        fixture.project.assets = {asset("asset-text", "Title", AssetKind::Procedural, "assets/title.kavro-proc.json"),
                                  asset("asset-sun", "Sun", AssetKind::Raster, "assets/sun.png")};
        const std::filesystem::path files[] = {fixture.projectFile, fixture.dir / "assets/sun.png",
                                               fixture.dir / "assets/title.kavro-proc.json",
                                               fixture.dir / "assets/tree.kavro-proc.json", fixture.dir / "notes.txt"};
        // Filled after all the files are in place and before the first bake, in the same order as
        // files, so the loop at the end can compare by index.
        std::vector<std::string> before;
        for (const std::filesystem::path& file : files)
            before.push_back(test::readFileText(file));

        // A second bake replaces the cache the first one wrote.
        for (int round = 0; round < 2; ++round) {
            const auto [report, log] = fixture.bake();
            // In the system's own separators, as the message names it.
            const std::filesystem::path target = (fixture.dir / c.meshPath).make_preferred();
            // Exactly one counter moves: an accepted path gives one generated mesh, a refused one
            // gives one failure, and the second round must repeat the first.
            EXPECT_EQ(report.generated, c.written ? 1 : 0) << c.meshPath << "\n" << log;
            EXPECT_EQ(report.failed, c.written ? 0 : 1) << c.meshPath << "\n" << log;
            EXPECT_EQ(contains(log, "Bake Title ...\n  ERROR: mesh cache path names a file that is not a mesh cache: " +
                                        target.string() + "\n"),
                      !c.written)
                << log;
            if (c.written) {
                // Loading the target proves that it is a complete mesh cache and not merely a file
                // at the right path.
                EXPECT_TRUE(
                    ProceduralAssetSerializer::loadMeshCache(target, ProjectFolder((target).parent_path())).succeeded())
                    << c.meshPath;
            }
        }
        // Checked for the accepted path too, since writing a proper cache must not change the
        // files around it.
        for (std::size_t i = 0; i < std::size(files); ++i)
            EXPECT_EQ(test::readFileText(files[i]), before[i]) << c.meshPath << " over " << files[i];
    }
}

// The test accepts a file that opens with "format" equal to 1 followed by "mesh", with or without
// white space between the parts.
TEST(ProjectBake, AFileIsAMeshCacheByItsHead)
{
    test::TempDir dir;
    struct Case {
        const char* text;
        bool cache;
    };
    // The refused texts each miss one point: another key after the format, 12 where a prefix match
    // would see 1, the two keys in reverse order, no text at all, and bytes that are not JSON.
    const Case cases[] = {
        {"{\n  \"format\": 1,\n  \"mesh\": {}}", true},
        {"{\"format\":1,\"mesh\":{}}", true},
        {"{\"format\": 1, \"generatorId\": \"tree\"}", false},
        {"{\"format\": 12, \"mesh\": {}}", false},
        {"{\"mesh\": {}, \"format\": 1}", false},
        {"", false},
        {"\x89PNG", false},
    };
    for (const Case& c : cases) {
        test::writeFileText(dir / "file", c.text);
        EXPECT_EQ(isProceduralMeshCacheFile(dir / "file", ProjectFolder((dir / "file").parent_path())), c.cache)
            << c.text;
    }
    // A missing file and a folder both give false. An exception would fail the test, so callers
    // can ask about a path without checking it first.
    EXPECT_FALSE(isProceduralMeshCacheFile(dir / "missing", ProjectFolder((dir / "missing").parent_path())));
    EXPECT_FALSE(isProceduralMeshCacheFile(dir.path(), ProjectFolder((dir.path()).parent_path())));
}

// Remembers how much text had been written at each flush.
class FlushRecorder : public std::stringbuf {
public:
    // Sizes of the whole text so far, in the order of the flushes, not the lengths of the single
    // pieces.
    std::vector<std::size_t> flushedAt;

protected:
    // A flush of the stream ends up here. The override notes the current size and returns 0 for
    // success; -1 would put the stream into a failed state.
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
    // A plain ostream over the recorder, because an ostringstream would bring its own buffer and
    // the flushes would not be seen.
    std::ostream log(&recorder);
    (void)bakeProceduralProject(fixture.project, fixture.projectFile, log);
    const std::string text = recorder.str();
    // Offsets just past each line feed, the same measure the recorder takes: "ab\nc\n" gives 3 and
    // 5.
    std::vector<std::size_t> lineEnds;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        lineEnds.push_back(at + 1);
    // Makes sure the log is long enough to mean something, since two empty lists would be equal as
    // well.
    ASSERT_GT(lineEnds.size(), 8u) << text;
    // Equal lists mean one flush directly after each line and none in between, so someone watching
    // the log sees each line when it is complete.
    EXPECT_EQ(recorder.flushedAt, lineEnds) << text;
}

TEST(ProjectBake, RelativePaths)
{
    // The parts "." and "b/.." are folded away without any such folder on disk. An absolute path,
    // as in the next line, replaces the base instead of being joined to it.
    EXPECT_EQ(resolveProjectRelativePath("/p", "a/./b/../c.txt"), std::filesystem::path("/p/a/c.txt"));
    EXPECT_EQ(resolveProjectRelativePath("/p", "/abs/file"), std::filesystem::path("/abs/file"));
}

} // namespace
} // namespace kavro_engine
