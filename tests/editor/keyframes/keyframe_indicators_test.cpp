// The keying and deleting behind the Inspector's keyframe indicators, on a runtime without a window:
// legacy transform keys, content keys from the evaluated value, deleting every key of a property,
// and dropping a draw override together with its animation.

#include "document/document_constants.hpp"
#include "document/draw_setting_fields.hpp"
#include "document/project_normalization.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "support/log_lines.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// Every key gets the same value, as these tests care about where keys are and how many there are.
// Ticks run at 6000 to the second, so 12000 is 2 s.
TimelineTrack makeTrack(std::string id, std::string objectId, AnimatedProperty property,
                        std::initializer_list<int64_t> ticks)
{
    TimelineTrack track;
    track.id = std::move(id);
    track.objectId = std::move(objectId);
    track.property = property;
    for (const int64_t tick : ticks)
        track.keyframes.push_back(makeEditorKeyframe(tick, {1.0f, 0.0f, 0.0f, 0.0f}));
    return track;
}

// Legacy keys carry their time in seconds, unlike track keys, which count ticks. The other fields
// keep their defaults.
TransformKeyframe legacyKey(float time)
{
    TransformKeyframe key;
    key.time = time;
    return key;
}

// One scene "s" of 10 s holding object "o1" (selected).
Project projectWithObject(SceneObject object)
{
    Project project = createProject("Keys");
    Scene scene = test::makeScene("s", 10.0f);
    scene.objects = {std::move(object)};
    project.scenes = {std::move(scene)};
    return project;
}

// The scene comes first, since the object's index is meant within the selected scene.
void selectFirstObject(RuntimeFixture& f)
{
    f->selectScene(0);
    f->selectObject(0);
}

TEST(ObjectTrackLookup, FindsTheFirstTrackOfTheObjectAndProperty)
{
    Scene scene;
    // The order matters: another object's track stands in front, and two tracks match, so neither
    // the first entry nor the last match is the right answer.
    scene.tracks = {makeTrack("other", "o2", AnimatedProperty::Opacity, {0}),
                    makeTrack("first", "o1", AnimatedProperty::Opacity, {0}),
                    makeTrack("second", "o1", AnimatedProperty::Opacity, {6000})};
    // This object is not in the scene's list. The lookup needs no more than its id.
    const SceneObject object = test::makeObject("o1", "Pot");
    ASSERT_NE(scene.findObjectTrack(object, AnimatedProperty::Opacity), nullptr);
    EXPECT_EQ(scene.findObjectTrack(object, AnimatedProperty::Opacity)->id, "first");
    // A property without a track gives null, so callers have to check before they use the result.
    EXPECT_EQ(scene.findObjectTrack(object, AnimatedProperty::FillDelay), nullptr);
}

TEST(KeyframeIndicators, LegacyKeysCountAtThePlayheadWithinAMillisecondAndAreDeletedWithTheProperty)
{
    SceneObject object = test::makeObject("o1", "Pot");
    // The first key lies half a millisecond off the full second, to test the tolerance from both
    // sides.
    object.transformKeyframes = {legacyKey(1.0005f), legacyKey(3.0f)};
    RuntimeFixture f(projectWithObject(object));
    selectFirstObject(f);
    // Refers into the project and is not used after the undo at the end, which may replace the
    // object.
    const SceneObject& shown = f.project().scenes[0].objects[0];

    struct Case {
        float sceneTime;
        AnimatedProperty property;
        bool atPlayhead;
    };
    // Distances to the key at 1.0005 s: 0.0005 counts, 0.002 does not, 0.0009 does. Position,
    // rotation and scale share the legacy keys, while opacity never finds one there.
    const Case cases[] = {{1.0f, AnimatedProperty::Position, true},
                          {0.9985f, AnimatedProperty::Rotation, false},
                          {1.0014f, AnimatedProperty::Scale, true},
                          {1.0f, AnimatedProperty::Opacity, false},
                          {3.0f, AnimatedProperty::Position, true}};
    for (const Case& c : cases) {
        f->timeline.sceneTime = c.sceneTime;
        EXPECT_EQ(f->hasObjectKeyframeAtPlayhead(shown, c.property), c.atPlayhead) << c.sceneTime;
    }
    // Both legacy keys count for position whatever they hold, because each one stores a whole
    // transform.
    EXPECT_EQ(f->objectPropertyKeyCount(shown, AnimatedProperty::Position), 2u);
    EXPECT_EQ(f->objectPropertyKeyCount(shown, AnimatedProperty::Opacity), 0u);

    // A track of the property takes over from the legacy keys.
    f.project().scenes[0].tracks = {makeTrack("rot", "o1", AnimatedProperty::Rotation, {0}),
                                    makeTrack("pos", "o1", AnimatedProperty::Position, {0})};
    f->timeline.sceneTime = 1.0f;
    // The legacy key at 1.0005 s is still there, but the position track now decides, and its
    // single key is at tick 0.
    EXPECT_FALSE(f->hasObjectKeyframeAtPlayhead(shown, AnimatedProperty::Position));
    EXPECT_EQ(f->objectPropertyKeyCount(shown, AnimatedProperty::Position), 1u);

    f->selection.selectedTrackId = "pos";
    // Removes the position track and the legacy keys. As those are shared, rotation and scale lose
    // them as well, while the separate rotation track stays.
    f->deleteObjectPropertyKeyframes(0, "o1", AnimatedProperty::Position);
    const Scene& scene = f.project().scenes[0];
    EXPECT_TRUE(scene.objects[0].transformKeyframes.empty());
    ASSERT_EQ(scene.tracks.size(), 1u);
    EXPECT_EQ(scene.tracks[0].id, "rot");
    // The selected track was the deleted one, so the selection must not keep its id.
    EXPECT_TRUE(f->selection.selectedTrackId.empty());
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Object keyframes deleted");

    // Undo brings keys and track back (restoring also turns the legacy scale keys into a track).
    f->undo();
    EXPECT_EQ(f.project().scenes[0].objects[0].transformKeyframes.size(), 2u);
    EXPECT_NE(f.project().scenes[0].findTrack("pos"), nullptr);
}

