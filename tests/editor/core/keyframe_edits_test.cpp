// Keyframe editing through the runtime and its pure pieces: keying from the Inspector, the legacy
// transform key, tangent modes, deleting selected keys, and the keyframe clipboard.

#include "editor/core/runtime.hpp"
#include "support/log_lines.hpp"

#include "editor/core/runtime_fixture.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Drives keyframe edits on a small project and checks the tracks, selection, undo stack and log
// they leave. The runtime acts on the selected scene and the playhead, so a test selects first,
// sets sceneTime in seconds and then calls the edit; keys are stored in ticks, 6000 to the second.
// The value, tangent and key-writing functions are also tested alone on plain data. The clipboard
// tests copy within one scene or between two and look at ids, times and curve settings.
Project oneObjectProject()
{
    Project project;
    Scene scene = makeScene("a", 10.0f);
    scene.objects = {makeObject("object-1", "One", "mesh"), makeObject("object-2", "Two")};
    project.scenes = {scene};
    project.sequence = {makeEntry("a", 0)};
    return project;
}

// The scene comes first because the object index counts within the selected scene.
void selectFirstObject(RuntimeFixture& f)
{
    f->selectScene(0);
    f->selectObject(0);
}

// Sets the first of the four value components and leaves the others at zero.
Keyframe keyAt(int64_t tick, float x)
{
    return makeEditorKeyframe(tick, {x, 0.0f, 0.0f, 0.0f});
}

TEST(KeyframeEdits, KeyingOpacityResolvesDrawSettingsAndOverrides)
{
    RuntimeFixture f(oneObjectProject());
    selectFirstObject(f);
    // Two seconds at 6000 ticks each give the 12000 expected in the selection below.
    f->timeline.sceneTime = 2.0f;
    f->keyframeSelectedObjectProperty(AnimatedProperty::Opacity);

    const SceneObject& object = f.project().scenes[0].objects[0];
    // Besides writing the key, keying must list opacity among the object's own overrides.
    EXPECT_NE(std::find(object.drawOverrides.begin(), object.drawOverrides.end(), "opacity"),
              object.drawOverrides.end());
    const auto& tracks = f.project().scenes[0].tracks;
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].property, AnimatedProperty::Opacity);
    // The id is generated, so only its prefix is fixed.
    EXPECT_EQ(tracks[0].id.rfind("track", 0), 0u);
    ASSERT_EQ(tracks[0].keyframes.size(), 1u);
    EXPECT_FLOAT_EQ(tracks[0].keyframes[0].value[0], object.draw.opacity);
    EXPECT_EQ(f->selection.selectedTrackId, tracks[0].id);
    // The new key becomes the whole selection. A selected key is named by track id and tick, not
    // by its index, which shifts when keys are inserted.
    EXPECT_EQ(f->selection.selectedKeyframes, (std::vector<SelectedKeyframe>{{tracks[0].id, 12000}}));
    EXPECT_EQ(f->undoHistory.undoStack.size(), 1u);
}

TEST(KeyframeEdits, SameTickTwiceKeepsOneKeyWithItsCurveSettings)
{
    std::vector<Keyframe> keys;
    writeKeyframeValue(keys, 600, {1.0f, 0.0f, 0.0f, 0.0f});
    keys[0].outInterpolation = KeyframeInterpolation::Cubic;
    keys[0].tangentMode = TangentMode::Broken;
    // A second write at an occupied tick replaces the value and leaves the interpolation and
    // tangent mode set above.
    writeKeyframeValue(keys, 600, {2.0f, 0.0f, 0.0f, 0.0f});
    // Written last but sorted to the front by tick, so the key at 600 moves to index 1.
    writeKeyframeValue(keys, 0, {3.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].timeTick, 0);
    EXPECT_FLOAT_EQ(keys[1].value[0], 2.0f);
    EXPECT_EQ(keys[1].outInterpolation, KeyframeInterpolation::Cubic);
    EXPECT_EQ(keys[1].tangentMode, TangentMode::Broken);
    // A key that did not exist before starts out linear with automatic tangents.
    EXPECT_EQ(keys[0].inInterpolation, KeyframeInterpolation::Linear);
    EXPECT_EQ(keys[0].tangentMode, TangentMode::Auto);
}

