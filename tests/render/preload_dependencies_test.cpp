// The preload's dependency check on small projects: what it collects and the first failure it names.

#include "render/preload_dependencies.hpp"

#include "document/utf8_path.hpp"
#include "support/mesh_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

// Exercises how the asset ids and depth layers used by a list of scene indices are collected, how
// those assets are checked against the project, the disk and the mesh decoder, and the separate
// checks and size sums behind the renderer's refusal texts. The builders derive names from ids, so
// an expected message can be written out by hand. PreloadFixture holds a project that passes as it
// stands; a test changes one part of it and reads the outcome from failure(). The tests after
// thrownMessage() build their records in memory and write no files.
AssetRecord asset(std::string id, AssetKind kind, std::string source)
{
    AssetRecord record;
    record.id = id;
    record.name = "Name of " + id;
    record.type = kind;
    record.source = source;
    return record;
}

SceneObject object(std::string assetId, bool enabled = true)
{
    SceneObject record;
    // Has to come before the move below, which leaves assetId with an unspecified value.
    record.id = "object-" + assetId;
    record.assetId = std::move(assetId);
    record.enabled = enabled;
    return record;
}

struct PreloadFixture {
    test::TempDir folder;
    Project project;
    PreviewMeshCache cache;

    PreloadFixture()
    {
        // Two triangles sharing the diagonal 0-2 give the mesh edges to draw, while points.obj
        // holds bare vertices and so decodes to nothing drawable.
        test::TriangleSoup quad;
        quad.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        quad.indices = {0, 1, 2, 0, 2, 3};
        test::writeFileText(folder / "mesh.obj", test::objText(quad));
        test::writeFileText(folder / "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
        test::writePngFixture(folder / "hand.png", test::RgbaPicture(8, 8, test::kBlack));
        test::writeWavFile(folder / "song.wav", test::sineSamples(440.0, 8000, 800), 1, 8000);
        // Tests pick assets by position: 0 is "mesh", 2 is "hand" and the last one is disabled
        // below, so a new entry must not shift these. "song" names absent.wav and "lost" names
        // lost.svg, neither of which is created. The unchanged project still passes, because the
        // first is an audio file and the second is used by no object.
        project.assets = {asset("mesh", AssetKind::Obj, "mesh.obj"),    asset("points", AssetKind::Obj, "points.obj"),
                          asset("hand", AssetKind::Raster, "hand.png"), asset("song", AssetKind::Wav, "absent.wav"),
                          asset("lost", AssetKind::Svg, "lost.svg"),    asset("off", AssetKind::Obj, "mesh.obj")};
        project.assets.back().enabled = false;
        Scene scene;
        scene.id = "s";
        scene.content.hand.handAssetId = "hand";
        scene.content.background.assetId = "song"; // an audio file is only checked for presence in the project
        // No asset record exists for "removed"; the baseline passes because its object is disabled
        // and its id is not collected.
        scene.objects = {object("mesh"), object("removed", false)};
        project.scenes = {scene};
    }

    // Runs the check for scene 0 and turns its outcome into text: the exception's message, or an
    // empty string on success. The fixture's own cache is passed in, so a test can ask it for the
    // same assets afterwards.
    std::string failure()
    {
        try {
            checkPreloadDependencies(project, folder.path(), {0}, cache);
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }
};

TEST(PreloadDependencies, CollectsWhatTheOrderDraws)
{
    PreloadFixture fixture;
    Scene& scene = fixture.project.scenes[0];
    scene.visualLayers = {SceneVisualLayer{}};
    scene.visualLayers[0].assetId = "layer";
    scene.content.hand.pencilModelAssetId = "pencil";
    // The project has one scene, so 3 and -1 are out of range and are skipped, and the repeated 0
    // adds nothing to the set. "layer" and "pencil" have no asset record, which shows that
    // collecting does not look ids up; that is left to the check.
    EXPECT_EQ(collectPreloadAssetIds(fixture.project, {0, 0, 3, -1}),
              (std::set<std::string>{"hand", "layer", "mesh", "pencil", "song"}));

    // Hiding the hand drops both "hand" and "pencil", the disabled background drops "song" and the
    // disabled layer drops "layer". What remains is the id of the enabled object.
    scene.content.hand.visible = false;
    scene.content.background.enabled = false;
    scene.visualLayers[0].enabled = false;
    EXPECT_EQ(collectPreloadAssetIds(fixture.project, {0}), (std::set<std::string>{"mesh"}));
    // A disabled scene contributes nothing, even though its object is still enabled.
    scene.enabled = false;
    EXPECT_TRUE(collectPreloadAssetIds(fixture.project, {0}).empty());
}

TEST(PreloadDependencies, NamesTheFirstBrokenDependency)
{
    struct Case {
        const char* label;
        std::function<void(Project&)> change;
        std::string prefix;
    };
    // Each change adds one object that fails at a later stage than the one before: no record, a
    // disabled record, no file on disk, and finally a file that exists but decodes without edges.
    const Case cases[] = {
        {"all present", [](Project&) {}, ""},
        {"removed asset", [](Project& p) { p.scenes[0].objects.push_back(object("ghost")); },
         "Preload dependency is missing from project: ghost"},
        {"disabled asset", [](Project& p) { p.scenes[0].objects.push_back(object("off")); },
         "Preload dependency is disabled: Name of off"},
        {"missing file", [](Project& p) { p.scenes[0].objects.push_back(object("lost")); },
         "Preload source is missing: "},
        {"no edges", [](Project& p) { p.scenes[0].objects.push_back(object("points")); },
         "Preload mesh decode failed for 'Name of points': OBJ contains no drawable edges"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps one case's added object from causing the failure
        // reported in the next.
        PreloadFixture fixture;
        c.change(fixture.project);
        const std::string message = fixture.failure();
        // Every string starts with an empty prefix, so success needs an exact comparison. In the
        // other branch rfind with position 0 can match at the start of the message and nowhere
        // else.
        if (c.prefix.empty())
            EXPECT_EQ(message, "") << c.label;
        else
            EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << c.label << ": " << message;
    }
    // The table compares just the prefix because the temporary folder's path differs between runs;
    // here the full message is checked, including the resolved path.
    PreloadFixture fixture;
    fixture.project.scenes[0].objects.push_back(object("lost"));
    EXPECT_EQ(fixture.failure(), "Preload source is missing: " + pathToUtf8(fixture.folder / "lost.svg"));
}

// Sources outside the project folder, by an absolute path or by ".." out of it, are checked and
// loaded like those inside.
TEST(PreloadDependencies, SourcesOutsideTheProjectAreLoaded)
{
    PreloadFixture fixture;
    test::TempDir outside;
    std::filesystem::copy_file(fixture.folder / "mesh.obj", outside / "mesh.obj");
    std::filesystem::copy_file(fixture.folder / "hand.png", outside / "hand.png");
    // Computed from the path text alone. The assertion below stops the test if the result does not
    // climb out of the project folder, since the relative source would then not cover the ".."
    // case.
    const std::filesystem::path above = outside.path().lexically_relative(fixture.folder.path());
    ASSERT_EQ(*above.begin(), "..");
    fixture.project.assets[0].source = pathToUtf8(outside / "mesh.obj");
    fixture.project.assets[2].source = pathToUtf8(above / "hand.png");
    EXPECT_EQ(fixture.failure(), "");
    // The two assets given new sources above: the mesh by absolute path, the picture by relative
    // path. Both must also load through the cache, resolved against the project folder.
    for (const std::size_t index : {std::size_t{0}, std::size_t{2}}) {
        const PreviewMesh* mesh = fixture.cache.getOrLoad(fixture.project.assets[index], fixture.folder.path());
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->isDrawable()) << mesh->statusText;
    }
}

SceneVisualLayer depthLayer(std::string id, std::string assetId, bool hole = true)
{
    SceneVisualLayer layer;
    layer.id = std::move(id);
    layer.assetId = std::move(assetId);
    layer.hole.enabled = hole;
    return layer;
}

// Returns a marker instead of an empty string when the call succeeds, so a missing exception
// cannot pass for an empty message. Exceptions not derived from std::runtime_error escape and fail
// the test.
std::string thrownMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<nothing thrown>";
}

TEST(PreloadDependencies, CollectsEveryDepthLayerWithAnEnabledHole)
{
    Project project;
    project.scenes.resize(2);
    // The second layer shares the first one's asset but has no hole, and the third has an empty
    // asset id and is disabled below, so neither adds a depth layer entry.
    project.scenes[0].visualLayers = {depthLayer("layer-a", "depth"), depthLayer("layer-b", "depth", false),
                                      depthLayer("layer-c", "")};
    project.scenes[0].visualLayers[0].depthContour.rgbBackgroundCutoff = 0.5f;
    project.scenes[0].visualLayers[2].enabled = false;
    // Reuses the id "layer-a" with the default cutoff. Entries are kept per occurrence, since the
    // two cutoffs differ (0.5 and 0.14), while the list of layer ids holds the name once.
    project.scenes[1].visualLayers = {depthLayer("layer-a", "depth")};
    const PreloadDependencies deps = collectPreloadDependencies(project, {0, 1});
    // Both occurrences of layer-a; the hole-less layer only brings its asset; the disabled one nothing.
    EXPECT_EQ(deps.assetIds, (std::set<std::string>{"depth"}));
    ASSERT_EQ(deps.depthLayers.size(), 2u);
    EXPECT_EQ(deps.depthLayers[0].layerId, "layer-a");
    EXPECT_EQ(deps.depthLayers[0].assetId, "depth");
    EXPECT_FLOAT_EQ(deps.depthLayers[0].rgbBackgroundCutoff, 0.5f);
    EXPECT_FLOAT_EQ(deps.depthLayers[1].rgbBackgroundCutoff, 0.14f);
    EXPECT_EQ(deps.depthLayerIds, (std::vector<std::string>{"layer-a"}));
}

TEST(PreloadDependencies, RendererChecksGiveThePreloadMessages)
{
    Project project;
    project.assets = {asset("mesh", AssetKind::Obj, "mesh.obj"), asset("picture", AssetKind::Raster, "a.png"),
                      asset("off-depth", AssetKind::DepthSequence, "d.json")};
    project.assets[0].enabled = false;
    project.assets[2].enabled = false;
    EXPECT_EQ(thrownMessage([&] { requirePreloadAsset(project, "ghost"); }),
              "Preload dependency is missing from project: ghost");
    EXPECT_EQ(thrownMessage([&] { requirePreloadAsset(project, "mesh"); }),
              "Preload dependency is disabled: Name of mesh");
    // Comparing addresses shows that the result refers to the project's own record and is not a
    // copy.
    EXPECT_EQ(&requirePreloadAsset(project, "picture"), &project.assets[1]);

    // A depth layer on a raster picture, a missing asset, an empty id or a disabled sequence.
    for (const std::string id : {"picture", "ghost", "", "off-depth"}) {
        const PreloadDepthLayer layer{"layer", id, 0.14f};
        // All four causes share one message that quotes the asset id rather than the name, because
        // a missing asset has no name to show. With the empty id the text ends right after the
        // colon and space.
        EXPECT_EQ(thrownMessage([&] { requireDepthSequenceAsset(project, layer); }),
                  "Depth sequence preload dependency is invalid: " + id)
            << id;
    }
    // Enabling the record is the sole change, so the refusal of "off-depth" above came from its
    // disabled state.
    project.assets[2].enabled = true;
    EXPECT_EQ(requireDepthSequenceAsset(project, {"layer", "off-depth", 0.14f}).id, "off-depth");
}

// A depth sequence is weighed before it is preloaded: its frames with one field texture each, and
// per colour cutoff one colour texture each, every texture with its staging copy.
TEST(PreloadDependencies, DepthSequencePreloadIsWeighedAndRefusedWithTheTotal)
{
    DepthSequenceExtent extent;
    extent.frameCount = 2000;
    extent.width = 64;
    extent.height = 64;
    extent.colorWidth = 52;
    extent.colorHeight = 52;
    extent.segmentCount = 2000 * 400;
    // Four bytes per texel, doubled for the staging copy: 2000 x 64 x 64 x 4 x 2 = 65,536,000
    // bytes on top of the resident frames.
    EXPECT_EQ(depthPreloadSequenceBytes(extent), depthSequenceResidentBytes(extent) + 2000ull * 64 * 64 * 4 * 2);
    EXPECT_EQ(depthPreloadColorBytes(extent), 2000ull * 52 * 52 * 4 * 2);
    // A zero width is enough to make the colour cost zero, although the height is still 52.
    extent.colorWidth = 0;
    EXPECT_EQ(depthPreloadColorBytes(extent), 0u);

    const AssetRecord record = asset("depth-20", AssetKind::DepthSequence, "walk/sequence.kavrodepth.json");
    // Megabytes are decimal and the need is rounded up: one byte over 1,000,000,000 reads as 1001
    // MB, so the message does not claim that 1000 MB exceeds 1000 MB.
    EXPECT_EQ(depthPreloadBudgetFailure(record, 1'000'000'001, 1'000'000'000),
              "Cannot preload depth sequence asset 'Name of depth-20': the preload's depth sequences need 1001 MB "
              "of memory with it, more than the load budget of 1000 MB");
}

TEST(PreloadDependencies, MeshChecksNameTheAssetAndTheReason)
{
    const AssetRecord record = asset("tree", AssetKind::Procedural, "tree.kavro-proc.json");
    EXPECT_EQ(thrownMessage([&] { preloadMeshNeedsUpload(record, nullptr); }),
              "Cannot preload mesh asset 'Name of tree': mesh cache returned null");
    PreviewMesh broken;
    broken.statusText = "OBJ file cannot be opened";
    EXPECT_EQ(thrownMessage([&] { preloadMeshNeedsUpload(record, &broken); }),
              "Cannot preload mesh asset 'Name of tree': OBJ file cannot be opened");

    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
    mesh.edges = {{0, 1}};
    EXPECT_TRUE(preloadMeshNeedsUpload(record, &mesh));
    mesh.rasterPixels = {0xFFFFFFFFu}; // a traced picture is stroked on the CPU: nothing to upload
    EXPECT_FALSE(preloadMeshNeedsUpload(record, &mesh));
    // Traced pixels alone still count as something to draw, so missing vertices are accepted here
    // and refused once the pixels are cleared too. The refusal then ends after the colon because
    // statusText is empty.
    mesh.vertices.clear();
    EXPECT_FALSE(preloadMeshNeedsUpload(record, &mesh));
    mesh.rasterPixels.clear();
    EXPECT_EQ(thrownMessage([&] { preloadMeshNeedsUpload(record, &mesh); }),
              "Cannot preload mesh asset 'Name of tree': ");
}

} // namespace
} // namespace kavro_engine
