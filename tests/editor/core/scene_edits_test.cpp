// Scene list commands, placement sizes, and deleting objects, layers and assets with their files.

#include "editor/core/runtime.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"

#include "editor/core/runtime_fixture.hpp"
#include "procedural/test_generators.hpp"
#include "support/depth_fixture.hpp"
#include "support/log_lines.hpp"

#include <gtest/gtest.h>

#include <future>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace kavro_engine {
namespace {

using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Makes the parent folders first because std::ofstream does not create them, and a failed open
// would go unnoticed here. The temporary stream closes at the end of its statement, so the
// one-byte file is on disk when the call returns.
void touch(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Both expected scales match fitting the mesh into half the canvas on the tighter axis. For bounds
// 1 x 1 that is the height, 360 / (720 * 0.36) = 1.389, as the width would allow 2.469. For bounds
// 4 x 1 it is the width, 640 / (720 * 0.36 * 4) = 0.617.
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
    // A mesh with a status text counts as failed even though it still holds vertices, and like a
    // null mesh it falls back to scale 1.
    PreviewMesh broken = square;
    broken.statusText = "unreadable";
    EXPECT_FLOAT_EQ(defaultPlacementScale(&broken, 1280, 720), 1.0f);
    EXPECT_FLOAT_EQ(defaultPlacementScale(nullptr, 1280, 720), 1.0f);
    // 120 frames at 24 fps last 5 s. A rate of zero must not end in a division by zero or an empty
    // layer, so the result is the small positive length 0.001.
    EXPECT_FLOAT_EQ(depthLayerDurationSeconds(120, 24.0f), 5.0f);
    EXPECT_FLOAT_EQ(depthLayerDurationSeconds(120, 0.0f), 0.001f);
}

// A unit square face; the loader fits it to bounds 1, which places at scale 1 / 0.72 in 1280 x 720.
void writeSquareObj(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    // The face spans 2 units, so a mesh that skipped the loader's fitting would be placed at 360 /
    // (720 * 0.36 * 2) = 0.694 instead of 1.389, and the tests using this file would notice.
    std::ofstream(file) << "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4\n";
}

// The asset's kind decides the path: an Obj becomes a scene object, a DepthSequence becomes a
// visual layer whose duration is read from its bundle. Each placement selects the new item and
// ends with its own log line.
TEST(SceneEdits, PlacingAssetsSizesSelectsAndLogs)
{
    Project project;
    project.settings.width = 1280;
    project.settings.height = 720;
    project.scenes = {makeScene("a", 8.0f)};
    project.sequence = {makeEntry("a", 0)};
    project.assets = {
        {.id = "square", .name = "Square", .type = AssetKind::Obj, .source = "assets/square.obj"},
        {.id = "walk", .name = "Walk", .type = AssetKind::DepthSequence, .source = "depth/sequence.kavrodepth.json"},
        {.id = "lost", .name = "Lost", .type = AssetKind::DepthSequence, .source = "depth/none.kavrodepth.json"}};
    // The fixture comes before the files because they are written below its project directory,
    // against which the relative asset sources are resolved.
    RuntimeFixture f(std::move(project));
    writeSquareObj(f->projectDirectory() / "assets/square.obj");
    test::BundleFixture walk;
    walk.field.frameCount = 120; // at 24 fps: 5 s
    std::filesystem::create_directories(f->projectDirectory() / "depth");
    test::writeBundle(f->projectDirectory() / "depth", walk);
    f->selectScene(0);

    f->addAssetToSelectedScene(0);
    // This reference is kept across the later placements. That works because they grow the lists
    // inside the scene and not the project's scene list, whose growth could move the scene.
    const Scene& scene = f.project().scenes[0];
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0].name, "Square");
    EXPECT_EQ(scene.objects[0].assetId, "square");
    EXPECT_NEAR(scene.objects[0].transform.scale.y, 1.0f / 0.72f, 1e-4f);
    EXPECT_EQ(f->selection.selectedObject, 0);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Object added to scene");

    f->addAssetToSelectedScene(1);
    ASSERT_EQ(scene.visualLayers.size(), 1u);
    EXPECT_FLOAT_EQ(scene.visualLayers[0].duration, 5.0f);
    EXPECT_EQ(f->selection.selectedVisualLayer, 0);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Visual layer added to scene");

    f->addAssetToSelectedScene(2); // unreadable: the layer keeps the scene's length, with a warning
    ASSERT_EQ(scene.visualLayers.size(), 2u);
    EXPECT_FLOAT_EQ(scene.visualLayers[1].duration, 8.0f);
    const std::vector<std::string> log = shownLines(f->document.logLines);
    // The warning is the line before the last, since the usual "added" line still follows it.
    // Searching backwards from position 0 tests for a prefix, so the rest of the message may vary.
    EXPECT_EQ(log[log.size() - 2].rfind("[warning] Depth sequence duration was not detected: ", 0), 0u);

    const size_t logged = log.size();
    f->addAssetToSelectedScene(3);
    f->addAssetToSelectedScene(-1);
    EXPECT_EQ(log.size(), logged);
    // One object and two layers make 3. The indices 3 and -1 lie just outside the list of three
    // assets and must add nothing.
    EXPECT_EQ(scene.objects.size() + scene.visualLayers.size(), 3u);
}

