// Preview-mesh cache: keys and stamps, cached failures, invalidation, generations, store, raster and
// procedural assets.

#include "assets/preview_mesh_cache.hpp"

#include "assets/assets_constants.hpp"
#include "document/document_constants.hpp"
#include "document/utf8_path.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator_registry.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace kavro_engine {
namespace {

// Drives a PreviewMeshCache against files written into temporary folders and checks which entry
// each lookup returns, under which key it lies and when it is loaded anew. Most tests build a
// record with makeAsset, ask getOrLoad for its mesh, change one thing such as the file, source,
// folder or generator version, and ask again. Pointer identity is the main probe: the same address
// means the entry was reused, while generation shows the order in which meshes entered. File
// assets are found under their id joined to a stamp or trace key, procedural ones under the bare
// id. ProceduralFixture must sync its generator versions before the first load, because a sync
// empties the cache.
AssetRecord makeAsset(const std::string& id, AssetKind kind, const std::string& source)
{
    AssetRecord asset;
    asset.id = id;
    asset.type = kind;
    asset.source = assetSourceFromText(source);
    return asset;
}

// One face over three vertices; OBJ counts vertices from 1. Tests tell files apart by vertex
// count, so this text stands for "three vertices" wherever it is written.
const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A mesh lying in the XZ plane.
PreviewMesh flatMesh()
{
    PreviewMesh mesh;
    // Every y is 0, so the mesh is flat along Y, and tests expect previewPlaneAxis 1 for it. The
    // axis is not set here: the cache has to work it out when the mesh enters.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh.edges = {{0, 1}, {1, 2}};
    return mesh;
}

TEST(PreviewMeshCache, KindsWithoutAMeshGiveNull)
{
    test::TempDir project;
    PreviewMeshCache cache;
    for (const AssetKind kind : {AssetKind::Wav, AssetKind::Mp3, AssetKind::DepthSequence, AssetKind::Unknown})
        EXPECT_EQ(cache.getOrLoad(makeAsset("sound", kind, "a.wav"), project.path()), nullptr);
    // A kind without a mesh leaves no entry behind, unlike a failed load, which is kept as a mesh
    // with a status text.
    EXPECT_EQ(cache.size(), 0u);
}

TEST(PreviewMeshCache, MissingObjIsCachedUnderTheMissingStampUntilTheFileAppears)
{
    test::TempDir project;
    PreviewMeshCache cache;
    const AssetRecord asset = makeAsset("a", AssetKind::Obj, "models/a.obj");
    const PreviewMesh* missing = cache.getOrLoad(asset, project.path());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->statusText, "OBJ file is missing: " + pathToUtf8(project / "models" / "a.obj"));
    EXPECT_EQ(missing->generation, 1u);
    // The key is the asset id, a bar and the stamp; a file that does not exist has the fixed stamp
    // "missing".
    ASSERT_NE(cache.find("a|missing"), cache.end());
    EXPECT_EQ(&cache.find("a|missing")->second, missing);
    // The same address shows that the failure itself is served from the cache, not built a second
    // time.
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), missing);

    test::writeFileText(project / "models" / "a.obj", kTriangleObj);
    // Taken after the file is written, so that it is the stamp getOrLoad will see and the key
    // built from it below matches.
    const std::string stamp = previewSourceStamp(asset, project.path());
    EXPECT_NE(stamp, "missing");
    EXPECT_NE(stamp.find(':'), std::string::npos);
    const PreviewMesh* loaded = cache.getOrLoad(asset, project.path());
    EXPECT_NE(loaded, missing);
    EXPECT_EQ(loaded->statusText, "");
    EXPECT_EQ(loaded->generation, 2u);
    EXPECT_NE(cache.find("a|" + stamp), cache.end());
    EXPECT_EQ(cache.size(), 2u); // the failure stays until the asset is invalidated
    // Reads through a pointer taken before the second mesh entered, so entries must keep their
    // address while others are added.
    EXPECT_EQ(missing->statusText.empty(), false);
}

