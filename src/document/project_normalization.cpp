#include "document/project_normalization.hpp"

#include "document/document_constants.hpp"
#include "document/draw_profile_upkeep.hpp"
#include "document/flat_set.hpp"
#include "document/ids.hpp"
#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_engine {

namespace {

constexpr std::string_view kProjectIdPrefix = "project";

constexpr AnimatedProperty kLegacyTransformProperties[] = {AnimatedProperty::Position, AnimatedProperty::Rotation,
                                                           AnimatedProperty::Scale};

const Vec3& legacyComponent(const Transform& transform, AnimatedProperty property)
{
    if (property == AnimatedProperty::Rotation) return transform.rotation;
    if (property == AnimatedProperty::Scale) return transform.scale;
    return transform.position;
}

TimelineTrack trackFromLegacyKeys(const SceneObject& object, AnimatedProperty property)
{
    TimelineTrack track;
    track.id = makeId(kTrackIdPrefix);
    track.objectId = object.id;
    track.property = property;
    track.enabled = true;
    track.keyframes.reserve(object.transformKeyframes.size());
    for (const TransformKeyframe& legacy : object.transformKeyframes) {
        const Vec3& value = legacyComponent(legacy.value, property);
        Keyframe key;
        key.timeTick = secondsToTicks(legacy.time);
        key.value = {value.x, value.y, value.z, 0.0f};
        key.inInterpolation = legacy.easing;
        key.outInterpolation = legacy.easing;
        track.keyframes.push_back(std::move(key));
    }
    // Old files may list their keys out of time order; tracks must be in order to pass validation, and
    // keys at the same time keep their file order.
    sortKeyframesByTick(track.keyframes);
    return track;
}

// The id of an object that carries legacy keys, with the group of every object of that id; equal and
// hashed by the id alone, so the group is found again through the id.
struct LegacyTarget {
    std::string_view id;
    uint32_t group = 0;
    bool operator==(const LegacyTarget& other) const { return id == other.id; }
};

struct LegacyTargetHash {
    std::size_t operator()(const LegacyTarget& target) const { return std::hash<std::string_view>()(target.id); }
};

uint8_t propertyBit(AnimatedProperty property)
{
    return static_cast<uint8_t>(1u << static_cast<unsigned>(property));
}

// The tracks that converting the scene's legacy transform keys would add, in object and property order.
std::vector<std::pair<const SceneObject*, AnimatedProperty>> missingLegacyTracks(const Scene& scene)
{
    const bool anyLegacyKeys = std::any_of(scene.objects.begin(), scene.objects.end(), [](const SceneObject& object) {
        return !object.transformKeyframes.empty();
    });
    if (!anyLegacyKeys) return {};
    // Objects sharing an id share their tracks, so the objects with legacy keys are grouped by id, and
    // each group keeps one bit per transform property that has a track. The set views the objects' ids,
    // which stay in place while tracks are appended; it holds the objects, not the tracks, so a scene
    // whose tracks are all converted costs one lookup per track.
    FlatSet<LegacyTarget, LegacyTargetHash> targets(scene.objects.size());
    std::vector<uint32_t> groupOfObject(scene.objects.size());
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = scene.objects[i];
        if (object.transformKeyframes.empty()) continue;
        const auto groups = static_cast<uint32_t>(targets.size());
        groupOfObject[i] = targets.findOrInsert({object.id, groups}).group;
    }
    std::vector<uint8_t> animated(targets.size(), 0);
    for (const TimelineTrack& track : scene.tracks) {
        if (track.property > AnimatedProperty::Scale || track.property < AnimatedProperty::Position) continue;
        const LegacyTarget* target = targets.find({track.objectId});
        if (target) animated[target->group] |= propertyBit(track.property);
    }
    std::vector<std::pair<const SceneObject*, AnimatedProperty>> missing;
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = scene.objects[i];
        if (object.transformKeyframes.empty()) continue;
        uint8_t& bits = animated[groupOfObject[i]];
        for (AnimatedProperty property : kLegacyTransformProperties) {
            if (bits & propertyBit(property)) continue;
            bits |= propertyBit(property);
            missing.emplace_back(&object, property);
        }
    }
    return missing;
}

void convertLegacyTransformKeys(Scene& scene)
{
    // Listed first so the tracks are reserved once.
    const std::vector<std::pair<const SceneObject*, AnimatedProperty>> missing = missingLegacyTracks(scene);
    if (missing.empty()) return;
    scene.tracks.reserve(scene.tracks.size() + missing.size());
    for (const auto& [object, property] : missing)
        scene.tracks.push_back(trackFromLegacyKeys(*object, property));
}

void resolveSequence(const std::vector<Scene>& sceneList, std::vector<SequenceEntry>& sequence)
{
    // Each scene id with the first scene that has it.
    std::unordered_map<std::string_view, const Scene*> scenes;
    for (const Scene& scene : sceneList)
        scenes.emplace(scene.id, &scene);
    // The running end of the entries so far, where an entry that asks to be appended starts.
    int64_t runningEnd = 0;
    for (SequenceEntry& entry : sequence) {
        const auto found = scenes.find(entry.sceneId);
        if (found == scenes.end()) continue;
        const Scene* scene = found->second;
        if (entry.startTick < 0) entry.startTick = runningEnd;
        if (entry.inTick < 0) entry.inTick = 0;
        const int64_t sceneTicks = secondsToTicks(scene->duration);
        if (entry.durationMode == SequenceDurationMode::Legacy) {
            const bool custom = entry.durationTick > 0 && entry.durationTick != sceneTicks;
            entry.durationMode = custom ? SequenceDurationMode::Custom : SequenceDurationMode::Auto;
        }
        if (entry.durationMode == SequenceDurationMode::Auto || entry.durationTick <= 0) {
            entry.durationTick = sceneTicks;
        }
        if (!(entry.speed > 0.0f)) entry.speed = 1.0f;
        runningEnd = std::max(runningEnd, addTicksSaturating(entry.startTick, entry.durationTick));
    }
}

} // namespace

void normalizeProject(Project& project)
{
    normalizeDrawProfiles(project.settings);
    for (Scene& scene : project.scenes)
        convertLegacyTransformKeys(scene);
    resolveSequence(project.scenes, project.sequence);
    project.schemaVersion = kCurrentSchemaVersion;
}

bool normalizationKeepsCheckedRecords(const Project& project)
{
    if (project.schemaVersion != kCurrentSchemaVersion) return false;
    for (const Scene& scene : project.scenes)
        if (!missingLegacyTracks(scene).empty()) return false;
    std::vector<SequenceEntry> resolved = project.sequence;
    resolveSequence(project.scenes, resolved);
    return resolved == project.sequence;
}

Project createProject(const std::string& name)
{
    Project project;
    project.projectId = makeId(kProjectIdPrefix);
    project.name = name;
    return project;
}

} // namespace kavro_engine
