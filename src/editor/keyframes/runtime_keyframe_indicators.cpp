// What the keyframe indicators of the Inspector's rows show and do, without the GUI: keys at the
// playhead and key counts per property, keying a scene-content property, deleting every key of one
// property, and dropping an object's draw-setting override together with its animation.

#include "animation/draw_profile_resolution.hpp"
#include "document/document_constants.hpp"
#include "document/ids.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/target_track_index.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

// Answers whether a property has a key at the playhead and how many it has, and carries out the
// keying and deleting behind those answers. Object and layer properties are looked up in the
// scene's timeline tracks, scene content in its own track list, and object transforms also in an
// older key list on the object. The deleting methods take a scene index and an id or target
// instead of references, check them again, push an undo snapshot, edit, clear the selection and
// then refresh the evaluation. Resetting a draw override follows the same path and may ask first.
constexpr const char* kObjectKeyframesDeleted = "Object keyframes deleted";
constexpr const char* kVisualLayerKeyframesDeleted = "Visual layer keyframes deleted";
constexpr const char* kSceneContentKeyframesDeleted = "Scene content keyframes deleted";
constexpr const char* kObjectDrawOverrideRemoved = "Object draw override removed";

// These three properties can also have keys in the object's transformKeyframes. Lookups, counts
// and deletion all use this test to decide whether that second list matters.
bool isTransformProperty(AnimatedProperty property)
{
    return property == AnimatedProperty::Position || property == AnimatedProperty::Rotation ||
           property == AnimatedProperty::Scale;
}

// Ticks are integers and compared exactly, so a key one tick beside the playhead doesn't count.
bool hasKeyAtTick(const std::vector<Keyframe>& keys, int64_t tick)
{
    return std::any_of(keys.begin(), keys.end(), [tick](const Keyframe& key) { return key.timeTick == tick; });
}

// A template so that a const scene yields a const track and a mutable scene a mutable one. It
// returns the first match or null, and the pointer is valid only until the track list changes.
template <typename SceneRecord>
auto* findContentTrack(SceneRecord& scene, SceneContentTarget target, SceneContentProperty property)
{
    for (auto& track : scene.content.tracks) {
        if (track.target == target && track.property == property) return &track;
    }
    // The null is cast to the type of the pointer returned above because auto needs one return
    // type. decltype doesn't evaluate front(), so an empty list does no harm.
    return static_cast<decltype(&scene.content.tracks.front())>(nullptr);
}

// The scene's own (unanimated) background, hand and camera.
SceneContentState ownContentState(const Scene& scene)
{
    return SceneContentState{scene.content.background, scene.content.hand, scene.content.camera};
}

// The object property that animates a draw field: only the four animatable fields have one.
std::optional<AnimatedProperty> animatedPropertyOfField(DrawSettingField field)
{
    // Inverts drawSettingFieldForProperty by trying each candidate, so the pairing of field and
    // property isn't written down a second time here.
    for (const AnimatedProperty property : {AnimatedProperty::Opacity, AnimatedProperty::ModelFillOpacity,
                                            AnimatedProperty::FillDelay, AnimatedProperty::FillDuration}) {
        if (drawSettingFieldForProperty(property) == field) return property;
    }
    return std::nullopt;
}

// The sign is tested before the cast to an unsigned type. With a count of 3, indices 0 to 2 pass
// while -1 and 3 fail; with a count of 0 every index fails.
bool validIndex(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// The pointer leads into the scene's object vector, so callers look the object up again after the
// undo snapshot instead of keeping it.
SceneObject* findObject(Scene& scene, const std::string& objectId)
{
    for (SceneObject& object : scene.objects) {
        if (object.id == objectId) return &object;
    }
    return nullptr;
}

} // namespace

bool EditorApp::Runtime::hasObjectKeyframeAtPlayhead(const SceneObject& object, AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    if (!scene) return false;
    // A timeline track takes precedence: once one exists, even without keys, the object's
    // transformKeyframes are no longer consulted.
    if (const TimelineTrack* track =
            findIndexedTargetTrack(indicatorTracks, *scene, object.id, property, documentRevision)) {
        return hasKeyAtTick(track->keyframes, currentTick());
    }
    if (!isTransformProperty(property)) return false;
    const float time = timeline.sceneTime;
    // These keys hold a floating-point time instead of a tick, so they match within a tolerance
    // rather than by equality.
    return std::any_of(
        object.transformKeyframes.begin(), object.transformKeyframes.end(),
        [time](const TransformKeyframe& key) { return std::fabs(key.time - time) < kLegacyKeyTolerance; });
}

// Follows the same precedence as hasObjectKeyframeAtPlayhead so that dot and count agree. Five
// transform keys and no track give 5; with a track of two keys the answer is 2.
std::size_t EditorApp::Runtime::objectPropertyKeyCount(const SceneObject& object, AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    if (!scene) return 0;
    const TimelineTrack* track = findIndexedTargetTrack(indicatorTracks, *scene, object.id, property, documentRevision);
    if (track) return track->keyframes.size();
    return isTransformProperty(property) ? object.transformKeyframes.size() : 0;
}

