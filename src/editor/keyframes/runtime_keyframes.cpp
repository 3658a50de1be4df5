// Keyframe editing: tracks found or created, keys written from current property values, transform
// and content keys after gizmo edits, deleting, interpolation and tangent modes of selected keys.

#include "animation/draw_profile_resolution.hpp"
#include "document/document_constants.hpp"
#include "document/draw_setting_fields.hpp"
#include "document/ids.hpp"
#include "document/ticks.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/core/runtime.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kavro_engine {

namespace {

// Reads animatable values off objects, visual layers, the camera and the hand, and stores them as
// keys in the scene's timeline tracks. The free functions work on plain key vectors and keep them
// sorted by tick with one key per tick; the Runtime methods pick the target from the current
// selection, find or create its track and write through those functions. Object and visual layer
// tracks share one list in the scene, while content tracks have their own. Most edits end by
// refreshing the evaluation, and the edits that begin with an undo snapshot take it before
// touching the scene.
constexpr std::string_view kVisualTrackIdPrefix = "visual_track";

KeyframeValue vec(const Vec3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

// Single numbers live in component 0, so tangent edits on such a track only matter for that
// component.
KeyframeValue scalar(float x)
{
    return {x, 0.0f, 0.0f, 0.0f};
}

KeyframeValue color(const Color4& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Compares a key with a bare tick, the argument order std::lower_bound needs to search without
// building a temporary key.
bool byTick(const Keyframe& key, int64_t tick)
{
    return key.timeTick < tick;
}

// Hashes track id and tick together, because the same tick may be selected on several tracks. Any
// field added here must also take part in the equality of SelectedKeyframe, or equal entries could
// land in different buckets.
struct SelectedKeyHash {
    size_t operator()(const SelectedKeyframe& key) const
    {
        return std::hash<std::string>{}(key.trackId) ^ (std::hash<int64_t>{}(key.tick) * 31u);
    }
};

// Transform keys carry float seconds, so equality is tested within a millisecond. With the scene
// at 1.0, a key at 1.0005 counts as the same one, while a key at 1.002 does not.
constexpr float kLegacyKeyToleranceSeconds = 0.001f;
// Neighbouring keys closer than this give a flat tangent instead of a huge or infinite slope.
constexpr float kMinTangentSpanSeconds = 0.0001f;
// Lower bound of the divisor when draw progress is computed, so a zero duration cannot divide by
// zero.
constexpr float kMinDrawDuration = 0.001f;

} // namespace

// Reads the value stored in the object itself, not the result of evaluating its tracks. Only
// DrawProgress depends on sceneTime; a property that does not belong to objects gives an empty
// value.
KeyframeValue objectPropertyValue(const SceneObject& object, AnimatedProperty property, float sceneTime)
{
    const DrawSettings& draw = object.draw;
    switch (property) {
    case AnimatedProperty::Position: return vec(object.transform.position);
    case AnimatedProperty::Rotation: return vec(object.transform.rotation);
    case AnimatedProperty::Scale: return vec(object.transform.scale);
    case AnimatedProperty::DrawProgress:
        // Progress is the elapsed share of the draw duration. With start 2 and duration 4, time 3
        // gives 0.25, and anything from 6 on gives 1. A zero duration makes progress run from 0 to
        // 1 within a millisecond.
        return scalar(std::clamp((sceneTime - draw.start) / std::max(draw.duration, kMinDrawDuration), 0.0f, 1.0f));
    case AnimatedProperty::Opacity: return scalar(draw.opacity);
    case AnimatedProperty::ModelFillOpacity: return scalar(draw.modelFillOpacity);
    case AnimatedProperty::FillDelay: return scalar(draw.fillDelay);
    case AnimatedProperty::FillDuration: return scalar(draw.fillDuration);
    // No object field backs this property, so a new key starts at full amount.
    case AnimatedProperty::EffectAmount: return scalar(1.0f);
    default: return {};
    }
}

// Hole properties come from layer.hole and the others from layer.depthContour. Centre and size
// fill two components and the fibre colours all four; the rest use component 0.
KeyframeValue visualLayerPropertyValue(const SceneVisualLayer& layer, AnimatedProperty property)
{
    const VisualLayerHole& hole = layer.hole;
    const DepthContourSettings& contour = layer.depthContour;
    switch (property) {
    case AnimatedProperty::VisualHoleCenter: return {hole.center.x, hole.center.y, 0.0f, 0.0f};
    case AnimatedProperty::VisualHoleSize: return {hole.width, hole.height, 0.0f, 0.0f};
    case AnimatedProperty::VisualHoleRotation: return scalar(hole.rotation);
    case AnimatedProperty::VisualHoleRoughness: return scalar(hole.roughness);
    case AnimatedProperty::VisualHoleFineRoughness: return scalar(hole.fineRoughness);
    case AnimatedProperty::VisualHoleToothAmount: return scalar(hole.toothAmount);
    case AnimatedProperty::VisualHoleEdgeDepth: return scalar(hole.edgeDepth);
    case AnimatedProperty::VisualHoleFeather: return scalar(hole.feather);
    case AnimatedProperty::VisualHoleRimShadow: return scalar(hole.rimShadow);
    case AnimatedProperty::VisualRgbMix: return scalar(contour.rgbMix);
    case AnimatedProperty::VisualRgbBackgroundCutoff: return scalar(contour.rgbBackgroundCutoff);
    case AnimatedProperty::VisualAmbient: return scalar(contour.ambient);
    case AnimatedProperty::VisualContourStrength: return scalar(contour.contourStrength);
    case AnimatedProperty::VisualContourVariation: return scalar(contour.contourVariation);
    case AnimatedProperty::VisualContourBreakup: return scalar(contour.contourBreakup);
    case AnimatedProperty::VisualContourEchoes: return scalar(contour.contourEchoes);
    case AnimatedProperty::VisualFieldWarp: return scalar(contour.fieldWarp);
    case AnimatedProperty::VisualFibers: return scalar(contour.fibers);
    case AnimatedProperty::VisualFiberColorA: return color(contour.fiberColorA);
    case AnimatedProperty::VisualFiberColorB: return color(contour.fiberColorB);
    case AnimatedProperty::VisualPalettePeriod: return scalar(contour.palettePeriod);
    case AnimatedProperty::VisualFeedback: return scalar(contour.feedback);
    case AnimatedProperty::VisualKavroMix: return scalar(contour.kavroMix);
    case AnimatedProperty::VisualCameraShake: return scalar(contour.cameraShake);
    default: return {};
    }
}

// Camera and hand share one property enum but support different subsets of it. A property the
// target lacks falls through to an empty value rather than to the other target's field.
KeyframeValue sceneContentPropertyValue(const SceneContentState& content, SceneContentTarget target,
                                        SceneContentProperty property)
{
    if (target == SceneContentTarget::Camera) {
        const SceneCamera& camera = content.camera;
        switch (property) {
        case SceneContentProperty::Position: return vec(camera.position);
        case SceneContentProperty::Rotation: return vec(camera.rotation);
        // For the camera the general smoothing property is an alias of position smoothing, so both
        // read the same field.
        case SceneContentProperty::Smoothing:
        case SceneContentProperty::PositionSmoothing: return scalar(camera.positionSmoothing);
        case SceneContentProperty::RotationSmoothing: return scalar(camera.rotationSmoothing);
        case SceneContentProperty::ZoomSmoothing: return scalar(camera.zoomSmoothing);
        case SceneContentProperty::FollowStrength: return scalar(camera.followStrength);
        case SceneContentProperty::Zoom: return scalar(camera.zoom);
        case SceneContentProperty::LookAhead: return vec(camera.lookAhead);
        case SceneContentProperty::DeadZone: return scalar(camera.deadZone);
        case SceneContentProperty::ShakeAmount: return scalar(camera.shakeAmplitude);
        case SceneContentProperty::ShakeFrequency: return scalar(camera.shakeFrequency);
        case SceneContentProperty::ShakeDrawingIntensity: return scalar(camera.shakeDrawingIntensity);
        default: return {};
        }
    }
    // Every target other than Camera is read as the hand; a new target needs its own branch above
    // this line.
    const SceneHand& hand = content.hand;
    switch (property) {
    case SceneContentProperty::Position: return vec(hand.transform.position);
    case SceneContentProperty::Rotation: return vec(hand.transform.rotation);
    case SceneContentProperty::Scale: return vec(hand.transform.scale);
    case SceneContentProperty::Opacity: return scalar(hand.opacity);
    case SceneContentProperty::FollowDelay: return scalar(hand.followDelay);
    case SceneContentProperty::Smoothing: return scalar(hand.smoothing);
    case SceneContentProperty::RotationFollow: return scalar(hand.rotationFollow);
    case SceneContentProperty::Jitter: return scalar(hand.jitter);
    case SceneContentProperty::FollowStrength: return scalar(hand.followStrength);
    default: return {};
    }
}

// Sets only tick and value; interpolation, tangent mode and tangents keep the defaults of
// Keyframe.
Keyframe makeEditorKeyframe(int64_t tick, const KeyframeValue& value)
{
    Keyframe key;
    key.timeTick = tick;
    key.value = value;
    return key;
}

// Finds an exact tick by linear scan, so it does not depend on the order of the keys. The pointer
// refers into the vector and must not be kept across an insertion or removal.
Keyframe* keyframeAtTick(std::vector<Keyframe>& keys, int64_t tick)
{
    for (Keyframe& key : keys) {
        if (key.timeTick == tick) return &key;
    }
    return nullptr;
}

namespace {

// The place of `tick` in a key list, which the editor keeps sorted by tick (and validation checks
// on loading): the first key at it, or where a new key belongs.
std::vector<Keyframe>::iterator placeOfTick(std::vector<Keyframe>& keys, int64_t tick)
{
    // Binary search, valid only while the list is sorted. For ticks 10, 20, 30 a search for 20
    // gives that key, 25 gives the key at 30, and 40 gives end(). Callers must therefore check for
    // end() and compare the tick before treating the result as a match.
    return std::lower_bound(keys.begin(), keys.end(), tick, byTick);
}

} // namespace

// Updates the key at the tick or inserts one, so a tick never gets a second key from here. An
// existing key keeps its interpolation and tangents, since only its value is replaced.
void writeKeyframeValue(std::vector<Keyframe>& keys, int64_t tick, const KeyframeValue& value)
{
    const auto place = placeOfTick(keys, tick);
    if (place != keys.end() && place->timeTick == tick) {
        place->value = value;
        return;
    }
    // Inserting in front of the first later key keeps the list sorted without another sort.
    keys.insert(place, makeEditorKeyframe(tick, value));
}

// Unlike writeKeyframeValue, this replaces interpolation and tangents along with the value, which
// suits copying a complete key to another tick.
void writeWholeKeyframe(std::vector<Keyframe>& keys, int64_t tick, const Keyframe& key)
{
    const auto place = placeOfTick(keys, tick);
    if (place != keys.end() && place->timeTick == tick) {
        *place = key;
        // The copied key brings its own tick, which may differ from the requested one. Leaving it
        // would break the sort order the binary search relies on.
        place->timeTick = tick;
        return;
    }
    // insert returns the position of the new element, so its tick can be corrected in place.
    keys.insert(place, key)->timeTick = tick;
}

// Stores the mode for the whole key but recomputes tangents for one component only. Auto derives
// the slope from the neighbouring keys, Aligned averages the two sides, and other modes leave the
// tangents untouched. An index or component out of range changes nothing.
void applyTangentMode(std::vector<Keyframe>& keys, std::size_t index, TangentMode mode, std::size_t component)
{
    if (index >= keys.size() || component >= kKeyframeComponentCount) return;
    Keyframe& key = keys[index];
    key.tangentMode = mode;
    if (mode == TangentMode::Auto) {
        // A lone key has no neighbours to take a slope from, so its tangent stays flat.
        float tangent = 0.0f;
        if (keys.size() >= 2) {
            // At either end of the track the key stands in for the missing neighbour, which turns
            // the slope into a one-sided difference.
            const Keyframe& prev = index > 0 ? keys[index - 1] : key;
            const Keyframe& next = index + 1 < keys.size() ? keys[index + 1] : key;
            const float dt = static_cast<float>(ticksToSeconds(next.timeTick - prev.timeTick));
            // The slope is in value units per second, not per tick. If the previous key holds 1
            // and the next one holds 5 two seconds later, both tangents become 2, whatever value
            // this key has.
            if (std::fabs(dt) > kMinTangentSpanSeconds) tangent = (next.value[component] - prev.value[component]) / dt;
        }
        key.inTangent[component] = tangent;
        key.outTangent[component] = tangent;
    } else if (mode == TangentMode::Aligned) {
        // Both sides get the mean, so the curve passes through the key without a corner. An in
        // tangent of 1 and an out tangent of 3 both become 2.
        const float tangent = (key.inTangent[component] + key.outTangent[component]) * 0.5f;
        key.inTangent[component] = tangent;
        key.outTangent[component] = tangent;
    }
}

// Removes every key whose track id and tick are in the selection. The remaining keys keep their
// order, and a track that loses its last key stays in the list.
void removeSelectedKeyframes(std::vector<TimelineTrack>& tracks, const std::vector<SelectedKeyframe>& selected)
{
    // A set makes each test a hash lookup, instead of a walk through the whole selection for each
    // key of each track.
    const std::unordered_set<SelectedKeyframe, SelectedKeyHash> lookup(selected.begin(), selected.end());
    // One probe is reused so that the track id string is copied once per track and not once per
    // key.
    SelectedKeyframe probe;
    for (TimelineTrack& track : tracks) {
        probe.trackId = track.id;
        std::erase_if(track.keyframes, [&](const Keyframe& key) {
            probe.tick = key.timeTick;
            return lookup.contains(probe);
        });
    }
}

TimelineTrack& EditorApp::Runtime::findOrCreateObjectTrack(Scene& scene, const SceneObject& object,
                                                           AnimatedProperty property)
{
    return findOrCreateObjectTrack(scene, object.id, property);
}

namespace {

// A track is identified by target id and property, and the first match wins. The returned
// reference points into scene.tracks, and creating another track may reallocate that vector, so
// fetch the reference again after any later call that can add one.
TimelineTrack& findOrCreateTrack(Scene& scene, const std::string& targetId, AnimatedProperty property,
                                 std::string_view idPrefix)
{
    for (TimelineTrack& track : scene.tracks) {
        if (track.objectId == targetId && track.property == property) return track;
    }
    TimelineTrack track;
    track.id = makeId(idPrefix);
    track.objectId = targetId;
    track.property = property;
    return scene.tracks.emplace_back(std::move(track));
}

// The counterpart for camera and hand: tracks are matched by target and property in
// scene.content.tracks. The same limit on keeping the returned reference applies.
SceneContentTrack& findOrCreateContentTrack(Scene& scene, SceneContentTarget target, SceneContentProperty property)
{
    for (SceneContentTrack& track : scene.content.tracks) {
        if (track.target == target && track.property == property) return track;
    }
    SceneContentTrack track;
    track.id = makeId(kContentTrackIdPrefix);
    track.target = target;
    track.property = property;
    return scene.content.tracks.emplace_back(std::move(track));
}

// Rejects negative indices before the cast to size_t, so a selection that passes can be cast and
// used as a subscript directly.
bool validIndex(int index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

} // namespace

TimelineTrack& EditorApp::Runtime::findOrCreateObjectTrack(Scene& scene, const std::string& objectId,
                                                           AnimatedProperty property)
{
    return findOrCreateTrack(scene, objectId, property, kTrackIdPrefix);
}

// Layer tracks sit in the same list as object tracks, with the layer's id in objectId; the id
// prefix differs only for newly created tracks.
TimelineTrack& EditorApp::Runtime::findOrCreateVisualLayerTrack(Scene& scene, const SceneVisualLayer& layer,
                                                                AnimatedProperty property)
{
    return findOrCreateTrack(scene, layer.id, property, kVisualTrackIdPrefix);
}

KeyframeValue EditorApp::Runtime::visualLayerPropertyValue(const SceneVisualLayer& layer,
                                                           AnimatedProperty property) const
{
    // The namespace must be spelled out: the plain name would find this member first and call
    // itself without end.
    return kavro_engine::visualLayerPropertyValue(layer, property);
}

// Keys one property of the selected object as an undoable step. An invalid selection returns
// before the snapshot, so it leaves no empty undo entry.
void EditorApp::Runtime::keyframeSelectedObjectProperty(AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    if (!scene || !validIndex(selection.selectedObject, scene->objects.size())) return;
    pushUndoSnapshot();
    // The scene is looked up again after the snapshot instead of relying on the pointer taken
    // before it.
    scene = selectedSceneRecord();
    SceneObject& object = scene->objects[static_cast<size_t>(selection.selectedObject)];
    if (property == AnimatedProperty::Position || property == AnimatedProperty::Rotation ||
        property == AnimatedProperty::Scale) {
        // Position, rotation and scale are keyed as a set, because the object's transform key list
        // stores whole transforms.
        keyframeSelectedObjectTransform();
        return;
    }
    setObjectKeyframe(*scene, object, property, currentTick());
}

// Follows the same order as the object version: check the selection, take the snapshot, fetch the
// scene again, then write the key.
void EditorApp::Runtime::keyframeSelectedVisualLayerProperty(AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    if (!scene || !validIndex(selection.selectedVisualLayer, scene->visualLayers.size())) return;
    pushUndoSnapshot();
    scene = selectedSceneRecord();
    setVisualLayerKeyframe(*scene, scene->visualLayers[static_cast<size_t>(selection.selectedVisualLayer)], property,
                           currentTick());
}

// Writes the key, selects it and refreshes. It takes no undo snapshot; a caller that wants one
// must push it first. DrawProgress is computed from timeline.sceneTime and not from tick, so the
// tick passed in should be that of the current time.
void EditorApp::Runtime::setObjectKeyframe(Scene& scene, SceneObject& object, AnimatedProperty property, int64_t tick)
{
    const std::optional<DrawSettingField> field = drawSettingFieldForProperty(property);
    // Draw settings are resolved before the value is read, because objectPropertyValue looks only
    // at object.draw. DrawProgress is named separately since it depends on start and duration.
    if (field || property == AnimatedProperty::DrawProgress) {
        const AssetRecord* asset = findAsset(document.project, object.assetId);
        const ResolvedDrawSettings resolved = resolveDrawSettings(document.project, object, asset);
        applyDrawProfiles(object, resolved.settings);
        // The override is marked only when the property maps to a draw setting field of its own.
        if (field) setDrawOverride(object, *field, true);
    }
    TimelineTrack& track = findOrCreateObjectTrack(scene, object, property);
    writeKeyframeValue(track.keyframes, tick, objectPropertyValue(object, property, timeline.sceneTime));
    selection.selectedTrackId = track.id;
    // The new key replaces the whole key selection, so follow-up edits of interpolation or
    // tangents apply to it alone.
    selection.selectedKeyframes = {{track.id, tick}};
    refreshEvaluation();
}

// Besides selecting the written key this drops any selected content track, leaving the layer's
// track as the selected one.
void EditorApp::Runtime::setVisualLayerKeyframe(Scene& scene, SceneVisualLayer& layer, AnimatedProperty property,
                                                int64_t tick)
{
    TimelineTrack& track = findOrCreateVisualLayerTrack(scene, layer, property);
    writeKeyframeValue(track.keyframes, tick, kavro_engine::visualLayerPropertyValue(layer, property));
    selection.selectedTrackId = track.id;
    selection.selectedKeyframes = {{track.id, tick}};
    selection.selectedContentTrackId.clear();
    refreshEvaluation();
}

// Called after a property was edited: it rewrites a key that already sits exactly at the current
// tick, but never creates one. Without such a key the edit remains a plain value and only the
// evaluation is refreshed.
void EditorApp::Runtime::updateObjectKeyframeAtCurrentTime(AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    if (!scene || !validIndex(selection.selectedObject, scene->objects.size())) return;
    SceneObject& object = scene->objects[static_cast<size_t>(selection.selectedObject)];
    // The override is marked even when no key exists, since the edited value has to count as the
    // object's own either way.
    if (const std::optional<DrawSettingField> field = drawSettingFieldForProperty(property)) {
        setDrawOverride(object, *field, true);
    }
    const int64_t tick = currentTick();
    for (TimelineTrack& track : scene->tracks) {
        if (track.objectId != object.id || track.property != property) continue;
        if (keyframeAtTick(track.keyframes, tick)) {
            // setObjectKeyframe refreshes on its own. Returning at once also ends the loop before
            // anything could iterate on over a changed track list.
            setObjectKeyframe(*scene, object, property, tick);
            return;
        }
        // The first matching track is also the one findOrCreateTrack would pick, so later ones
        // need no look.
        break;
    }
    refreshEvaluation();
}

// The visual layer counterpart: an existing key at the current tick is rewritten, and otherwise
// only the refresh happens.
void EditorApp::Runtime::updateVisualLayerKeyframeAtCurrentTime(AnimatedProperty property)
{
    Scene* scene = selectedSceneRecord();
    if (!scene || !validIndex(selection.selectedVisualLayer, scene->visualLayers.size())) return;
    SceneVisualLayer& layer = scene->visualLayers[static_cast<size_t>(selection.selectedVisualLayer)];
    const int64_t tick = currentTick();
    TimelineTrack* track = scene->findVisualLayerTrack(layer, property);
    if (track && keyframeAtTick(track->keyframes, tick)) {
        setVisualLayerKeyframe(*scene, layer, property, tick);
        return;
    }
    refreshEvaluation();
}

// Records the selected object's transform twice: in its own key list, timed in seconds, and in
// three timeline tracks, timed in ticks. Both must be written together to stay in step. It does
// not refresh the evaluation; keyframeTransformAndRefresh adds that.
void EditorApp::Runtime::keyframeSelectedObjectTransform()
{
    Scene* scene = selectedSceneRecord();
    if (!scene || !validIndex(selection.selectedObject, scene->objects.size())) return;
    SceneObject& object = scene->objects[static_cast<size_t>(selection.selectedObject)];
    const float time = timeline.sceneTime;
    auto legacy = std::find_if(
        object.transformKeyframes.begin(), object.transformKeyframes.end(),
        [time](const TransformKeyframe& key) { return std::fabs(key.time - time) < kLegacyKeyToleranceSeconds; });
    if (legacy != object.transformKeyframes.end()) {
        // Only the transform is replaced, so the key keeps its time and easing.
        legacy->value = object.transform;
    } else {
        TransformKeyframe key;
        key.time = time;
        key.value = object.transform;
        key.easing = KeyframeInterpolation::Linear;
        object.transformKeyframes.push_back(std::move(key));
    }
    // A new key was appended at the end, so the list is put back into time order; the stable sort
    // leaves keys with equal times as they were.
    std::stable_sort(object.transformKeyframes.begin(), object.transformKeyframes.end(),
                     [](const TransformKeyframe& a, const TransformKeyframe& b) { return a.time < b.time; });

    const int64_t tick = currentTick();
    for (const AnimatedProperty property :
         {AnimatedProperty::Position, AnimatedProperty::Rotation, AnimatedProperty::Scale}) {
        // The track is fetched anew for each property, because creating one may move the others in
        // memory.
        TimelineTrack& track = findOrCreateObjectTrack(*scene, object.id, property);
        writeKeyframeValue(track.keyframes, tick, objectPropertyValue(object, property, time));
    }
}

void EditorApp::Runtime::keyframeTransformAndRefresh()
{
    keyframeSelectedObjectTransform();
    refreshEvaluation();
}

// Resets one part of the transform and then keys all three. The keying step works on the selected
// object, so the object passed in must be the selected one. Other properties are ignored.
void EditorApp::Runtime::resetObjectTransformProperty(SceneObject& object, AnimatedProperty property)
{
    if (property != AnimatedProperty::Position && property != AnimatedProperty::Rotation &&
        property != AnimatedProperty::Scale) {
        return;
    }
    const Transform defaults = defaultObjectTransform(object);
    if (property == AnimatedProperty::Position) object.transform.position = defaults.position;
    if (property == AnimatedProperty::Rotation) object.transform.rotation = defaults.rotation;
    if (property == AnimatedProperty::Scale) object.transform.scale = defaults.scale;
    keyframeTransformAndRefresh();
}

// Keys the transform of the camera or the hand at the current tick.
void EditorApp::Runtime::keyframeSceneContentTransform(SceneContentTarget target)
{
    Scene* scene = selectedSceneRecord();
    if (!scene) return;
    const int64_t tick = currentTick();
    for (const SceneContentProperty property :
         {SceneContentProperty::Position, SceneContentProperty::Rotation, SceneContentProperty::Scale}) {
        SceneContentTrack& track = findOrCreateContentTrack(*scene, target, property);
        // Values come from the evaluated content, not from the scene's stored content, and are
        // read before the refresh below.
        writeKeyframeValue(track.keyframes, tick,
                           sceneContentPropertyValue(playback.evaluation.content, target, property));
        // Each pass overwrites the selection, so the Scale track, last in the list, ends up
        // selected.
        selection.selectedContentTrackId = track.id;
    }
    // Object tracks and keys are deselected so that the content track is the only timeline
    // selection left.
    selection.selectedTrackId.clear();
    selection.selectedKeyframes.clear();
    refreshEvaluation();
    markProjectChanged("Viewport scene content transform changed", false);
}

// Does nothing, and leaves no undo entry, when no key is selected. Only scene->tracks is searched,
// so content tracks are unaffected.
void EditorApp::Runtime::deleteSelectedKeyframes()
{
    if (selection.selectedKeyframes.empty() || !hasValidSceneSelection()) return;
    pushUndoSnapshot();
    Scene* scene = selectedSceneRecord();
    if (scene) removeSelectedKeyframes(scene->tracks, selection.selectedKeyframes);
    // The entries name keys that no longer exist, so they must not remain selected.
    selection.selectedKeyframes.clear();
    refreshEvaluation();
    markProjectChanged("Timeline keyframes deleted", true);
}

// Applies one interpolation to both sides of each selected key. The selection stays, so another
// mode can be tried on the same keys.
void EditorApp::Runtime::setSelectedKeyframesInterpolation(KeyframeInterpolation interpolation)
{
    if (selection.selectedKeyframes.empty() || !hasValidSceneSelection()) return;
    pushUndoSnapshot();
    Scene* scene = selectedSceneRecord();
    for (const SelectedKeyframe& entry : selection.selectedKeyframes) {
        TimelineTrack* track = scene ? scene->findTrack(entry.trackId) : nullptr;
        Keyframe* key = track ? keyframeAtTick(track->keyframes, entry.tick) : nullptr;
        // A selection entry may name a track or tick that is gone; it is skipped and the others
        // still change.
        if (!key) continue;
        key->inInterpolation = interpolation;
        key->outInterpolation = interpolation;
    }
    refreshEvaluation();
    markProjectChanged("Timeline interpolation changed", true);
}

// Sets the mode on each selected key, recomputing tangents for the given component only. Auto
// reads just the ticks and values of neighbours, never their tangents, so the order of the
// selected keys does not affect the result.
void EditorApp::Runtime::setSelectedKeyframesTangentMode(TangentMode tangentMode, std::size_t component)
{
    if (selection.selectedKeyframes.empty() || !hasValidSceneSelection()) return;
    pushUndoSnapshot();
    Scene* scene = selectedSceneRecord();
    for (const SelectedKeyframe& entry : selection.selectedKeyframes) {
        TimelineTrack* track = scene ? scene->findTrack(entry.trackId) : nullptr;
        Keyframe* key = track ? keyframeAtTick(track->keyframes, entry.tick) : nullptr;
        if (!key) continue;
        // Vector elements are contiguous, so the distance from data() is the key's index, which
        // applyTangentMode needs to reach the neighbours.
        applyTangentMode(track->keyframes, static_cast<size_t>(key - track->keyframes.data()), tangentMode, component);
    }
    refreshEvaluation();
    markProjectChanged("Curve tangent mode changed", true);
}

} // namespace kavro_engine
