// JSON form of scenes, scene objects, draw settings, effects and legacy transform keys.

#include "document/scene_records.hpp"

#include "document/json_rules.hpp"

#include <algorithm>

namespace kavro_engine {

void from_json(const nlohmann::json& json, DrawSettings& draw)
{
    const DrawSettings defaults;
    readOptional(json, "mode", draw.mode, defaults.mode);
    readOptional(json, "fillMode", draw.fillMode, defaults.fillMode);
    readOptional(json, "enableOutlineMaterials", draw.enableOutlineMaterials, defaults.enableOutlineMaterials);
    readOptional(json, "start", draw.start, defaults.start);
    readOptional(json, "duration", draw.duration, defaults.duration);
    readOptional(json, "speed", draw.speed, defaults.speed);
    readOptional(json, "strokeWidth", draw.strokeWidth, defaults.strokeWidth);
    readOptional(json, "jitter", draw.jitter, defaults.jitter);
    readOptional(json, "opacity", draw.opacity, defaults.opacity);
    readOptional(json, "fillDelay", draw.fillDelay, defaults.fillDelay);
    draw.fillDelay = std::max(draw.fillDelay, kMinReadFillDelay);
    readOptional(json, "fillDuration", draw.fillDuration, defaults.fillDuration);
    draw.fillDuration = std::max(draw.fillDuration, kMinReadFillDuration);
    readOptional(json, "modelFillOpacity", draw.modelFillOpacity, defaults.modelFillOpacity);
    draw.modelFillOpacity = std::clamp(draw.modelFillOpacity, 0.0f, 1.0f);
    readIfPresent(json, "textFillColor", draw.textFillColor);
    // Applied whether or not the key was there: text fill is always opaque.
    draw.textFillColor.r = std::clamp(draw.textFillColor.r, 0.0f, 1.0f);
    draw.textFillColor.g = std::clamp(draw.textFillColor.g, 0.0f, 1.0f);
    draw.textFillColor.b = std::clamp(draw.textFillColor.b, 0.0f, 1.0f);
    draw.textFillColor.a = 1.0f;
    readOptional(json, "pathOrder", draw.pathOrder, defaults.pathOrder);
}

void to_json(nlohmann::json& json, const DrawSettings& draw)
{
    json = nlohmann::json::object();
    json["mode"] = draw.mode;
    json["fillMode"] = draw.fillMode;
    json["enableOutlineMaterials"] = draw.enableOutlineMaterials;
    json["start"] = draw.start;
    json["duration"] = draw.duration;
    json["speed"] = draw.speed;
    json["strokeWidth"] = draw.strokeWidth;
    json["jitter"] = draw.jitter;
    json["opacity"] = draw.opacity;
    json["fillDelay"] = draw.fillDelay;
    json["fillDuration"] = draw.fillDuration;
    json["modelFillOpacity"] = draw.modelFillOpacity;
    json["textFillColor"] = draw.textFillColor;
    json["pathOrder"] = draw.pathOrder;
}

void from_json(const nlohmann::json& json, EffectSettings& effect)
{
    const EffectSettings defaults;
    readOptional(json, "type", effect.type, defaults.type);
    readOptional(json, "enabled", effect.enabled, defaults.enabled);
    readOptional(json, "start", effect.start, defaults.start);
    readOptional(json, "duration", effect.duration, defaults.duration);
    readOptional(json, "amount", effect.amount, defaults.amount);
    readOptional(json, "targetCluster", effect.targetCluster, defaults.targetCluster);
    effect.targetCluster = std::max(effect.targetCluster, 0);
    readOptional(json, "directionDegrees", effect.directionDegrees, defaults.directionDegrees);
}

void to_json(nlohmann::json& json, const EffectSettings& effect)
{
    json = nlohmann::json::object();
    json["type"] = effect.type;
    json["enabled"] = effect.enabled;
    json["start"] = effect.start;
    json["duration"] = effect.duration;
    json["amount"] = effect.amount;
    json["targetCluster"] = effect.targetCluster;
    json["directionDegrees"] = effect.directionDegrees;
}

void from_json(const nlohmann::json& json, TransformKeyframe& key)
{
    const TransformKeyframe defaults;
    readOptional(json, "time", key.time, defaults.time);
    readOptional(json, "value", key.value, defaults.value);
    readOptional(json, "easing", key.easing, defaults.easing);
}

void to_json(nlohmann::json& json, const TransformKeyframe& key)
{
    json = nlohmann::json::object();
    json["time"] = key.time;
    json["value"] = key.value;
    json["easing"] = key.easing;
}

void from_json(const nlohmann::json& json, SceneObject& object)
{
    readRequired(json, "id", object.id);
    readRequired(json, "name", object.name);
    readOptional(json, "assetId", object.assetId, std::string());
    readOptional(json, "enabled", object.enabled, true);
    readOptional(json, "uniformScale", object.uniformScale, true);
    readIfPresent(json, "transform", object.transform);
    readIfPresent(json, "draw", object.draw);
    readOptional(json, "drawOverrides", object.drawOverrides, std::vector<std::string>());
    readOptional(json, "transformKeyframes", object.transformKeyframes, std::vector<TransformKeyframe>());
    readOptional(json, "effects", object.effects, std::vector<EffectSettings>());
}

void to_json(nlohmann::json& json, const SceneObject& object)
{
    json = nlohmann::json::object();
    json["id"] = object.id;
    json["name"] = object.name;
    json["assetId"] = object.assetId;
    json["enabled"] = object.enabled;
    json["uniformScale"] = object.uniformScale;
    json["transform"] = object.transform;
    json["draw"] = object.draw;
    json["drawOverrides"] = object.drawOverrides;
    json["transformKeyframes"] = object.transformKeyframes;
    json["effects"] = object.effects;
}

void from_json(const nlohmann::json& json, Scene& scene)
{
    readRequired(json, "id", scene.id);
    readRequired(json, "name", scene.name);
    readOptional(json, "timelineColor", scene.timelineColor, std::string());
    readIfPresent(json, "content", scene.content);
    readOptional(json, "enabled", scene.enabled, true);
    readOptional(json, "duration", scene.duration, kDefaultSceneDuration);
    readOptional(json, "visualLayers", scene.visualLayers, std::vector<SceneVisualLayer>());
    readOptional(json, "objects", scene.objects, std::vector<SceneObject>());
    readOptional(json, "tracks", scene.tracks, std::vector<TimelineTrack>());
}

void to_json(nlohmann::json& json, const Scene& scene)
{
    json = nlohmann::json::object();
    json["id"] = scene.id;
    json["name"] = scene.name;
    json["timelineColor"] = scene.timelineColor;
    json["content"] = scene.content;
    json["enabled"] = scene.enabled;
    json["duration"] = scene.duration;
    json["visualLayers"] = scene.visualLayers;
    json["objects"] = scene.objects;
    json["tracks"] = scene.tracks;
}

} // namespace kavro_engine