TEST(SceneEdits, ImportFromTheDialogSelectsTheLastNewAsset)
{
    Project project;
    project.scenes = {makeScene("a", 1.0f)};
    project.scenes[0].objects = {makeObject("o1", "One")};
    project.sequence = {makeEntry("a", 0)};
    RuntimeFixture f(std::move(project));
    test::TempDir elsewhere;
    writeSquareObj(elsewhere / "square.obj");
    // The dialog callback reads this list through a reference while it runs apart from the test's
    // thread, so it may be changed only before an import starts or after answered() has returned.
    std::vector<std::filesystem::path> chosen;
    f->services.importAssetsDialog = [&] { return chosen; };
    f->selectScene(0);
    f->selectObject(0);

    // An import takes two steps: the callback's answer becomes ready, then a poll takes it into
    // the project. Waiting first makes the outcome certain, because a poll that comes too early
    // takes nothing.
    const auto answered = [&] {
        f->importDialog.wait();
        f->pollImportAssetsDialog();
    };
    const size_t logged = f->document.logLines.size();
    // The list is still empty, which is how the dialog reports a cancel: no asset, and no log line
    // either.
    f->importAssetsFromDialog(); // cancelled
    answered();
    EXPECT_TRUE(f.project().assets.empty());
    EXPECT_EQ(f->document.logLines.size(), logged);

    // A path that cannot be imported does not stop the others: of these two, only the existing
    // file becomes an asset, and the selection lands on it at index 0.
    chosen = {elsewhere / "square.obj", elsewhere / "missing.obj"};
    f->importAssetsFromDialog();
    answered();
    ASSERT_EQ(f.project().assets.size(), 1u);
    EXPECT_EQ(f.project().assets[0].type, AssetKind::Obj);
    EXPECT_EQ(f->selection.selectedAsset, 0);
    EXPECT_TRUE(f->selection.assetInspector);
    // Object 0 was selected before the import, so -1 shows that selecting the new asset takes the
    // selection away from the object.
    EXPECT_EQ(f->selection.selectedObject, -1);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Asset library changed");
}