TEST(KeyframeIndicators, DeletionsIgnoreMissingTargets)
{
    RuntimeFixture f(projectWithObject(test::makeObject("o1", "Pot")));
    selectFirstObject(f);
    // In turn: a scene index past the end, an unknown object, an unknown layer, and a hand
    // property that has no track. Each must return without marking the document or adding an undo
    // step.
    f->deleteObjectPropertyKeyframes(3, "o1", AnimatedProperty::Position);
    f->deleteObjectPropertyKeyframes(0, "gone", AnimatedProperty::Position);
    f->deleteVisualLayerPropertyKeyframes(0, "layer", AnimatedProperty::VisualFibers);
    f->deleteSceneContentPropertyKeyframes(0, SceneContentTarget::Hand, SceneContentProperty::Opacity);
    EXPECT_FALSE(f->document.hasUnsavedChanges);
    EXPECT_TRUE(f->undoHistory.undoStack.empty());
}

TEST(KeyframeIndicators, KeyingAHandPropertyWithoutTrackKeysTheEvaluatedValueAndSelectsTheTrack)
{
    RuntimeFixture f(projectWithObject(test::makeObject("o1", "Pot")));
    f->selectScene(0);
    f->timeline.sceneTime = 2.5f;
    // An object track and one of its keys are selected beforehand, to show that keying content
    // moves the selection over to the content track.
    f->selection.selectedTrackId = "some_track";
    f->selection.selectedKeyframes = {{"some_track", 0}};
    // What the view shows now differs from the scene's own value.
    f->playback.evaluation.content.hand.opacity = 0.25f;

    // The reference is used to the end, so no undo may run in this test.
    Scene& scene = f.project().scenes[0];
    // Creates the track and its first key. The value is the evaluated 0.25, so keying keeps what
    // the view shows at this moment.
    f->keyframeSceneContentProperty(scene, SceneContentTarget::Hand, SceneContentProperty::Opacity);

    ASSERT_EQ(scene.content.tracks.size(), 1u);
    const SceneContentTrack& track = scene.content.tracks[0];
    // Position 0 means the id starts with this text. What follows it is left open.
    EXPECT_EQ(track.id.rfind("content_track", 0), 0u) << track.id;
    EXPECT_EQ(track.target, SceneContentTarget::Hand);
    EXPECT_EQ(track.property, SceneContentProperty::Opacity);
    ASSERT_EQ(track.keyframes.size(), 1u);
    // 2.5 s at 6000 ticks to the second.
    EXPECT_EQ(track.keyframes[0].timeTick, 15000);
    EXPECT_FLOAT_EQ(track.keyframes[0].value[0], 0.25f);
    EXPECT_EQ(track.keyframes[0].inInterpolation, KeyframeInterpolation::Linear);
    EXPECT_EQ(f->selection.selectedContentTrackId, track.id);
    EXPECT_TRUE(f->selection.selectedTrackId.empty());
    EXPECT_TRUE(f->selection.selectedKeyframes.empty());
    EXPECT_TRUE(f->hasSceneContentKeyframeAtPlayhead(scene, SceneContentTarget::Hand, SceneContentProperty::Opacity));
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Scene content keyframe added");

    // An edit of the scene's own value rewrites the key at the playhead only.
    scene.content.hand.opacity = 0.75f;
    // Unlike keying, this takes the scene's own value: the key goes from the evaluated 0.25 to
    // 0.75.
    f->syncContentKeyframeAtPlayhead(scene, SceneContentTarget::Hand, SceneContentProperty::Opacity);
    EXPECT_FLOAT_EQ(scene.content.tracks[0].keyframes[0].value[0], 0.75f);
    // 4 s is tick 24000, where no key lies. The sync must not create one there, nor touch the key
    // at 15000.
    f->timeline.sceneTime = 4.0f;
    scene.content.hand.opacity = 0.5f;
    f->syncContentKeyframeAtPlayhead(scene, SceneContentTarget::Hand, SceneContentProperty::Opacity);
    EXPECT_FLOAT_EQ(scene.content.tracks[0].keyframes[0].value[0], 0.75f);
    EXPECT_EQ(scene.content.tracks[0].keyframes.size(), 1u);

    // Empties the list that track refers into, so track is not read after this.
    f->deleteSceneContentPropertyKeyframes(0, SceneContentTarget::Hand, SceneContentProperty::Opacity);
    EXPECT_TRUE(scene.content.tracks.empty());
    EXPECT_TRUE(f->selection.selectedContentTrackId.empty());
}