TEST(KeyframeEdits, TransformKeysTracksAndOneLegacyKey)
{
    RuntimeFixture f(oneObjectProject());
    selectFirstObject(f);
    f->timeline.sceneTime = 1.0f;
    f.project().scenes[0].objects[0].transform.position = {1.0f, 2.0f, 3.0f};
    f->keyframeSelectedObjectTransform();
    f->timeline.sceneTime = 1.0005f; // within 0.001 s of the legacy key, but a later tick
    f.project().scenes[0].objects[0].transform.position = {4.0f, 5.0f, 6.0f};
    f->keyframeSelectedObjectTransform();

    const Scene& scene = f.project().scenes[0];
    // The two storages treat the second key differently. The older list compares seconds with a
    // tolerance and replaces its key; the tracks compare ticks, and 1.0005 s is tick 6003 against
    // 6000, so they get a second key.
    ASSERT_EQ(scene.objects[0].transformKeyframes.size(), 1u);
    EXPECT_EQ(scene.objects[0].transformKeyframes[0].value.position, (Vec3{4.0f, 5.0f, 6.0f}));
    // Keying the transform fills three tracks in a fixed order, from position to scale.
    ASSERT_EQ(scene.tracks.size(), 3u);
    EXPECT_EQ(scene.tracks[0].property, AnimatedProperty::Position);
    EXPECT_EQ(scene.tracks[2].property, AnimatedProperty::Scale);
    ASSERT_EQ(scene.tracks[0].keyframes.size(), 2u);
    EXPECT_EQ(scene.tracks[0].keyframes[1].timeTick, 6003);
    EXPECT_FLOAT_EQ(scene.tracks[0].keyframes[1].value[2], 6.0f);
    // Unlike keying a single property, keying the transform does not select the new keys.
    EXPECT_TRUE(f->selection.selectedKeyframes.empty());
}