TEST(SceneEdits, TheImportDialogLeavesTheFramesRunningAndItsAnswerIsTakenLater)
{
    RuntimeFixture f(Project{});
    test::TempDir elsewhere;
    writeSquareObj(elsewhere / "square.obj");
    std::promise<void> closed;
    // The callback holds the future by value. A shared_future can be copied, so the callback can
    // be copied too, which a plain std::future would prevent.
    std::shared_future<void> closing = closed.get_future().share();
    int opened = 0;
    f->services.importAssetsDialog = [&, closing] {
        ++opened;
        closing.wait(); // the user is still choosing
        return std::vector<std::filesystem::path>{elsewhere / "square.obj"};
    };

    f->importAssetsFromDialog(); // returns while the dialog is open
    f->importAssetsFromDialog(); // a second press opens no second dialog
    f->pollImportAssetsDialog(); // a frame: nothing chosen yet
    EXPECT_TRUE(f.project().assets.empty());

    // This must come before the wait: the callback blocks until the promise is set, so the two
    // calls in the other order would wait for each other forever.
    closed.set_value();
    f->importDialog.wait();
    f->pollImportAssetsDialog();
    ASSERT_EQ(f.project().assets.size(), 1u);
    // The plain counter can be read here because the callback has finished and the wait above
    // orders its write before this read.
    EXPECT_EQ(opened, 1);
    // The poll has consumed the answer, so no dialog counts as open any more. While the future was
    // valid, the second press was ignored.
    EXPECT_FALSE(f->importDialog.valid());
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
    // The new scene starts where the first one ends: 1 s at 6000 ticks per second.
    EXPECT_EQ(f.project().sequence[1].startTick, 6000);
    const size_t logged = f->document.logLines.size();
    f->moveSelectedScene(1); // the last scene cannot move down
    EXPECT_EQ(f->document.logLines.size(), logged);
    // The selection follows the moved scene from index 1 to 0, so the deletion below removes the
    // created scene and leaves "a".
    f->moveSelectedScene(-1);
    EXPECT_EQ(f->selection.selectedScene, 0);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Scene order changed");
    f->deleteSelectedScene();
    EXPECT_EQ(f->selection.selectedScene, 0);
    EXPECT_EQ(f.project().sequence.size(), 1u);
    EXPECT_EQ(f.project().sequence[0].sceneId, "a");
}

// Tracks name their owner by id alone, and objects and layers share that field: t3 belongs to
// layer l1, the others to objects. Object o2 owns two tracks, t2 and t4, for different properties,
// so a deletion that stops at the first match is caught.
Project threeObjects()
{
    Project project;
    Scene scene = makeScene("a", 5.0f);
    scene.objects = {makeObject("o1", "1"), makeObject("o2", "2"), makeObject("o3", "3")};
    scene.visualLayers = {{.id = "l1"}};
    scene.tracks = {{.id = "t1", .objectId = "o1"},
                    {.id = "t2", .objectId = "o2"},
                    {.id = "t3", .objectId = "l1"},
                    {.id = "t4", .objectId = "o2", .property = AnimatedProperty::Scale},
                    {.id = "t5", .objectId = "o3"}};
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
    for (const TimelineTrack& track : f.project().scenes[0].tracks)
        ids.push_back(track.id);
    // Deleting o2 takes t2 and t4 together. The track t3 between them stays, as it hangs on the
    // layer, and the remaining order is unchanged.
    EXPECT_EQ(ids, (std::vector<std::string>{"t1", "t3", "t5"}));
    f->deleteObject(1); // the selected last one: the new last
    EXPECT_EQ(f->selection.selectedObject, 0);
    f->deleteObject(0);
    EXPECT_EQ(f->selection.selectedObject, -1);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Object deleted");
}

