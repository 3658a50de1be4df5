// Scene list commands, placement sizes, and deleting objects, layers and assets with their files.

#include "editor/core/runtime.hpp"

#include "runtime_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace kavro_engine {
namespace {

using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

void touch(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(SceneEdits, PlacementScaleAndDepthLayerLength)
{
    PreviewMesh square;
    square.vertices = {{0, 0, 0}, {1, 1, 0}};
    square.edges = {{0, 1}};
    EXPECT_NEAR(defaultPlacementScale(&square, 1280, 720), 1.0f / 0.72f, 1e-4f);
    PreviewMesh wide = square;
    wide.boundsWidth = 4.0f;
    wide.boundsHeight = 1.0f;
    EXPECT_NEAR(defaultPlacementScale(&wide, 1280, 720), 640.0f / (720.0f * 0.36f * 4.0f), 1e-4f);
    PreviewMesh broken = square;
    broken.statusText = "unreadable";
    EXPECT_FLOAT_EQ(defaultPlacementScale(&broken, 1280, 720), 1.0f);
    EXPECT_FLOAT_EQ(defaultPlacementScale(nullptr, 1280, 720), 1.0f);
    EXPECT_FLOAT_EQ(depthLayerDurationSeconds(120, 24.0f), 5.0f);
    EXPECT_FLOAT_EQ(depthLayerDurationSeconds(120, 0.0f), 0.001f);
}

TEST(SceneEdits, CommandsSelectAndLogAndKeepTheSequenceInStep)
{
    Project project;
    project.scenes = {makeScene("a", 1.0f)};
    project.sequence = {makeEntry("a", 0)};
    RuntimeFixture f(std::move(project));
    f->selectScene(0);
    f->createScene();
    EXPECT_EQ(f->selection.selectedScene, 1);
    EXPECT_EQ(f.project().sequence.size(), 2u);
    EXPECT_EQ(f.project().sequence[1].startTick, 6000);
    const size_t logged = f->document.logLines.size();
    f->moveSelectedScene(1); // the last scene cannot move down
    EXPECT_EQ(f->document.logLines.size(), logged);
    f->moveSelectedScene(-1);
    EXPECT_EQ(f->selection.selectedScene, 0);
    EXPECT_EQ(f->document.logLines.back(), "[info] Scene order changed");
    f->deleteSelectedScene();
    EXPECT_EQ(f->selection.selectedScene, 0);
    EXPECT_EQ(f.project().sequence.size(), 1u);
    EXPECT_EQ(f.project().sequence[0].sceneId, "a");
}

Project threeObjects()
{
    Project project;
    Scene scene = makeScene("a", 5.0f);
    scene.objects = {makeObject("o1", "1"), makeObject("o2", "2"), makeObject("o3", "3")};
    scene.visualLayers = {{.id = "l1"}};
    scene.tracks = {{.id = "t1", .objectId = "o1"}, {.id = "t2", .objectId = "o2"}, {.id = "t3", .objectId = "l1"},
                    {.id = "t4", .objectId = "o2", .property = AnimatedProperty::Scale}, {.id = "t5", .objectId = "o3"}};
    project.scenes = {scene};
    project.sequence = {makeEntry("a", 0)};
    return project;
}

TEST(Deleting, ObjectsTakeExactlyTheirTracksAndFixTheSelection)
{
    RuntimeFixture f(threeObjects());
    f->selectScene(0);
    f->selectObject(2);
    f->deleteObject(1);
    EXPECT_EQ(f->selection.selectedObject, 1); // the same object under its new index
    std::vector<std::string> ids;
    for (const TimelineTrack& track : f.project().scenes[0].tracks) ids.push_back(track.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"t1", "t3", "t5"}));
    f->deleteObject(1); // the selected last one: the new last
    EXPECT_EQ(f->selection.selectedObject, 0);
    f->deleteObject(0);
    EXPECT_EQ(f->selection.selectedObject, -1);
    EXPECT_EQ(f->document.logLines.back(), "[info] Object deleted");
}