// A source is read where it names a file: inside the project, by an absolute path or by ".." out of
// it. Only the raster trace's cache file is written, and it lands inside the project.
TEST(PreviewMeshCache, SourcesOutsideTheProjectAreReadWhereTheyLie)
{
    // The project and the outside folder are siblings, which is what makes "../outside" resolve
    // from the project.
    test::TempDir sandbox;
    const std::filesystem::path project = sandbox / "project";
    const std::filesystem::path outside = sandbox / "outside";
    test::writeFileText(project / "t.obj", kTriangleObj);
    test::writeFileText(outside / "t.obj", kTriangleObj);
    test::RgbaPicture picture(8, 8, test::kWhite);
    // Blackens columns and rows 2 to 5 of the 8 by 8 picture. The white border of two pixels lets
    // the trace find an outline round the block.
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x)
            picture.set(x, y, test::kBlack);
    }
    test::writePngFixture(outside / "pic.png", picture);

    // The first case is an absolute path that happens to point into the project; the others leave
    // it, once by an absolute path and once by ".." for each kind.
    const struct {
        const char* id;
        AssetKind kind;
        std::string source;
    } cases[] = {
        {"inside", AssetKind::Obj, (project / "t.obj").generic_string()},
        {"absolute", AssetKind::Obj, (outside / "t.obj").generic_string()},
        {"above", AssetKind::Obj, "../outside/t.obj"},
        {"pic-absolute", AssetKind::Raster, (outside / "pic.png").generic_string()},
        {"pic-above", AssetKind::Raster, "../outside/pic.png"},
    };
    PreviewMeshCache cache;
    for (const auto& c : cases) {
        const PreviewMesh* mesh = cache.getOrLoad(makeAsset(c.id, c.kind, c.source), project);
        // Stops the test at a null mesh, since the next lines read through the pointer.
        ASSERT_NE(mesh, nullptr) << c.id;
        EXPECT_EQ(mesh->statusText, "") << c.id;
        if (c.kind == AssetKind::Obj) {
            EXPECT_EQ(mesh->vertices.size(), 3u) << c.id;
        } else {
            // Eight pixels are below the preview's limit of 96 per side, so the width arrives
            // unscaled.
            EXPECT_EQ(mesh->rasterWidth, 8) << c.id;
            EXPECT_FALSE(mesh->polylines.empty()) << c.id;
            EXPECT_TRUE(std::filesystem::exists(project / "cache" / (std::string(c.id) + ".raster-trace.json")));
        }
    }
    std::size_t outsideFiles = 0;
    // Counts folders as well as files, so a new cache folder beside the sources would also break
    // the count. The two expected entries are t.obj and pic.png.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside)) {
        (void)entry;
        ++outsideFiles;
    }
    EXPECT_EQ(outsideFiles, 2u);
}

// The mesh served last for a file asset is served again only while its source, the project folder
// and the file's stamp are what they were; any change runs the whole lookup.
TEST(PreviewMeshCache, ServedFileMeshIsReusedOnlyWhileSourceFolderAndStampStay)
{
    test::TempDir project;
    test::TempDir otherProject;
    test::TempDir elsewhere;
    test::writeFileText(project / "a.obj", kTriangleObj);
    // Files of other sizes: a stamp of the same size could be taken within the clock's resolution.
    const char* squareObj = "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 0\nf 1 2 3\nf 2 4 3\n";
    test::writeFileText(project / "b.obj", squareObj);
    test::writeFileText(otherProject / "a.obj", squareObj);
    // Adds a fifth vertex to the square's four. With 3, 4 and 5 vertices in play, the count tells
    // which text a mesh was read from.
    test::writeFileText(elsewhere / "a.obj", std::string(squareObj) + "v 3 3 0\nf 4 5 3\n");
    PreviewMeshCache cache;
    AssetRecord asset = makeAsset("a", AssetKind::Obj, "a.obj");
    const PreviewMesh* first = cache.getOrLoad(asset, project.path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), first);

    // Only the source changes while the id stays "a", so a shortcut that looked at the id alone
    // would serve the wrong mesh.
    asset.source = assetSourceFromText("b.obj");
    const PreviewMesh* other = cache.getOrLoad(asset, project.path());
    EXPECT_NE(other, first);
    EXPECT_EQ(other->vertices.size(), 4u);
    asset.source = assetSourceFromText("a.obj");
    // Going back finds the first entry still under its old key: changing the source adds an entry
    // and drops none.
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), first);

    // Same id and same source text, but another folder. The file there has the same text as b.obj,
    // so the check is just that the three-vertex mesh is not served for it.
    const PreviewMesh* otherFolder = cache.getOrLoad(asset, otherProject.path());
    EXPECT_NE(otherFolder, first);
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), first);

    asset.source = assetSourceFromText((elsewhere / "a.obj").generic_string());
    const PreviewMesh* elsewhereMesh = cache.getOrLoad(asset, project.path());
    EXPECT_NE(elsewhereMesh, first);
    EXPECT_EQ(elsewhereMesh->vertices.size(), 5u);
    asset.source = assetSourceFromText("a.obj");
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), first);

    // Another size is another stamp: the file is read again.
    test::writeFileText(project / "a.obj", std::string(kTriangleObj) + "v 1 1 1\nf 1 2 4\n");
    const PreviewMesh* rewritten = cache.getOrLoad(asset, project.path());
    EXPECT_NE(rewritten, first);
    EXPECT_EQ(rewritten->vertices.size(), 4u);

    // Copied out before the invalidation, because that erases the entry rewritten points to and
    // the pointer must not be used afterwards.
    const uint64_t generation = rewritten->generation;
    cache.invalidateAsset("a");
    // The file has not changed, so a higher generation can only come from loading it again.
    EXPECT_GT(cache.getOrLoad(asset, project.path())->generation, generation);
}