TEST(Deleting, VisualLayersFixTheSelectionAndDropTheirTracks)
{
    Project project = threeObjects();
    project.scenes[0].visualLayers = {{.id = "l1"}, {.id = "l2"}, {.id = "l3"}};
    project.scenes[0].tracks.push_back({.id = "t6", .objectId = "l3"});
    RuntimeFixture f(std::move(project));
    f->selectScene(0);
    f->selectVisualLayer(2);
    f->selection.selectedTrackId = "t6";
    f->selection.selectedKeyframes = {{"t6", 0}};
    f->deleteVisualLayer(0);
    EXPECT_EQ(f->selection.selectedVisualLayer, 1); // the same layer under its new index
    // The selected track t6 hangs on l3 and not on the deleted l1, yet the track and keyframe
    // selections are cleared all the same.
    EXPECT_TRUE(f->selection.selectedTrackId.empty());
    EXPECT_TRUE(f->selection.selectedKeyframes.empty());
    f->deleteVisualLayer(1); // the selected last one: the new last
    EXPECT_EQ(f->selection.selectedVisualLayer, 0);
    std::vector<std::string> ids;
    for (const TimelineTrack& track : f.project().scenes[0].tracks)
        ids.push_back(track.id);
    // l1 took t3 with it and l3 took t6. The four object tracks are untouched by layer deletions.
    EXPECT_EQ(ids, (std::vector<std::string>{"t1", "t2", "t4", "t5"}));
    f->deleteVisualLayer(0);
    EXPECT_EQ(f->selection.selectedVisualLayer, -1);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Visual layer deleted");
    f->deleteVisualLayer(0); // nothing left: nothing happens
    EXPECT_EQ(f.project().scenes[0].tracks.size(), 4u);
}

TEST(Deleting, AssetsInUseStay)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*use)(Project&);
    };
    // Each case puts the asset into one place from which a project can refer to it. A soundtrack
    // that is switched off still counts as a use.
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
        // Both ways in are tried, because for an asset that is not procedural the request itself
        // deletes at once, without the confirmation step that leads to deleteAsset.
        f->requestAssetRemoval("x");
        f->deleteAsset("x");
        EXPECT_EQ(f.project().assets.size(), 1u) << c.name;
    }
}

// A procedural asset owns a cache folder named after its id, and its source is a path from the
// project, so both could lead elsewhere. The ids ".." and "../.." would turn cache/procedural/<id>
// into the cache folder and the project root. The records must go, while files beyond the asset's
// own folder stay.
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

    // Index 3 is "img". Deleting the three assets before it has to bring the selection down to 0,
    // so that it still points at the same asset.
    f->selection.selectedAsset = 3;
    f->requestAssetRemoval("tree"); // procedural: asks first
    // The request only notes the id and the name for the question. The asset stays until
    // deleteAsset is called.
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
    // A raster asset is removed by the request alone, with nothing to confirm.
    f->requestAssetRemoval("img");
    EXPECT_TRUE(f.project().assets.empty());
    EXPECT_EQ(f->selection.selectedAsset, -1);
    EXPECT_TRUE(std::filesystem::exists(root / "assets/img.png")); // only the record goes
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Asset removed");
    // This file lies beside the project folder and not in it, so the test removes it itself.
    std::filesystem::remove(outside);
}

