#include "document/project_normalization.hpp"

#include "document/document_constants.hpp"
#include "document/draw_profile_upkeep.hpp"
#include "document/flat_set.hpp"
#include "document/ids.hpp"
#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"

#include <algorithm>
#include <string_view>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_engine {

namespace {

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
    std::stable_sort(track.keyframes.begin(), track.keyframes.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.timeTick < b.timeTick; });
    return track;
}

// A (target id, property) pair, viewing the id in its track or object.
struct AnimatedTarget {
    std::string_view id;
    AnimatedProperty property;
    bool operator==(const AnimatedTarget&) const = default;
};

struct AnimatedTargetHash {
    std::size_t operator()(const AnimatedTarget& target) const
    {
        return std::hash<std::string_view>()(target.id) * 31u + static_cast<std::size_t>(target.property);
    }
};

void convertLegacyTransformKeys(Scene& scene)
{
    const bool anyLegacyKeys = std::any_of(scene.objects.begin(), scene.objects.end(), [](const SceneObject& object) {
        return !object.transformKeyframes.empty();
    });
    if (!anyLegacyKeys) return;
    // The (target, property) pairs that have a track; objects sharing an id share their tracks. The
    // pairs still missing are listed first and appended after, so the set's views of the tracks' ids
    // never see the list move, and an already converted scene leaves its tracks where they are.
    FlatSet<AnimatedTarget, AnimatedTargetHash> animated(scene.tracks.size() + scene.objects.size());
    for (const TimelineTrack& track : scene.tracks)
        animated.insert({track.objectId, track.property});
    std::vector<std::pair<const SceneObject*, AnimatedProperty>> missing;
    for (const SceneObject& object : scene.objects) {
        if (object.transformKeyframes.empty()) continue;
        for (AnimatedProperty property : kLegacyTransformProperties) {
            if (animated.insert({object.id, property})) missing.emplace_back(&object, property);
        }
    }
    if (missing.empty()) return;
    scene.tracks.reserve(scene.tracks.size() + missing.size());
    for (const auto& [object, property] : missing)
        scene.tracks.push_back(trackFromLegacyKeys(*object, property));
}

void resolveSequence(Project& project)
{
    // Each scene id with the first scene that has it.
    std::unordered_map<std::string, const Scene*> scenes;
    for (const Scene& scene : project.scenes)
        scenes.emplace(scene.id, &scene);
    // The running end of the entries so far, where an entry that asks to be appended starts.
    int64_t runningEnd = 0;
    for (SequenceEntry& entry : project.sequence) {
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
    resolveSequence(project);
    project.schemaVersion = kCurrentSchemaVersion;
}

Project createProject(const std::string& name)
{
    Project project;
    project.projectId = makeId(kProjectIdPrefix);
    project.name = name;
    return project;
}

} // namespace kavro_engine