TEST(Deleting, AssetsInUseStay)
{
    struct Case {
        const char* name;
        void (*use)(Project&);
    };
    const Case cases[] = {
        {"object", [](Project& p) { p.scenes[0].objects[0].assetId = "x"; }},
        {"layer", [](Project& p) { p.scenes[0].visualLayers[0].assetId = "x"; }},
        {"background", [](Project& p) { p.scenes[0].content.background.assetId = "x"; }},
        {"hand", [](Project& p) { p.scenes[0].content.hand.handAssetId = "x"; }},
        {"alpha", [](Project& p) { p.scenes[0].content.hand.handAlphaAssetId = "x"; }},
        {"pencil", [](Project& p) { p.scenes[0].content.hand.pencilAssetId = "x"; }},
        {"pencil model", [](Project& p) { p.scenes[0].content.hand.pencilModelAssetId = "x"; }},
        {"disabled soundtrack", [](Project& p) { p.audio = ProjectAudio{.assetId = "x", .enabled = false}; }},
    };
    for (const Case& c : cases) {
        Project project = threeObjects();
        project.assets = {{.id = "x", .type = AssetKind::Raster, .source = "assets/x.png"}};
        c.use(project);
        RuntimeFixture f(std::move(project));
        f->requestAssetRemoval("x");
        f->deleteAsset("x");
        EXPECT_EQ(f.project().assets.size(), 1u) << c.name;
    }
}

TEST(Deleting, ProceduralAssetFilesNeverOutsideTheProject)
{
    Project project;
    project.assets = {{.id = "tree", .name = "Tree", .type = AssetKind::Procedural, .source = "../outside.json"},
                      {.id = "..", .type = AssetKind::Procedural, .source = "a.json"},
                      {.id = "../..", .type = AssetKind::Procedural, .source = "b.json"},
                      {.id = "img", .type = AssetKind::Raster, .source = "assets/img.png"}};
    RuntimeFixture f(std::move(project));
    const std::filesystem::path root = f->projectDirectory();
    const std::filesystem::path outside = root.parent_path() / "outside.json";
    touch(outside);
    touch(root / "cache/procedural/tree/mesh.bin");
    touch(root / "cache/procedural/keep/mesh.bin");
    touch(root / "cache/other.bin");
    touch(root / "assets/img.png");

    f->selection.selectedAsset = 3;
    f->requestAssetRemoval("tree"); // procedural: asks first
    EXPECT_EQ(f->pendingProceduralDeleteId, "tree");
    EXPECT_EQ(f->pendingProceduralDeleteName, "Tree");
    f->deleteAsset("tree");
    f->deleteAsset("..");
    f->deleteAsset("../..");
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(root / "cache/procedural/tree"));
    EXPECT_TRUE(std::filesystem::exists(root / "cache/procedural/keep/mesh.bin"));
    EXPECT_TRUE(std::filesystem::exists(root / "cache/other.bin"));
    ASSERT_EQ(f.project().assets.size(), 1u);
    EXPECT_EQ(f->selection.selectedAsset, 0);
    f->requestAssetRemoval("img");
    EXPECT_TRUE(f.project().assets.empty());
    EXPECT_EQ(f->selection.selectedAsset, -1);
    EXPECT_TRUE(std::filesystem::exists(root / "assets/img.png")); // only the record goes
    EXPECT_EQ(f->document.logLines.back(), "[info] Asset removed");
    std::filesystem::remove(outside);
}

TEST(Deleting, RevealOpensTheContainingFolderOrLogs)
{
    Project project;
    project.assets = {{.id = "missing", .source = "assets/gone.png"},
                      {.id = "file", .source = "assets/here.png"}};
    RuntimeFixture f(std::move(project));
    std::vector<std::filesystem::path> opened;
    bool launchWorks = true;
    f->services.openFolder = [&](const std::filesystem::path& folder) {
        opened.push_back(folder);
        return launchWorks;
    };
    const std::filesystem::path root = f->projectDirectory();
    touch(root / "assets/here.png");
    f->revealAssetInExplorer("missing");
    f->revealAssetInExplorer("file");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (root / "assets").lexically_normal());
    EXPECT_EQ(opened[1], (root / "assets").lexically_normal());
    launchWorks = false;
    f->revealAssetInExplorer("file");
    EXPECT_EQ(f->document.logLines.back(), "[warning] Explorer could not open asset path: " + (root / "assets").string());
    f->revealAssetInExplorer("unknown");
    EXPECT_EQ(opened.size(), 3u);
}

} // namespace
} // namespace kavro_engine