// Layers have no second key list, so a missing track simply means no key, as does a missing scene.
bool EditorApp::Runtime::hasVisualLayerKeyframeAtPlayhead(const SceneVisualLayer& layer, AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    const TimelineTrack* track =
        scene ? findIndexedTargetTrack(indicatorTracks, *scene, layer.id, property, documentRevision) : nullptr;
    return track && hasKeyAtTick(track->keyframes, currentTick());
}

std::size_t EditorApp::Runtime::visualLayerPropertyKeyCount(const SceneVisualLayer& layer, AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    const TimelineTrack* track =
        scene ? findIndexedTargetTrack(indicatorTracks, *scene, layer.id, property, documentRevision) : nullptr;
    return track ? track->keyframes.size() : 0;
}

bool EditorApp::Runtime::hasSceneContentKeyframeAtPlayhead(const Scene& scene, SceneContentTarget target,
                                                           SceneContentProperty property)
{
    const SceneContentTrack* track = findContentTrack(scene, target, property);
    return track && hasKeyAtTick(track->keyframes, currentTick());
}

std::size_t EditorApp::Runtime::sceneContentPropertyKeyCount(const Scene& scene, SceneContentTarget target,
                                                             SceneContentProperty property)
{
    const SceneContentTrack* track = findContentTrack(scene, target, property);
    return track ? track->keyframes.size() : 0;
}

// Creates the track on first use, writes the key at the current tick and selects the track. No
// undo snapshot is pushed in this method.
void EditorApp::Runtime::keyframeSceneContentProperty(Scene& scene, SceneContentTarget target,
                                                      SceneContentProperty property)
{
    SceneContentTrack* track = findContentTrack(scene, target, property);
    if (!track) {
        SceneContentTrack created;
        created.id = makeId(kContentTrackIdPrefix);
        created.target = target;
        created.property = property;
        created.enabled = true;
        // The pointer is taken from emplace_back's result because growing the vector can move its
        // elements, which also invalidates pointers to other content tracks obtained earlier.
        track = &scene.content.tracks.emplace_back(std::move(created));
    }
    // The value shown at this time, tracks applied, so that keying never makes the view jump.
    writeKeyframeValue(track->keyframes, currentTick(),
                       sceneContentPropertyValue(playback.evaluation.content, target, property));
    // The content track becomes the selection, and the timeline's track and keys are deselected so
    // that both kinds aren't selected together.
    selection.selectedContentTrackId = track->id;
    selection.selectedTrackId.clear();
    selection.selectedKeyframes.clear();
    refreshEvaluation();
    markProjectChanged(kSceneContentKeyframeAdded, true);
}

// Carries an edited scene value into the key at the playhead, and does nothing if there is no such
// key. It reads the scene's own state, not the evaluated one: if the key holds 2 and the scene
// value was just set to 3, the evaluation could still show 2. Refreshing and marking the change
// are left to the caller.
void EditorApp::Runtime::syncContentKeyframeAtPlayhead(Scene& scene, SceneContentTarget target,
                                                       SceneContentProperty property)
{
    SceneContentTrack* track = findContentTrack(scene, target, property);
    Keyframe* key = track ? keyframeAtTick(track->keyframes, currentTick()) : nullptr;
    if (key) key->value = sceneContentPropertyValue(ownContentState(scene), target, property);
}

// Deletions can start from an Inspector row while an edit is being tracked. The flag records that
// this action already has its undo step, so the gesture adds no second one.
void EditorApp::Runtime::pushOwnUndoSnapshot()
{
    pushUndoSnapshot();
    if (inspectorUndo.inspectorEditTracking) inspectorUndo.pendingSnapshotPushed = true;
}

void EditorApp::Runtime::deleteObjectPropertyKeyframes(int sceneIndex, const std::string& objectId,
                                                       AnimatedProperty property)
{
    if (!validIndex(sceneIndex, document.project.scenes.size())) return;
    // Checked before the snapshot, so a deletion confirmed after the object has gone leaves no
    // empty undo step.
    if (!findObject(document.project.scenes[static_cast<std::size_t>(sceneIndex)], objectId)) return;
    pushOwnUndoSnapshot();
    Scene& scene = document.project.scenes[static_cast<std::size_t>(sceneIndex)];
    // Both stores have to be emptied. With only the track removed, the lookups would fall back to
    // transformKeyframes and the old keys would show up again.
    if (isTransformProperty(property)) findObject(scene, objectId)->transformKeyframes.clear();
    // Removes the whole track, not just its keys, and every track that matches if there are
    // several.
    std::erase_if(scene.tracks,
                  [&](const TimelineTrack& track) { return track.objectId == objectId && track.property == property; });
    // The selection refers to keys by track id and tick, so it is dropped along with the tracks it
    // may point to.
    selection.selectedTrackId.clear();
    selection.selectedKeyframes.clear();
    refreshEvaluation();
    markProjectChanged(kObjectKeyframesDeleted, true);
}