// A generator that runs until its job is cancelled, so a deletion meets a generation in flight.
ProceduralGenerationResult runUntilCancelled(const ProceduralAssetDefinition&, ProceduralGenerationContext& context)
{
    // Nothing but cancellation ends this loop. If deleting the asset did not cancel the job, its
    // result would not arrive and takeResults would come back short.
    while (!context.isCancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return test::oneTriangleResult();
}

// Gathers results in the order the tracker hands them out, sleeping 1 ms between tries, which
// gives up after at least 30 s. It may return fewer than count, or more when several finish
// together, so callers check the size before indexing.
std::vector<ProceduralJobResult> takeResults(ProceduralGenerationTracker& generations, size_t count)
{
    std::vector<ProceduralJobResult> results;
    // Bounded so that a job that never finishes fails the test instead of hanging it.
    for (int attempt = 0; attempt < 30000 && results.size() < count; ++attempt) {
        for (ProceduralJobResult& result : generations.takeCompleted())
            results.push_back(std::move(result));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return results;
}

TEST(Deleting, ProceduralAssetCancelsAndForgetsItsGeneration)
{
    Project project;
    project.assets = {{.id = "tree", .type = AssetKind::Procedural, .source = "tree.json"},
                      {.id = "text", .type = AssetKind::Procedural, .source = "text.json"}};
    RuntimeFixture f(std::move(project));
    const auto blocking = std::make_shared<test::TestGenerator>("tree", runUntilCancelled);
    const auto quick = std::make_shared<test::TestGenerator>("text");
    // Running, queued behind it for the same asset, and another asset's job after both.
    ProceduralGenerationTracker& generations = *f->generationTracker;
    const std::string running = generations.submitAssetJob("tree", blocking, {}, {});
    const std::string queued = generations.submitAssetJob("tree", blocking, {}, {});
    const std::string other = generations.submitAssetJob("text", quick, {}, {});
    f->pendingProceduralAssets = {"tree", "text"};
    // Placed by hand, as a finished mesh still waiting to be stored, so the test can see that
    // deletion drops it along with the pending id.
    f->pendingMeshCaches["tree"] = test::oneTriangleResult();

    f->deleteAsset("tree");
    // The map goes from job id to asset id. Both "tree" jobs are gone from it as soon as
    // deleteAsset returns, before their results have been collected.
    EXPECT_EQ(generations.assetJobs(), (std::unordered_map<std::string, std::string>{{other, "text"}}));
    EXPECT_FALSE(generations.assetState("tree"));
    EXPECT_TRUE(generations.assetState("text"));
    EXPECT_EQ(f->pendingProceduralAssets, (std::unordered_set<std::string>{"text"}));
    EXPECT_TRUE(f->pendingMeshCaches.empty());

    // Forgotten jobs still deliver a result, marked as cancelled, so three are expected and not
    // one. They come in the order of submission, and the "text" job behind them succeeds
    // untouched.
    const std::vector<ProceduralJobResult> results = takeResults(generations, 3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].jobId, running);
    EXPECT_TRUE(results[0].result.cancelled);
    EXPECT_EQ(results[1].jobId, queued);
    EXPECT_TRUE(results[1].result.cancelled);
    EXPECT_EQ(results[2].jobId, other);
    EXPECT_TRUE(results[2].result.succeeded());
}

// Returns the first match, or null if there is none. The pointer leads into scene.tracks, so
// adding or removing a track can leave it dangling; look it up again after such a change.
const TimelineTrack* trackOf(const Scene& scene, const std::string& objectId, AnimatedProperty property)
{
    for (const TimelineTrack& track : scene.tracks) {
        if (track.objectId == objectId && track.property == property) return &track;
    }
    return nullptr;
}

// Resetting a property does two things: it writes the default into the object and keys that value
// at the playhead, creating the track if needed. The default scale is computed from the asset's
// mesh, as on placement, and is not simply 1.
TEST(DefaultTransform, ResetReturnsToThePlacementScaleAndKeysThePlayhead)
{
    Project project;
    project.settings.width = 1280;
    project.settings.height = 720;
    Scene scene = makeScene("a", 10.0f);
    scene.objects = {makeObject("o1", "Square", "square"), makeObject("o2", "Loose", "no-such-asset")};
    project.scenes = {scene};
    project.sequence = {makeEntry("a", 0)};
    project.assets = {{.id = "square", .type = AssetKind::Obj, .source = "assets/square.obj"}};
    RuntimeFixture f(std::move(project));
    writeSquareObj(f->projectDirectory() / "assets/square.obj");
    f->selectScene(0);
    f->selectObject(0);
    f->timeline.sceneTime = 2.0f;

    const float placed = 1.0f / 0.72f;
    SceneObject& loose = f.project().scenes[0].objects[1];
    // This object's asset id is not in the project, so there is no mesh to measure and the scale
    // stays at 1.
    EXPECT_EQ(f->defaultObjectTransform(loose).scale, (Vec3{1.0f, 1.0f, 1.0f}));
    const Transform defaults = f->defaultObjectTransform(f.project().scenes[0].objects[0]);
    EXPECT_EQ(defaults.position, (Vec3{}));
    EXPECT_NEAR(defaults.scale.x, placed, 1e-4f);

    SceneObject& square = f.project().scenes[0].objects[0];
    // All three parts differ from their defaults, so each check below can tell a reset part from
    // one left alone.
    square.transform = {{1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f}, {3.0f, 3.0f, 3.0f}};
    f->resetObjectTransformProperty(square, AnimatedProperty::Opacity); // not a transform row: nothing at all
    EXPECT_TRUE(f.project().scenes[0].tracks.empty());
    EXPECT_EQ(f.project().scenes[0].objects[0].transform.scale, (Vec3{3.0f, 3.0f, 3.0f}));

    f->resetObjectTransformProperty(f.project().scenes[0].objects[0], AnimatedProperty::Scale);
    const SceneObject& reset = f.project().scenes[0].objects[0];
    EXPECT_NEAR(reset.transform.scale.z, placed, 1e-4f);
    // Resetting the scale leaves the position as it was set above.
    EXPECT_EQ(reset.transform.position, (Vec3{1.0f, 2.0f, 3.0f}));
    const TimelineTrack* scaleTrack = trackOf(f.project().scenes[0], "o1", AnimatedProperty::Scale);
    ASSERT_NE(scaleTrack, nullptr);
    ASSERT_EQ(scaleTrack->keyframes.size(), 1u);
    // The playhead stands at 2 s, and 2 * 6000 ticks = 12000.
    EXPECT_EQ(scaleTrack->keyframes[0].timeTick, 12000);
    EXPECT_NEAR(scaleTrack->keyframes[0].value[1], placed, 1e-4f);

    f->resetObjectTransformProperty(f.project().scenes[0].objects[0], AnimatedProperty::Position);
    EXPECT_EQ(f.project().scenes[0].objects[0].transform.position, (Vec3{}));
    // Looked up only after the second reset, which adds a track to the list and may move the
    // earlier ones. The pointer to the scale track is not used past that point.
    const TimelineTrack* positionTrack = trackOf(f.project().scenes[0], "o1", AnimatedProperty::Position);
    ASSERT_NE(positionTrack, nullptr);
    EXPECT_EQ(positionTrack->keyframes[0].value, (KeyframeValue{}));
}

// The asset's path decides the action: an existing file is shown in its folder, a folder is opened
// itself, and for a missing file its parent folder is opened. Both services are replaced by
// recorders, so no window appears.
TEST(Deleting, RevealShowsTheFileInItsFolderOrOpensTheFolderOrLogs)
{
    Project project;
    project.assets = {{.id = "missing", .source = "assets/gone.png"},
                      {.id = "file", .source = "assets/here.png"},
                      {.id = "folder", .source = "assets"}};
    RuntimeFixture f(std::move(project));
    std::vector<std::filesystem::path> opened;
    std::vector<std::filesystem::path> shown;
    // Both recorders read this flag through a reference when called, so changing it later makes
    // the next launch report failure.
    bool launchWorks = true;
    f->services.openFolder = [&](const std::filesystem::path& folder) {
        opened.push_back(folder);
        return launchWorks;
    };
    f->services.showFile = [&](const std::filesystem::path& file) {
        shown.push_back(file);
        return launchWorks;
    };
    const std::filesystem::path root = f->projectDirectory();
    touch(root / "assets/here.png");
    f->revealAssetInExplorer("missing");
    f->revealAssetInExplorer("file");
    f->revealAssetInExplorer("folder");
    // Paths compare by their parts and not by what they point to, so the expected ones need the
    // same normal form as those handed to the services.
    const std::filesystem::path folder = (root / "assets").lexically_normal();
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{folder, folder}));
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{(root / "assets/here.png").lexically_normal()});
    launchWorks = false;
    f->revealAssetInExplorer("file");
    // The expected path is joined part by part, since operator/ inserts the platform's own
    // separator while a slash inside a literal stays as written.
    EXPECT_EQ(logLineText(f->document.logLines.back()),
              "[warning] Explorer could not open asset path: " + (root / "assets" / "here.png").string());
    f->revealAssetInExplorer("unknown");
    // Two folders opened and two files shown, the failed launch included, make 4. The unknown id
    // reached neither service.
    EXPECT_EQ(opened.size() + shown.size(), 4u);
}

} // namespace
} // namespace kavro_engine
