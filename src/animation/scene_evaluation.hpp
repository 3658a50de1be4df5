#pragma once

// One scene of the project at one scene-local time: content, active visual layers and one snapshot
// per object with its keyframed transform, resolved draw settings, progress and effects. Pure.

#include "animation/scene_evaluation_records.hpp"
#include "document/project_records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// What evaluation keeps between frames: a scene's enabled tracks with keyframes grouped by target id
// (list order kept inside a group). It is rebuilt only when the scene's tracks change: another list,
// a track moved, enabled, emptied or retargeted.
class SceneEvaluationCache {
public:
    // Brings the index up to date with the scene's tracks.
    void update(const Scene& scene);
    // The target's tracks, in list order.
    std::span<const TimelineTrack* const> forTarget(std::string_view targetId) const;

private:
    struct TrackStamp {
        const TimelineTrack* track = nullptr;
        bool active = false;
        std::string objectId;
    };
    bool matches(const Scene& scene) const;

    std::vector<TrackStamp> stamps_; // one per scene track, in list order
    std::vector<const TimelineTrack*> byTarget_;
};

SceneEvaluation evaluateScene(const Project& project, int32_t sceneIndex, float localSeconds, double globalSeconds);
// The same into `out`, reusing its lists and texts and the cache's index: a steady frame allocates nothing.
void evaluateScene(const Project& project, int32_t sceneIndex, float localSeconds, double globalSeconds,
                   SceneEvaluationCache& cache, SceneEvaluation& out);
// Every field back to its default; the lists are emptied but keep their storage.
void resetSceneEvaluation(SceneEvaluation& evaluation);

// The first enabled track with keyframes of that target and property, or null.
const TimelineTrack* findTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property);

float sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property, float seconds,
                  float fallback);
// The first three components, or for rotation tracks the rotation sample.
Vec3 sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property, float seconds,
                 const Vec3& fallback);
std::optional<KeyframeValue> sampleTrack(const Scene& scene, std::string_view targetId, AnimatedProperty property,
                                         float seconds);

void applyVisualLayerTracks(const Scene& scene, const SceneVisualLayer& layer, float seconds,
                            RenderVisualLayerSnapshot& snapshot);

Vec3 lerpVec3(const Vec3& a, const Vec3& b, float fraction);
Transform interpolateTransform(const Transform& a, const Transform& b, float fraction);
Transform evaluateTransformKeyframes(std::span<const TransformKeyframe> keyframes, float seconds,
                                     const Transform& fallback);

} // namespace kavro_engine
