#include "document/project_normalization.hpp"

#include "document/document_constants.hpp"
#include "document/draw_profile_upkeep.hpp"
#include "document/ids.hpp"
#include "document/sequence_timing.hpp"
#include "document/ticks.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

constexpr AnimatedProperty kLegacyTransformProperties[] = {AnimatedProperty::Position, AnimatedProperty::Rotation,
                                                           AnimatedProperty::Scale};

bool hasTrack(const Scene& scene, const std::string& objectId, AnimatedProperty property)
{
    return std::any_of(scene.tracks.begin(), scene.tracks.end(), [&](const TimelineTrack& track) {
        return track.objectId == objectId && track.property == property;
    });
}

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

void convertLegacyTransformKeys(Scene& scene)
{
    for (const SceneObject& object : scene.objects) {
        if (object.transformKeyframes.empty()) continue;
        for (AnimatedProperty property : kLegacyTransformProperties) {
            if (hasTrack(scene, object.id, property)) continue;
            scene.tracks.push_back(trackFromLegacyKeys(object, property));
        }
    }
}

const Scene* findScene(const Project& project, const std::string& sceneId)
{
    for (const Scene& scene : project.scenes) {
        if (scene.id == sceneId) return &scene;
    }
    return nullptr;
}

void resolveSequence(Project& project)
{
    // The running end of the entries so far, where an entry that asks to be appended starts.
    int64_t runningEnd = 0;
    for (SequenceEntry& entry : project.sequence) {
        const Scene* scene = findScene(project, entry.sceneId);
        if (scene == nullptr) continue;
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
