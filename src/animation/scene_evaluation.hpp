#pragma once

// One scene of the project at one scene-local time: content, active visual layers and one snapshot
// per object with its keyframed transform, resolved draw settings, progress and effects. Pure.

#include "animation/scene_evaluation_records.hpp"
#include "document/project_records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kavro_engine {

SceneEvaluation evaluateScene(const Project& project, int32_t sceneIndex, float localSeconds, double globalSeconds);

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