TEST(PreviewMeshCache, InvalidateAssetErasesOnlyThatAssetsKeys)
{
    PreviewMeshCache cache;
    // Covers the bare id and both id-and-stamp forms. "ab" begins with "a" too, so matching by
    // prefix without the bar would erase keys of another asset.
    for (const char* key : {"a", "a|12:345", "a|missing", "ab|12:345", "ab"})
        cache.store(key, PreviewMesh{});
    cache.invalidateAsset("a");
    EXPECT_EQ(cache.find("a"), cache.end());
    EXPECT_EQ(cache.find("a|12:345"), cache.end());
    EXPECT_EQ(cache.find("a|missing"), cache.end());
    EXPECT_NE(cache.find("ab|12:345"), cache.end());
    EXPECT_NE(cache.find("ab"), cache.end());
    // Five keys went in and the three of "a" went out.
    EXPECT_EQ(cache.size(), 2u);
}

TEST(PreviewMeshCache, StoreReplacesInPlaceWithTheNextGenerationAndPlane)
{
    PreviewMeshCache cache;
    cache.store("x", PreviewMesh{});
    cache.store("y", PreviewMesh{});
    // Held across the next store on purpose, to show that a replacement keeps the entry's address
    // and callers' pointers stay usable.
    const PreviewMesh* entry = &cache.find("x")->second;
    EXPECT_EQ(entry->generation, 1u);
    EXPECT_EQ(cache.find("y")->second.generation, 2u);

    cache.store("x", flatMesh());
    EXPECT_EQ(&cache.find("x")->second, entry);
    // Generations are counted over the whole cache, not per key: x took 1, y took 2, so the
    // replaced x gets 3 and not 2.
    EXPECT_EQ(entry->generation, 3u);
    EXPECT_EQ(entry->vertices.size(), 3u);
    EXPECT_EQ(entry->previewPlaneAxis, 1);
}

TEST(PreviewMeshCache, GenerationsCountEveryMeshThatEntersFromOne)
{
    test::TempDir project;
    test::writeFileText(project / "good.obj", kTriangleObj);
    PreviewMeshCache cache;
    // The SVG does not exist, yet its failure mesh takes a number like any other.
    EXPECT_EQ(cache.getOrLoad(makeAsset("bad", AssetKind::Svg, "none.svg"), project.path())->generation, 1u);
    EXPECT_EQ(cache.getOrLoad(makeAsset("good", AssetKind::Obj, "good.obj"), project.path())->generation, 2u);
    // A hit adds nothing, so the number stays 2 and the failed procedural load after it gets 3.
    EXPECT_EQ(cache.getOrLoad(makeAsset("good", AssetKind::Obj, "good.obj"), project.path())->generation, 2u);
    EXPECT_EQ(cache.getOrLoad(makeAsset("proc", AssetKind::Procedural, "none.json"), project.path())->generation, 3u);
}

