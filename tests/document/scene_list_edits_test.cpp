/*
 * Checks edits to a project's list of scenes, the sequence rebuilt from that list, track lookups,
 * and the path tests used for folders and file names. The list edits tried here return whether
 * they succeeded and hand an index back through a reference, which a refused delete or move leaves
 * untouched. Scenes, objects and layers are tied to tracks and sequence entries by id and not by
 * position, so moving or duplicating a scene has to keep those ids consistent. Each test builds
 * its own records, so none depends on another having run.
 */
#include "document/path_inside_folder.hpp"
#include "document/project_records.hpp"
#include "document/ticks.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Builds the scenes through createScene, so ids and names are the ones the project itself assigns,
// and then sets the durations: {1, 2, 3} gives scenes 0 to 2 lasting 1, 2 and 3 seconds.
Project projectOfScenes(std::initializer_list<float> durations)
{
    Project project;
    for (const float duration : durations) {
        const int index = project.createScene();
        project.scenes[static_cast<size_t>(index)].duration = duration;
    }
    return project;
}

// Deleting reports the index to select next, or -1 when the list has become empty.
TEST(SceneListEditsTest, CreateNamesByCountAndDeleteChoosesNeighbour)
{
    Project project = projectOfScenes({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(project.scenes[0].name, "Scene 1");
    EXPECT_EQ(project.scenes[2].name, "Scene 3");
    EXPECT_NE(project.scenes[0].id, project.scenes[1].id);

    // 99 is a marker: index 3 is one past the last of three scenes, so the delete is refused and
    // the marker must remain.
    int next = 99;
    EXPECT_FALSE(project.deleteScene(3, next));
    EXPECT_EQ(next, 99);
    ASSERT_TRUE(project.deleteScene(2, next)); // the last selects the new last
    EXPECT_EQ(next, 1);
    ASSERT_TRUE(project.deleteScene(0, next)); // the first selects the new first
    EXPECT_EQ(next, 0);
    ASSERT_TRUE(project.deleteScene(0, next)); // the only one leaves none
    EXPECT_EQ(next, -1);
    // The number in the name follows the current count. A running counter would give "Scene 4"
    // here, after three earlier creations.
    EXPECT_EQ(project.createScene(), 0);
    EXPECT_EQ(project.scenes[0].name, "Scene 1");
}

// The second argument is an offset from the scene's current place. A target of 0 - 1 = -1 or 1 + 1
// = 2 lies outside a list of two, and index 5 does not exist, so these calls are refused.
TEST(SceneListEditsTest, MoveStaysInsideTheList)
{
    Project project = projectOfScenes({1.0f, 2.0f});
    const std::string first = project.scenes[0].id;
    int moved = -7;
    EXPECT_FALSE(project.moveScene(0, -1, moved));
    EXPECT_FALSE(project.moveScene(1, 1, moved));
    EXPECT_FALSE(project.moveScene(5, -1, moved));
    EXPECT_EQ(moved, -7);
    ASSERT_TRUE(project.moveScene(0, 1, moved));
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(project.scenes[1].id, first);
}

// The copy gets ids of its own for objects and layers, so tracks that name them have to be pointed
// at the new ids, or they would still animate the source's.
TEST(SceneListEditsTest, DuplicateRemapsTracksAndKeepsContentTrackIds)
{
    Project project = projectOfScenes({2.0f});
    AssetRecord mesh{.id = "mesh", .name = "Mesh", .type = AssetKind::Obj};
    AssetRecord depth{.id = "depth", .name = "Depth", .type = AssetKind::DepthSequence};
    int objectIndex = -1;
    int layerIndex = -1;
    // The single number 2.5 becomes the scale on each axis. The same Obj asset is then refused as
    // a visual layer, while the depth sequence is accepted.
    ASSERT_TRUE(project.addObjectToScene(0, mesh, 2.5f, objectIndex));
    EXPECT_FALSE(project.addVisualLayerToScene(0, mesh, layerIndex));
    ASSERT_TRUE(project.addVisualLayerToScene(0, depth, layerIndex));
    Scene& source = project.scenes[0];
    EXPECT_EQ(source.objects[0].transform.scale, (Vec3{2.5f, 2.5f, 2.5f}));
    EXPECT_EQ(source.objects[0].assetId, "mesh");
    EXPECT_FLOAT_EQ(source.visualLayers[0].duration, 2.0f);
    // Three kinds of target: an object, a visual layer, and an id that belongs to nothing in this
    // scene.
    source.tracks.push_back({.id = "t1", .objectId = source.objects[0].id});
    source.tracks.push_back(
        {.id = "t2", .objectId = source.visualLayers[0].id, .property = AnimatedProperty::VisualFibers});
    source.tracks.push_back({.id = "t3", .objectId = "elsewhere"});
    source.content.tracks.push_back({.id = "content_1"});
    // Taken by value, because source refers into the container that the duplicate is added to. The
    // checks after the call use this copy and index project.scenes again.
    const Scene before = source;

    int copyIndex = -1;
    ASSERT_TRUE(project.duplicateScene(0, copyIndex));
    ASSERT_EQ(copyIndex, 1);
    EXPECT_EQ(project.scenes[0], before);
    const Scene& copy = project.scenes[1];
    EXPECT_EQ(copy.name, before.name + " Copy");
    EXPECT_NE(copy.objects[0].id, before.objects[0].id);
    EXPECT_NE(copy.visualLayers[0].id, before.visualLayers[0].id);
    EXPECT_EQ(copy.tracks[0].objectId, copy.objects[0].id);
    EXPECT_EQ(copy.tracks[1].objectId, copy.visualLayers[0].id);
    // An id with no counterpart in the scene cannot be remapped and is kept as it is.
    EXPECT_EQ(copy.tracks[2].objectId, "elsewhere");
    // The tracks' own ids are renewed too, including the one whose target was left alone. Content
    // tracks keep theirs.
    for (size_t i = 0; i < copy.tracks.size(); ++i)
        EXPECT_NE(copy.tracks[i].id, before.tracks[i].id);
    EXPECT_EQ(copy.content.tracks[0].id, "content_1");
}

// A new layer takes the scene's duration but at least 0.1 seconds: 0.05 becomes 0.1, while the 2
// second scene in the test above gives 2.
TEST(SceneListEditsTest, VisualLayerDurationHasAFloor)
{
    Project project = projectOfScenes({0.05f});
    int layerIndex = -1;
    ASSERT_TRUE(project.addVisualLayerToScene(0, {.id = "d", .type = AssetKind::DepthSequence}, layerIndex));
    EXPECT_FLOAT_EQ(project.scenes[0].visualLayers[0].duration, 0.1f);
}

TEST(SceneListEditsTest, RebuiltSequenceFollowsSceneOrderEndToEnd)
{
    Project project = projectOfScenes({1.0f, 2.0f, 3.0f});
    const int64_t d1 = secondsToTicks(1.0);
    const int64_t d2 = secondsToTicks(2.0);
    const int64_t d3 = secondsToTicks(3.0);
    // Entries find their scene by id, so they stay attached through the move below. They cover a
    // custom duration of 0, two entries for one scene and an id without a scene, while the first
    // scene has no entry at all.
    project.sequence = {
        {.sceneId = project.scenes[1].id,
         .inTick = -5,
         .durationTick = 0,
         .speed = 0.0f,
         .durationMode = SequenceDurationMode::Custom},
        {.sceneId = project.scenes[2].id, .durationTick = d3, .durationMode = SequenceDurationMode::Legacy},
        {.sceneId = project.scenes[2].id, .durationTick = 42, .durationMode = SequenceDurationMode::Custom},
        {.sceneId = "gone"},
    };
    int moved = -1;
    ASSERT_TRUE(project.moveScene(0, 1, moved)); // order: 2 s, 1 s, 3 s
    project.rebuildSequenceEntries();

    // Four entries become three, one for each scene: the second duplicate and "gone" are dropped,
    // and the scene without an entry receives one.
    ASSERT_EQ(project.sequence.size(), 3u);
    EXPECT_EQ(project.sequence[0].sceneId, project.scenes[0].id);
    EXPECT_EQ(project.sequence[0].startTick, 0);
    EXPECT_EQ(project.sequence[1].startTick, d2);
    // Start ticks are the running sum of the durations before them: 0, then 2 seconds, then 2 + 1
    // = 3 seconds.
    EXPECT_EQ(project.sequence[2].startTick, d2 + d1);
    // custom of 0 takes the scene's duration and stays custom, with repaired in point and speed
    EXPECT_EQ(project.sequence[0].durationTick, d2);
    EXPECT_EQ(project.sequence[0].durationMode, SequenceDurationMode::Custom);
    EXPECT_EQ(project.sequence[0].inTick, 0);
    EXPECT_FLOAT_EQ(project.sequence[0].speed, 0.001f);
    // the first of two entries counts; legacy equal to the scene becomes auto
    EXPECT_EQ(project.sequence[2].durationMode, SequenceDurationMode::Auto);
    EXPECT_EQ(project.sequence[2].durationTick, d3);
    EXPECT_EQ(project.sequence[1].durationMode, SequenceDurationMode::Auto);

    // The other legacy case: 1234 ticks differ from the scene's own duration, so the entry turns
    // custom and keeps its number instead of becoming auto.
    project.sequence[2].durationMode = SequenceDurationMode::Legacy;
    project.sequence[2].durationTick = 1234;
    project.rebuildSequenceEntries();
    EXPECT_EQ(project.sequence[2].durationMode, SequenceDurationMode::Custom);
    EXPECT_EQ(project.sequence[2].durationTick, 1234);
}

// Lookups return a pointer to the first match, or null. The id "a" occurs twice and gives the
// first track, and it is not found among the content tracks, which are searched separately.
TEST(SceneListEditsTest, TrackLookups)
{
    Scene scene;
    scene.visualLayers.push_back({.id = "layer"});
    scene.tracks = {{.id = "a", .objectId = "layer", .property = AnimatedProperty::VisualFibers},
                    {.id = "a", .objectId = "other"}};
    scene.content.tracks = {{.id = "c"}};
    EXPECT_EQ(scene.findTrack("a"), &scene.tracks[0]);
    EXPECT_EQ(scene.findTrack("zz"), nullptr);
    EXPECT_EQ(scene.findContentTrack("c"), &scene.content.tracks[0]);
    EXPECT_EQ(scene.findContentTrack("a"), nullptr);
    // A layer's track must match both the layer's id and the property, so asking for
    // VisualFeedback on the same layer finds nothing.
    EXPECT_EQ(scene.findVisualLayerTrack(scene.visualLayers[0], AnimatedProperty::VisualFibers), &scene.tracks[0]);
    EXPECT_EQ(scene.findVisualLayerTrack(scene.visualLayers[0], AnimatedProperty::VisualFeedback), nullptr);
}

// The folder itself counts as inside, and a trailing slash on the root makes no difference.
TEST(PathInsideDirectoryTest, LexicalTable)
{
    struct Case {
        const char* root;
        const char* candidate;
        bool inside;
    };
    // "/p/projectx/a" begins with the same characters as the root but differs in a whole path
    // component, so it is outside. Dots are resolved before comparing: "/p/project/cache/../../x"
    // comes to "/p/x", while "a/../b" stays within the root.
    const Case cases[] = {
        {"/p/project", "/p/project/cache/x", true},
        {"/p/project/", "/p/project/a/../b", true},
        {"/p/project", "/p/project", true},
        {"/p/project", "/p/project/.", true},
        {"/p/project", "/p/project/../other", false},
        {"/p/project", "/p/projectx/a", false},
        {"/p/project", "/elsewhere/a", false},
        {"/p/project", "relative/a", false},
        {"/p/project", "/p/project/cache/../../x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPathInsideDirectory(c.root, c.candidate), c.inside) << c.candidate;
}

TEST(PathInsideDirectoryTest, PlainFileNames)
{
    for (const char* name : {"tree_1", "a.b", "x y"})
        EXPECT_TRUE(isPlainFileName(name)) << name;
    // Both kinds of slash and the colon are refused on whatever platform the test runs, as are the
    // empty name and names made up of dots alone. A dot between letters, as in "a.b", is accepted.
    for (const char* name : {"", ".", "..", "../..", "a/b", "a\\b", "c:x"})
        EXPECT_FALSE(isPlainFileName(name)) << name;
}

} // namespace
} // namespace kavro_engine