// Fill delay overridden at 5 s and animated by three keys; the project's profile says 1.25 s.
Project projectWithAnimatedFillDelay()
{
    SceneObject object = test::makeObject("o1", "Pot");
    // Differs from the profile's value, so a test can see which of the two is in force.
    object.draw.fillDelay = 5.0f;
    setDrawOverride(object, DrawSettingField::FillDelay, true);
    // A second override with its own track, which must survive when the fill delay is removed.
    setDrawOverride(object, DrawSettingField::Opacity, true);
    Project project = projectWithObject(object);
    project.settings.progressiveDrawProfiles[0].fillDelay = 1.25f;
    // Three keys are enough to make the removal ask first. They lie at 0, 1 and 2 s.
    project.scenes[0].tracks = {makeTrack("fill", "o1", AnimatedProperty::FillDelay, {0, 6000, 12000}),
                                makeTrack("opacity", "o1", AnimatedProperty::Opacity, {0, 6000})};
    return project;
}

TEST(DrawOverrideRemoval, WithThreeKeysWaitsForConfirmationThenDropsOverrideAndTrackInOneUndoStep)
{
    RuntimeFixture f(projectWithAnimatedFillDelay());
    selectFirstObject(f);
    // Changes nothing yet: it stores the removal as a pending callback together with the number of
    // keys at stake.
    f->resetSelectedObjectDrawOverride(DrawSettingField::FillDelay);

    const SceneObject& object = f.project().scenes[0].objects[0];
    EXPECT_TRUE(hasDrawOverride(object, DrawSettingField::FillDelay));
    EXPECT_EQ(f.project().scenes[0].tracks.size(), 2u);
    ASSERT_TRUE(f->pendingDeleteKeyframes);
    EXPECT_EQ(f->pendingDeleteKeyframeCount, 3u);

    // The callback is moved out and the member set to null before the call, as a moved-from
    // callback is not certain to be empty. The removal then runs with nothing pending.
    const auto confirm = std::move(f->pendingDeleteKeyframes);
    f->pendingDeleteKeyframes = nullptr;
    confirm();
    const SceneObject& after = f.project().scenes[0].objects[0];
    EXPECT_FALSE(hasDrawOverride(after, DrawSettingField::FillDelay));
    EXPECT_TRUE(hasDrawOverride(after, DrawSettingField::Opacity));
    // Without the override the object takes the profile's 1.25 instead of keeping its old 5.
    EXPECT_FLOAT_EQ(after.draw.fillDelay, 1.25f);
    ASSERT_EQ(f.project().scenes[0].tracks.size(), 1u);
    EXPECT_EQ(f.project().scenes[0].tracks[0].id, "opacity");

    // A single undo restores the flag, the value and the track. The empty stack below proves they
    // were one step.
    f->undo();
    EXPECT_TRUE(hasDrawOverride(f.project().scenes[0].objects[0], DrawSettingField::FillDelay));
    EXPECT_FLOAT_EQ(f.project().scenes[0].objects[0].draw.fillDelay, 5.0f);
    EXPECT_EQ(f.project().scenes[0].tracks.size(), 2u);
    EXPECT_TRUE(f->undoHistory.undoStack.empty());
}

TEST(DrawOverrideRemoval, FieldsWithFewKeysOrNoPropertyGoAtOnce)
{
    RuntimeFixture f(projectWithAnimatedFillDelay());
    selectFirstObject(f);
    SceneObject& object = f.project().scenes[0].objects[0];
    // This field is overridden but not animated, so its removal has no keys to lose and needs no
    // confirmation.
    setDrawOverride(object, DrawSettingField::StrokeWidth, true);
    object.draw.strokeWidth = 0.015f;

    f->resetSelectedObjectDrawOverride(DrawSettingField::StrokeWidth);
    EXPECT_FALSE(f->pendingDeleteKeyframes);
    EXPECT_FALSE(hasDrawOverride(f.project().scenes[0].objects[0], DrawSettingField::StrokeWidth));
    // Falls back to the default, since the project changes only the fill delay in its profile.
    EXPECT_FLOAT_EQ(f.project().scenes[0].objects[0].draw.strokeWidth, kDefaultStrokeWidth);
    EXPECT_EQ(f.project().scenes[0].tracks.size(), 2u);

    // A field the object does not override changes nothing.
    f->resetSelectedObjectDrawOverride(DrawSettingField::Jitter);
    // Still empty: asking to reset a field that is not overridden must not leave a question open.
    EXPECT_FALSE(f->pendingDeleteKeyframes);
}

} // namespace
} // namespace kavro_engine