TEST(PreviewMeshCache, RasterIsKeyedByTheTraceKey)
{
    test::TempDir project;
    // Wider than the preview's limit but not higher, so that the two sides can be told apart in
    // the checks.
    test::RgbaPicture wide(300, 50, test::kWhite);
    for (int x = 100; x < 200; ++x) {
        for (int y = 10; y < 40; ++y)
            wide.set(x, y, test::kBlack);
    }
    test::writePngFixture(project / "wide.png", wide);
    PreviewMeshCache cache;
    const AssetRecord asset = makeAsset("pic", AssetKind::Raster, "wide.png");
    const PreviewMesh* mesh = cache.getOrLoad(asset, project.path());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->statusText, "");
    // Each side is limited on its own: 300 columns are sampled down to 96, while 50 rows are
    // already below the limit and stay.
    EXPECT_EQ(mesh->rasterWidth, 96);
    EXPECT_EQ(mesh->rasterHeight, 50);
    EXPECT_FALSE(mesh->polylines.empty());
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), mesh);
    // A separate trace cache works out the key for the same asset and folder, so the expected key
    // does not come from the cache under test.
    const RasterTraceResult trace = RasterTraceCache{}.getOrTrace(asset, project.path());
    EXPECT_NE(cache.find("pic|" + trace.cacheKey), cache.end());

    const PreviewMesh* missing = cache.getOrLoad(makeAsset("gone", AssetKind::Raster, "gone.png"), project.path());
    EXPECT_EQ(missing->statusText, "Raster load failed: " + (project / "gone.png").string());
    // Without a readable picture there is no trace key to use, and the failure is kept under a
    // fixed word instead.
    EXPECT_NE(cache.find("gone|unavailable"), cache.end());
}

// A white picture with a black block, so that it traces to one outline.
test::RgbaPicture blockPicture(int width, int height)
{
    test::RgbaPicture picture(width, height, test::kWhite);
    // Integer quarters: a 64 by 32 picture gets rows 8 to 23 and columns 16 to 47, a 40 by 40 one
    // 10 to 29 both ways. Both sides need at least 4 pixels, or the block would touch the edge.
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        for (int x = width / 4; x < width * 3 / 4; ++x)
            picture.set(x, y, test::kBlack);
    }
    return picture;
}

TEST(PreviewMeshCache, RasterIsHashedAgainOnlyWhenItsStampChangesOrItIsInvalidated)
{
    test::TempDir project;
    const std::filesystem::path picture = project / "pic.png";
    test::writePngFixture(picture, blockPicture(64, 32));
    PreviewMeshCache cache;
    const AssetRecord asset = makeAsset("pic", AssetKind::Raster, "pic.png");
    const PreviewMesh* first = cache.getOrLoad(asset, project.path());
    ASSERT_EQ(first->statusText, "");
    const std::filesystem::path traceFile = rasterTraceCacheFile(asset, project.path());
    // Confirms that a first load writes the trace file. The checks below delete the file and take
    // its return as the sign that the trace cache was asked.
    ASSERT_TRUE(std::filesystem::exists(traceFile));

    // Unchanged stamp: the mesh is served without asking the trace cache, which would write its file again.
    std::filesystem::remove(traceFile);
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), first);
    EXPECT_FALSE(std::filesystem::exists(traceFile));

    // A rewritten picture with a new stamp is traced and loaded again.
    const auto written = std::filesystem::last_write_time(picture);
    test::writePngFixture(picture, blockPicture(40, 40));
    // Moves the write time five seconds past the old one, so the stamp differs even if both writes
    // fall within one tick of the file system's clock.
    std::filesystem::last_write_time(picture, written + std::chrono::seconds(5));
    const PreviewMesh* second = cache.getOrLoad(asset, project.path());
    EXPECT_NE(second, first);
    EXPECT_EQ(second->rasterWidth, 40);
    EXPECT_FALSE(second->polylines.empty());
    EXPECT_TRUE(std::filesystem::exists(traceFile));
    EXPECT_EQ(cache.getOrLoad(asset, project.path()), second);

    // Invalidation forgets the kept hash, so the same stamp is hashed and traced again.
    cache.invalidateAsset(asset.id);
    std::filesystem::remove(traceFile);
    // The entry behind second is gone by now, so the result is checked by its values and not
    // against that pointer.
    const PreviewMesh* third = cache.getOrLoad(asset, project.path());
    EXPECT_EQ(third->rasterWidth, 40);
    EXPECT_TRUE(std::filesystem::exists(traceFile));
}