void EditorApp::Runtime::deleteVisualLayerPropertyKeyframes(int sceneIndex, const std::string& layerId,
                                                            AnimatedProperty property)
{
    if (!validIndex(sceneIndex, document.project.scenes.size())) return;
    const auto matches = [&](const TimelineTrack& track) {
        return track.objectId == layerId && track.property == property;
    };
    const std::vector<TimelineTrack>& tracks = document.project.scenes[static_cast<std::size_t>(sceneIndex)].tracks;
    const auto first = std::find_if(tracks.begin(), tracks.end(), matches);
    // A missing track, or a first match without keys, ends the call before an undo step is made.
    if (first == tracks.end() || first->keyframes.empty()) return;
    pushOwnUndoSnapshot();
    // The scene is reached through the document again instead of through the reference taken
    // before the snapshot.
    std::erase_if(document.project.scenes[static_cast<std::size_t>(sceneIndex)].tracks, matches);
    selection.selectedTrackId.clear();
    selection.selectedKeyframes.clear();
    refreshEvaluation();
    markProjectChanged(kVisualLayerKeyframesDeleted, true);
}

// Works like the layer version but on the scene's content tracks, which are identified by target
// and property, not by an object id.
void EditorApp::Runtime::deleteSceneContentPropertyKeyframes(int sceneIndex, SceneContentTarget target,
                                                             SceneContentProperty property)
{
    if (!validIndex(sceneIndex, document.project.scenes.size())) return;
    const SceneContentTrack* track =
        findContentTrack(document.project.scenes[static_cast<std::size_t>(sceneIndex)], target, property);
    if (!track || track->keyframes.empty()) return;
    pushOwnUndoSnapshot();
    std::erase_if(document.project.scenes[static_cast<std::size_t>(sceneIndex)].content.tracks,
                  [&](const SceneContentTrack& each) { return each.target == target && each.property == property; });
    // Content tracks have their own selection id, so that one is cleared here and selectedTrackId
    // is left alone.
    selection.selectedContentTrackId.clear();
    selection.selectedKeyframes.clear();
    refreshEvaluation();
    markProjectChanged(kSceneContentKeyframesDeleted, true);
}

// Counts the keys that would go with the override and decides whether to ask. An opacity override
// with one key is removed at once, one with five keys goes through the dialog; a field without an
// animatable property always counts 0 and is never asked about.
void EditorApp::Runtime::resetSelectedObjectDrawOverride(DrawSettingField field)
{
    Scene* scene = selectedSceneRecord();
    if (!scene || !validIndex(selection.selectedObject, scene->objects.size())) return;
    const SceneObject& object = scene->objects[static_cast<std::size_t>(selection.selectedObject)];
    if (!hasDrawOverride(object, field)) return;

    std::size_t keyCount = 0;
    if (const std::optional<AnimatedProperty> property = animatedPropertyOfField(field)) {
        if (const TimelineTrack* track = scene->findObjectTrack(object, *property)) keyCount = track->keyframes.size();
    }
    const int sceneIndex = selection.selectedScene;
    // Holds copies of the index, id and field, since the dialog may run it when the object
    // reference above is no longer valid.
    std::function<void()> removal = [this, sceneIndex, objectId = object.id, field] {
        removeObjectDrawOverride(sceneIndex, objectId, field);
    };
    // Two or more keys are work worth a question before they go.
    if (keyCount < 2) {
        removal();
        return;
    }
    requestDeleteAllKeyframes(keyCount, std::move(removal));
}

// May run some time after it was requested, so index and id are checked again before anything is
// changed.
void EditorApp::Runtime::removeObjectDrawOverride(int sceneIndex, const std::string& objectId, DrawSettingField field)
{
    if (!validIndex(sceneIndex, document.project.scenes.size())) return;
    if (!findObject(document.project.scenes[static_cast<std::size_t>(sceneIndex)], objectId)) return;
    pushOwnUndoSnapshot();
    Scene& scene = document.project.scenes[static_cast<std::size_t>(sceneIndex)];
    SceneObject& object = *findObject(scene, objectId);
    // The animation goes together with the override, so no keys are left for a field that the
    // object no longer overrides. Fields that can't be animated leave the tracks and the selection
    // as they are.
    if (const std::optional<AnimatedProperty> property = animatedPropertyOfField(field)) {
        std::erase_if(scene.tracks, [&](const TimelineTrack& track) {
            return track.objectId == objectId && track.property == *property;
        });
        selection.selectedTrackId.clear();
        selection.selectedKeyframes.clear();
    }
    // The override has to be switched off before the settings are resolved, because
    // resolveDrawSettings is given this object. The result is then applied to the object, and only
    // after that is the evaluation refreshed.
    setDrawOverride(object, field, false);
    const ResolvedDrawSettings resolved =
        resolveDrawSettings(document.project, object, findAsset(document.project, object.assetId));
    applyDrawProfiles(object, resolved.settings);
    refreshEvaluation();
    markProjectChanged(kObjectDrawOverrideRemoved, false);
}

} // namespace kavro_engine