TEST(KeyframeEdits, PropertyValues)
{
    SceneObject object;
    object.draw.start = 1.0f;
    object.draw.duration = 0.0f;
    // A duration of zero has no fraction to compute; at 1.5 s, past the start at 1 s, the drawing
    // counts as complete.
    EXPECT_FLOAT_EQ(objectPropertyValue(object, AnimatedProperty::DrawProgress, 1.5f)[0], 1.0f);
    EXPECT_FLOAT_EQ(objectPropertyValue(object, AnimatedProperty::EffectAmount, 0.0f)[0], 1.0f);
    // A property that objects do not have gives four zeros, not an error. The layer, camera and
    // hand lookups below do the same.
    EXPECT_EQ(objectPropertyValue(object, AnimatedProperty::VisualFibers, 0.0f), (KeyframeValue{}));

    SceneVisualLayer layer;
    layer.hole.center = {0.25f, 0.5f, 9.0f};
    // The hole's centre is keyed in two components, so the 9 in the third is dropped.
    EXPECT_EQ(visualLayerPropertyValue(layer, AnimatedProperty::VisualHoleCenter),
              (KeyframeValue{0.25f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(visualLayerPropertyValue(layer, AnimatedProperty::VisualFiberColorB),
              (KeyframeValue{1.0f, 0.2f, 0.86f, 1.0f}));
    EXPECT_EQ(visualLayerPropertyValue(layer, AnimatedProperty::Position), (KeyframeValue{}));

    SceneContentState content;
    content.camera.positionSmoothing = 0.4f;
    content.camera.lookAhead = {1.0f, 2.0f, 3.0f};
    content.hand.jitter = 0.7f;
    EXPECT_FLOAT_EQ(sceneContentPropertyValue(content, SceneContentTarget::Camera, SceneContentProperty::Smoothing)[0],
                    0.4f);
    EXPECT_EQ(sceneContentPropertyValue(content, SceneContentTarget::Camera, SceneContentProperty::LookAhead),
              (KeyframeValue{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(sceneContentPropertyValue(content, SceneContentTarget::Camera, SceneContentProperty::Scale),
              (KeyframeValue{}));
    EXPECT_FLOAT_EQ(sceneContentPropertyValue(content, SceneContentTarget::Hand, SceneContentProperty::Jitter)[0],
                    0.7f);
    EXPECT_EQ(sceneContentPropertyValue(content, SceneContentTarget::Hand, SceneContentProperty::Zoom),
              (KeyframeValue{}));
}

TEST(KeyframeEdits, TangentModes)
{
    std::vector<Keyframe> keys = {keyAt(0, 0.0f), keyAt(6000, 1.0f), keyAt(18000, 4.0f)};
    applyTangentMode(keys, 1, TangentMode::Auto, 0);
    // The automatic tangent is the slope per second between the two neighbours: the value goes
    // from 0 to 4 while the ticks go from 0 to 18000, which is 3 s, so 4/3.
    EXPECT_FLOAT_EQ(keys[1].inTangent[0], 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(keys[1].outTangent[0], 4.0f / 3.0f);
    applyTangentMode(keys, 0, TangentMode::Auto, 0);
    // The first key has a neighbour on one side only, so its slope runs to that one: 1 in 1 s.
    EXPECT_FLOAT_EQ(keys[0].outTangent[0], 1.0f);

    std::vector<Keyframe> single = {keyAt(0, 5.0f)};
    // A lone key has no neighbours to take a slope from; the leftover 9 must become 0.
    single[0].inTangent[0] = 9.0f;
    applyTangentMode(single, 0, TangentMode::Auto, 0);
    EXPECT_FLOAT_EQ(single[0].inTangent[0], 0.0f);

    keys[2].inTangent[1] = 1.0f;
    keys[2].outTangent[1] = 3.0f;
    // Aligning gives both sides the mean of 1 and 3. The last argument picks the value component,
    // here the second.
    applyTangentMode(keys, 2, TangentMode::Aligned, 1);
    EXPECT_FLOAT_EQ(keys[2].inTangent[1], 2.0f);
    EXPECT_FLOAT_EQ(keys[2].outTangent[1], 2.0f);
    applyTangentMode(keys, 2, TangentMode::Broken, 1);
    EXPECT_EQ(keys[2].tangentMode, TangentMode::Broken);
    // Breaking the tangents only lets the sides differ from now on; the values stay as they were.
    EXPECT_FLOAT_EQ(keys[2].outTangent[1], 2.0f);
}

TEST(KeyframeEdits, DeleteSelectedRemovesOnlyThoseInTheSelectedScene)
{
    Project project = oneObjectProject();
    project.scenes[0].tracks = {
        {.id = "t1", .objectId = "object-1", .keyframes = {keyAt(0, 0), keyAt(10, 1), keyAt(20, 2)}},
        {.id = "t2", .objectId = "object-2", .keyframes = {keyAt(10, 0)}}};
    Scene other = makeScene("b", 1.0f);
    other.tracks = {{.id = "t9", .keyframes = {keyAt(5, 0)}}};
    project.scenes.push_back(other);
    RuntimeFixture f(std::move(project));
    f->selectScene(0);
    // The last entry names a key in the other scene. It must survive the deletion, although the
    // selection is cleared as a whole.
    f->selection.selectedKeyframes = {{"t1", 10}, {"t2", 10}, {"t9", 5}};
    f->deleteSelectedKeyframes();
    const auto& tracks = f.project().scenes[0].tracks;
    ASSERT_EQ(tracks[0].keyframes.size(), 2u);
    EXPECT_EQ(tracks[0].keyframes[1].timeTick, 20);
    // A track that loses its last key stays in the scene, empty.
    EXPECT_TRUE(tracks[1].keyframes.empty());
    EXPECT_EQ(f.project().scenes[1].tracks[0].keyframes.size(), 1u);
    EXPECT_TRUE(f->selection.selectedKeyframes.empty());
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Timeline keyframes deleted");
}

TEST(KeyframeClipboard, PastesRelativeToPlayheadAndReplacesWhole)
{
    Project project = oneObjectProject();
    Keyframe special = keyAt(18000, 7.0f);
    special.outInterpolation = KeyframeInterpolation::Step;
    special.tangentMode = TangentMode::Broken;
    project.scenes[0].tracks = {{.id = "t1", .objectId = "object-1", .keyframes = {keyAt(12000, 1.0f)}},
                                {.id = "t2", .objectId = "object-2", .keyframes = {special}}};
    RuntimeFixture f(std::move(project));
    f->selectScene(0);
    // There is no key at tick 99, so this entry is skipped and two keys are copied.
    f->selection.selectedKeyframes = {{"t1", 12000}, {"t2", 18000}, {"t2", 99}};
    f->copySelectedKeyframes();
    ASSERT_EQ(f->keyframeClipboard.size(), 2u);
    // Ticks are stored relative to the earliest copied key: 18000 - 12000 = 6000.
    EXPECT_EQ(f->keyframeClipboard[1].keyframe.timeTick, 6000);

    auto& occupied = f.project().scenes[0].tracks[1].keyframes;
    occupied.insert(occupied.begin(), keyAt(9000, 0.0f)); // the target tick holds a key
    // Half a second is tick 3000, so the copied offsets 0 and 6000 land on 3000 and 9000.
    f->timeline.sceneTime = 0.5f;
    f->pasteKeyframes();
    const auto& tracks = f.project().scenes[0].tracks;
    EXPECT_EQ(f->selection.selectedKeyframes, (std::vector<SelectedKeyframe>{{"t1", 3000}, {"t2", 9000}}));
    EXPECT_EQ(f->selection.selectedTrackId, "t2");
    ASSERT_EQ(tracks[0].keyframes.size(), 2u);
    EXPECT_EQ(tracks[0].keyframes[0].timeTick, 3000);
    // The key at 9000 was replaced, not joined by another. The paste brings the whole key, step
    // and broken tangents included, where writeKeyframeValue would have kept the old key's
    // settings.
    ASSERT_EQ(tracks[1].keyframes.size(), 2u);
    EXPECT_EQ(tracks[1].keyframes[0].timeTick, 9000);
    EXPECT_FLOAT_EQ(tracks[1].keyframes[0].value[0], 7.0f);
    EXPECT_EQ(tracks[1].keyframes[0].outInterpolation, KeyframeInterpolation::Step);
    EXPECT_EQ(tracks[1].keyframes[0].tangentMode, TangentMode::Broken);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Timeline keyframes pasted");
}

TEST(KeyframeClipboard, AllTargetsMissingRecordsUndoButMarksNothing)
{
    RuntimeFixture f(oneObjectProject());
    f->selectScene(0);
    f->keyframeClipboard = {{"gone", AnimatedProperty::Opacity, keyAt(0, 1.0f)}};
    // Cleared here so that only the paste could set it again.
    f->document.hasUnsavedChanges = false;
    f->pasteKeyframes();
    // The undo snapshot is recorded even though no target track is found, so an undo step exists
    // that changes nothing.
    EXPECT_EQ(f->undoHistory.undoStack.size(), 1u);
    EXPECT_FALSE(f->document.hasUnsavedChanges);
    EXPECT_TRUE(f.project().scenes[0].tracks.empty());
}

TEST(SceneContentClipboard, HandPasteKeepsCameraTracksWithNewIds)
{
    Project project = oneObjectProject();
    project.scenes[0].content.hand.jitter = 0.9f;
    project.scenes[0].content.tracks = {{.id = "h1", .target = SceneContentTarget::Hand},
                                        {.id = "c1", .target = SceneContentTarget::Camera}};
    Scene target = makeScene("b", 2.0f);
    target.content.tracks = {{.id = "h2", .target = SceneContentTarget::Hand},
                             {.id = "c2", .target = SceneContentTarget::Camera}};
    project.scenes.push_back(target);
    RuntimeFixture f(std::move(project));

    f->copySceneContent(f.project().scenes[0], SceneContentTarget::Hand);
    f->pasteAllSceneContent(f.project().scenes[1]); // no background or camera copied yet
    // The paste of all content does nothing while part of it has not been copied, so the scene's
    // own hand track is still there.
    EXPECT_EQ(f.project().scenes[1].content.tracks[0].id, "h2");
    f->pasteSceneContent(f.project().scenes[1], SceneContentTarget::Hand);
    // Pasting a second time must replace the hand track from the first paste, or the two tracks
    // expected below would be three.
    f->pasteSceneContent(f.project().scenes[1], SceneContentTarget::Hand);
    const SceneContent& content = f.project().scenes[1].content;
    EXPECT_FLOAT_EQ(content.hand.jitter, 0.9f);
    ASSERT_EQ(content.tracks.size(), 2u);
    // The camera track is kept and comes first; the pasted hand track follows it.
    EXPECT_EQ(content.tracks[0].id, "c2");
    EXPECT_EQ(content.tracks[1].target, SceneContentTarget::Hand);
    // The source scene still holds "h1", so the copy needs an id of its own.
    EXPECT_NE(content.tracks[1].id, "h1");
    const std::vector<std::string> log = shownLines(f->document.logLines);
    // Searches the whole log because the pastes come after the copy and its line need not be the
    // last.
    EXPECT_NE(std::find(log.begin(), log.end(), "[info] Hand content copied"), log.end());
}

} // namespace
} // namespace kavro_engine