// Stands in for a real generator where only the id and version matter: it accepts every definition
// and generates an empty result. The tests write their mesh files themselves and do not rely on
// generate.
class FixedVersionGenerator : public ProceduralGenerator {
public:
    FixedVersionGenerator(std::string id, uint32_t version) : id_(std::move(id)), version_(version) {}
    ProceduralGeneratorDescriptor descriptor() const override { return {id_, id_, "test", version_}; }
    std::vector<std::string> validate(const ProceduralAssetDefinition&) const override { return {}; }
    ProceduralGenerationResult generate(const ProceduralAssetDefinition&, ProceduralGenerationContext&) const override
    {
        return {};
    }

private:
    std::string id_;
    uint32_t version_;
};

struct ProceduralFixture {
    test::TempDir project;
    PreviewMeshCache cache;

    ProceduralFixture()
    {
        // Lives only as long as the constructor, so the cache has to keep the versions it needs
        // from the sync. From then on "tree" is known at version 3 and no other generator is
        // known.
        ProceduralGeneratorRegistry registry;
        registry.registerGenerator(std::make_shared<FixedVersionGenerator>("tree", 3));
        cache.syncGeneratorVersions(registry);
    }

    // Writes the definition into the project and returns a record whose source is relative to it.
    // A test that wants a missing definition calls makeAsset directly instead.
    AssetRecord define(const std::string& id, const std::string& definitionJson)
    {
        test::writeFileText(project / (id + ".kavro-proc.json"), definitionJson);
        return makeAsset(id, AssetKind::Procedural, id + ".kavro-proc.json");
    }

    void storeMeshCache(const std::filesystem::path& path)
    {
        ProceduralGenerationResult result;
        // Saves the flat mesh, so a preview loaded from this file has three vertices and plane
        // axis 1.
        result.mesh = flatMesh();
        ProceduralAssetSerializer::saveMeshCache(result, path);
    }
};

TEST(PreviewMeshCache, ProceduralDefinitionOfAnOlderGeneratorVersionIsOutdated)
{
    ProceduralFixture fixture;
    const AssetRecord older = fixture.define("old", R"({"generatorId": "tree", "generatorVersion": 2})");
    // A readable mesh lies in the default place, so the status text below can only come from
    // comparing version 2 with the registered 3.
    fixture.storeMeshCache(fixture.project / "cache" / "procedural" / "old" / "latest.kavro-mesh");
    const PreviewMesh* mesh = fixture.cache.getOrLoad(older, fixture.project.path());
    EXPECT_EQ(mesh->statusText, "Procedural cache is outdated; regenerating preview");
    // Procedural entries are keyed by the id alone, without a stamp.
    EXPECT_NE(fixture.cache.find("old"), fixture.cache.end());

    // An unregistered generator does not make the stored mesh stale.
    const AssetRecord foreign = fixture.define("foreign", R"({"generatorId": "rock", "generatorVersion": 9})");
    fixture.storeMeshCache(fixture.project / "cache" / "procedural" / "foreign" / "latest.kavro-mesh");
    EXPECT_EQ(fixture.cache.getOrLoad(foreign, fixture.project.path())->statusText, "");
}

TEST(PreviewMeshCache, ProceduralMeshComesFromTheDefaultOrTheNamedMeshCache)
{
    ProceduralFixture fixture;
    const AssetRecord asset = fixture.define("tree1", R"({"generatorId": "tree", "generatorVersion": 3})");
    // Without a meshPath in the definition, the mesh is looked for under cache/procedural, in a
    // folder named after the id.
    fixture.storeMeshCache(fixture.project / "cache" / "procedural" / "tree1" / "latest.kavro-mesh");
    const PreviewMesh* mesh = fixture.cache.getOrLoad(asset, fixture.project.path());
    EXPECT_EQ(mesh->statusText, "");
    EXPECT_EQ(mesh->vertices.size(), 3u);
    EXPECT_EQ(mesh->previewPlaneAxis, 1); // recomputed on entry
    EXPECT_EQ(mesh->generation, 1u);

    const AssetRecord named = fixture.define(
        "tree2", R"({"generatorId": "tree", "generatorVersion": 3, "cache": {"meshPath": "meshes/t2.kavro-mesh"}})");
    // Nothing is written to the default place for tree2, so an empty status text proves that
    // meshPath was followed, taken relative to the project.
    fixture.storeMeshCache(fixture.project / "meshes" / "t2.kavro-mesh");
    EXPECT_EQ(fixture.cache.getOrLoad(named, fixture.project.path())->statusText, "");
}

