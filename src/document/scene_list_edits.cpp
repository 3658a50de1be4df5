// Structural edits of a project's scene list and the track lookups of a scene.

#include "document/document_constants.hpp"
#include "document/ids.hpp"
#include "document/project_normalization.hpp"
#include "document/project_records.hpp"
#include "document/scene_records.hpp"
#include "document/ticks.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace kavro_engine {

namespace {

// Adds, removes, copies and reorders a project's scenes, places objects and visual layers in them,
// and finds a scene's tracks by id or by target and property. Edits that take a scene index check
// it first and, when refused, return false with the project and the output index untouched. They
// change only the scene list and leave the sequence alone; rebuildSequenceEntries is the step that
// derives the sequence from the scenes again. The track lookups return pointers into the scene's
// own vectors, so a pointer must not be kept across an edit that grows or shrinks that list.
constexpr std::string_view kSceneIdPrefix = "scene";
constexpr std::string_view kObjectIdPrefix = "object";
constexpr std::string_view kVisualLayerIdPrefix = "visual_layer";
constexpr std::string_view kNewSceneNamePrefix = "Scene "; // + scene count after the append
constexpr std::string_view kDuplicateSceneNameSuffix = " Copy";
constexpr float kNewSceneDuration = 10.0f;         // seconds
constexpr float kNewVisualLayerMinDuration = 0.1f; // seconds

// An empty list accepts no index, and callers must pass this test before they use at(), which
// casts without checking.
template <typename T> bool inList(const std::vector<T>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

size_t at(int index)
{
    return static_cast<size_t>(index);
}

} // namespace

TimelineTrack* Scene::findTrack(const std::string& trackId)
{
    for (TimelineTrack& track : tracks) {
        if (track.id == trackId) return &track;
    }
    return nullptr;
}

SceneContentTrack* Scene::findContentTrack(const std::string& trackId)
{
    for (SceneContentTrack& track : content.tracks) {
        if (track.id == trackId) return &track;
    }
    return nullptr;
}

namespace {

// Object and visual-layer tracks name their target by id in the same member.
TimelineTrack* findTargetTrack(std::vector<TimelineTrack>& tracks, const std::string& targetId,
                               AnimatedProperty property)
{
    // The search runs in list order, so the first of several matching tracks wins.
    for (TimelineTrack& track : tracks) {
        if (track.objectId == targetId && track.property == property) return &track;
    }
    return nullptr;
}

} // namespace

// Only the layer's id is read, so a copy of the layer finds the same track as the layer in the
// list.
TimelineTrack* Scene::findVisualLayerTrack(const SceneVisualLayer& layer, AnimatedProperty property)
{
    return findTargetTrack(tracks, layer.id, property);
}

TimelineTrack* Scene::findObjectTrack(const SceneObject& object, AnimatedProperty property)
{
    return findTargetTrack(tracks, object.id, property);
}

// The asset is tied to the object by id only, and scale goes to all three axes to agree with
// uniformScale. No tracks are created.
bool Project::addObjectToScene(int sceneIndex, const AssetRecord& asset, float scale, int& objectIndex)
{
    if (!inList(scenes, sceneIndex)) return false;
    Scene& scene = scenes[at(sceneIndex)];
    SceneObject object;
    object.id = makeId(kObjectIdPrefix);
    object.name = asset.name;
    object.assetId = asset.id;
    object.uniformScale = true;
    object.transform.scale = Vec3{scale, scale, scale};
    scene.objects.push_back(std::move(object));
    objectIndex = static_cast<int>(scene.objects.size()) - 1;
    return true;
}

int Project::createScene()
{
    Scene scene;
    scene.id = makeId(kSceneIdPrefix);
    scene.name = std::string(kNewSceneNamePrefix) + std::to_string(scenes.size() + 1);
    scene.duration = kNewSceneDuration;
    scenes.push_back(std::move(scene));
    return static_cast<int>(scenes.size()) - 1;
}

bool Project::addVisualLayerToScene(int sceneIndex, const AssetRecord& asset, int& layerIndex)
{
    // Depth sequences are the one asset kind a visual layer accepts; the index and the kind are
    // both tested before anything is added.
    if (!inList(scenes, sceneIndex) || asset.type != AssetKind::DepthSequence) return false;
    Scene& scene = scenes[at(sceneIndex)];
    SceneVisualLayer layer; // the record's defaults: depth contour, enabled, looping, default hole
    layer.id = makeId(kVisualLayerIdPrefix);
    layer.name = asset.name;
    layer.assetId = asset.id;
    layer.transform = Transform{};
    layer.transform.scale = Vec3{1.0f, 1.0f, 1.0f};
    layer.start = 0.0f;
    // The layer spans the whole scene: 8 s gives 8 s, while 0.05 s is raised to 0.1 s. A NaN scene
    // duration fails the comparison and gives 0.1 s too.
    layer.duration = scene.duration > kNewVisualLayerMinDuration ? scene.duration : kNewVisualLayerMinDuration;
    layer.inPoint = 0.0f;
    layer.speed = 1.0f;
    layer.loop = true;
    scene.visualLayers.push_back(std::move(layer));
    layerIndex = static_cast<int>(scene.visualLayers.size()) - 1;
    return true;
}

bool Project::deleteScene(int index, int& nextIndex)
{
    if (!inList(scenes, index)) return false;
    scenes.erase(scenes.begin() + index);
    // The scene that moved into the gap is next, or the new last one: deleting index 2 of three
    // gives 1. Deleting the only scene gives -1.
    nextIndex = std::min(index, static_cast<int>(scenes.size()) - 1);
    return true;
}

bool Project::duplicateScene(int index, int& newIndex)
{
    if (!inList(scenes, index)) return false;
    Scene copy = scenes[at(index)];
    copy.id = makeId(kSceneIdPrefix);
    copy.name += kDuplicateSceneNameSuffix;
    // Old id to new id, for objects and layers together, because a track names either kind through
    // objectId.
    std::unordered_map<std::string, std::string> newIds;
    for (SceneObject& object : copy.objects) {
        std::string fresh = makeId(kObjectIdPrefix);
        // The pair must be stored before the next line overwrites the old id, or the tracks could
        // not be retargeted.
        newIds.emplace(object.id, fresh);
        object.id = std::move(fresh);
    }
    for (SceneVisualLayer& layer : copy.visualLayers) {
        std::string fresh = makeId(kVisualLayerIdPrefix);
        newIds.emplace(layer.id, fresh);
        layer.id = std::move(fresh);
    }
    for (TimelineTrack& track : copy.tracks) {
        track.id = makeId(kTrackIdPrefix);
        const auto found = newIds.find(track.objectId);
        // A track whose target is neither an object nor a layer of this scene keeps its target as
        // it is.
        if (found != newIds.end()) track.objectId = found->second;
    }
    scenes.insert(scenes.begin() + index + 1, std::move(copy));
    newIndex = index + 1;
    return true;
}

bool Project::moveScene(int index, int delta, int& newIndex)
{
    if (!inList(scenes, index)) return false;
    // Summed in 64 bits, so that a large delta cannot overflow int before the range test.
    const long long target = static_cast<long long>(index) + delta;
    if (target < 0 || target >= static_cast<long long>(scenes.size())) return false;
    // An exchange, not a shift: moving A by 2 in A, B, C gives C, B, A.
    std::swap(scenes[at(index)], scenes[static_cast<size_t>(target)]);
    newIndex = static_cast<int>(target);
    return true;
}

// Leaves one entry per scene, in scene order and without gaps from tick 0. Entries of scenes no
// longer in the list are dropped.
void Project::rebuildSequenceEntries()
{
    // Holds pointers into the old sequence, which must stay unchanged until the rebuilt list
    // replaces it. When a scene has several entries, emplace keeps the first.
    std::unordered_map<std::string, const SequenceEntry*> bySceneId;
    for (const SequenceEntry& entry : sequence)
        bySceneId.emplace(entry.sceneId, &entry);

    std::vector<SequenceEntry> rebuilt;
    rebuilt.reserve(scenes.size());
    int64_t cursor = 0;
    for (const Scene& scene : scenes) {
        const auto found = bySceneId.find(scene.id);
        SequenceEntry entry = found != bySceneId.end() ? *found->second : SequenceEntry{};
        entry.sceneId = scene.id;
        entry.enabled = scene.enabled;
        entry.startTick = cursor;
        const int64_t sceneTicks = secondsToTicks(static_cast<double>(scene.duration));
        // Settles legacy entries: in a scene of 480 ticks, a stored 0 or 480 becomes Auto with
        // 480, while 300 becomes Custom and stays 300.
        if (entry.durationMode == SequenceDurationMode::Legacy) {
            if (entry.durationTick < 1 || entry.durationTick == sceneTicks) {
                entry.durationMode = SequenceDurationMode::Auto;
                entry.durationTick = sceneTicks;
            } else {
                entry.durationMode = SequenceDurationMode::Custom;
            }
        } else if (entry.durationMode != SequenceDurationMode::Custom || entry.durationTick < 1) {
            // Auto entries follow the scene's length; a Custom entry gets here only when its
            // length is below 1, and it stays Custom.
            entry.durationTick = sceneTicks;
        }
        entry.inTick = std::max<int64_t>(entry.inTick, 0);
        entry.speed = std::max(entry.speed, 0.001f);
        // Disabled entries advance the cursor as well, so lengths of 100 and 50 put the third
        // entry at 150 whether or not the first two are enabled.
        cursor += entry.durationTick;
        rebuilt.push_back(std::move(entry));
    }
    sequence = std::move(rebuilt);
    // Runs last, so that it sees the new sequence.
    normalizeProject(*this);
}

} // namespace kavro_engine