TEST(PreviewMeshCache, ProceduralFailuresBecomeStatusTexts)
{
    ProceduralFixture fixture;
    const AssetRecord none = makeAsset("none", AssetKind::Procedural, "none.kavro-proc.json");
    const PreviewMesh* invalid = fixture.cache.getOrLoad(none, fixture.project.path());
    EXPECT_TRUE(invalid->statusText.starts_with("Procedural asset definition is invalid: Procedural asset file "
                                                "cannot be opened: "))
        << invalid->statusText;

    // The definition is valid and up to date but no mesh was stored, so the failure comes from the
    // second step, opening the mesh cache.
    const AssetRecord ungenerated = fixture.define("fresh", R"({"generatorId": "tree", "generatorVersion": 3})");
    const PreviewMesh* mesh = fixture.cache.getOrLoad(ungenerated, fixture.project.path());
    EXPECT_TRUE(mesh->statusText.starts_with(kProceduralMeshCacheOpenError)) << mesh->statusText;
    EXPECT_EQ(fixture.cache.getOrLoad(ungenerated, fixture.project.path()), mesh);

    // A procedural entry changes only through store.
    fixture.storeMeshCache(fixture.project / "cache" / "procedural" / "fresh" / "latest.kavro-mesh");
    // With no stamp in the key, a mesh file that appears later goes unnoticed and the failure is
    // served on.
    EXPECT_EQ(fixture.cache.getOrLoad(ungenerated, fixture.project.path()), mesh);
    EXPECT_FALSE(mesh->statusText.empty());
    fixture.cache.store("fresh", flatMesh());
    // store replaced the entry in place, so the pointer taken before it now shows the new mesh.
    EXPECT_EQ(mesh->statusText, "");
}

// A definition or mesh cache named inside the project that leads out of it through a link is not read.
TEST(PreviewMeshCache, ProceduralFilesLeadingOutOfTheProjectAreRefused)
{
    ProceduralFixture fixture;
    test::TempDir outside;
    // The definition is valid in itself, so a refusal can only be due to where the link leads.
    test::writeFileText(outside / "def.kavro-proc.json", R"({"generatorId": "tree", "generatorVersion": 3})");
    std::filesystem::create_symlink(outside / "def.kavro-proc.json", fixture.project / "linked.kavro-proc.json");
    const AssetRecord linked = makeAsset("linked", AssetKind::Procedural, "linked.kavro-proc.json");
    const PreviewMesh* refused = fixture.cache.getOrLoad(linked, fixture.project.path());
    // Searched for within the text, because the refusal is wrapped in the message of the step that
    // met it.
    EXPECT_NE(refused->statusText.find(kPathLeavesFolderPrefix), std::string::npos) << refused->statusText;

    // This definition is a real file inside the project, so loading gets past it and it is the
    // mesh cache link that is refused.
    const AssetRecord own = fixture.define("own", R"({"generatorId": "tree", "generatorVersion": 3})");
    fixture.storeMeshCache(outside / "latest.kavro-mesh");
    // create_symlink does not make parent folders, so they have to exist first.
    std::filesystem::create_directories(fixture.project / "cache" / "procedural" / "own");
    std::filesystem::create_symlink(outside / "latest.kavro-mesh",
                                    fixture.project / "cache" / "procedural" / "own" / "latest.kavro-mesh");
    const PreviewMesh* mesh = fixture.cache.getOrLoad(own, fixture.project.path());
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_NE(mesh->statusText.find(kPathLeavesFolderPrefix), std::string::npos) << mesh->statusText;
}

TEST(PreviewMeshCache, SyncGeneratorVersionsEmptiesTheCache)
{
    PreviewMeshCache cache;
    cache.store("a", PreviewMesh{});
    // Even an empty registry empties the cache. Entries may hold an "outdated" text judged by the
    // versions known before, which would no longer be right after a sync.
    cache.syncGeneratorVersions(ProceduralGeneratorRegistry{});
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
} // namespace kavro_engine
