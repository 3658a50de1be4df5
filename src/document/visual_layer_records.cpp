// Readers and writers of visual layers, their holes and depth-contour settings. The layer reader repairs the time
// window on the way in; the writers store values exactly as held.

#include "document/visual_layer_records.hpp"

#include "document/json_rules.hpp"

#include <algorithm>

namespace kavro_engine {

void from_json(const nlohmann::json& json, VisualLayerHole& hole)
{
    const VisualLayerHole defaults;
    readOptional(json, "enabled", hole.enabled, defaults.enabled);
    readOptional(json, "center", hole.center, defaults.center);
    readOptional(json, "width", hole.width, defaults.width);
    readOptional(json, "height", hole.height, defaults.height);
    readOptional(json, "rotation", hole.rotation, defaults.rotation);
    readOptional(json, "roughness", hole.roughness, defaults.roughness);
    readOptional(json, "fineRoughness", hole.fineRoughness, defaults.fineRoughness);
    readOptional(json, "toothAmount", hole.toothAmount, defaults.toothAmount);
    readOptional(json, "edgeDepth", hole.edgeDepth, defaults.edgeDepth);
    readOptional(json, "feather", hole.feather, defaults.feather);
    readOptional(json, "rimShadow", hole.rimShadow, defaults.rimShadow);
    // A negative seed fails the read (readNumber refuses it) instead of wrapping.
    readOptional(json, "seed", hole.seed, defaults.seed);
}

void to_json(nlohmann::json& json, const VisualLayerHole& hole)
{
    json = nlohmann::json::object();
    json["enabled"] = hole.enabled;
    json["center"] = hole.center;
    json["width"] = hole.width;
    json["height"] = hole.height;
    json["rotation"] = hole.rotation;
    json["roughness"] = hole.roughness;
    json["fineRoughness"] = hole.fineRoughness;
    json["toothAmount"] = hole.toothAmount;
    json["edgeDepth"] = hole.edgeDepth;
    json["feather"] = hole.feather;
    json["rimShadow"] = hole.rimShadow;
    json["seed"] = hole.seed; // an unsigned JSON integer
}

void from_json(const nlohmann::json& json, DepthContourSettings& settings)
{
    const DepthContourSettings defaults;
    readOptional(json, "rgbMix", settings.rgbMix, defaults.rgbMix);
    readOptional(json, "rgbBackgroundCutoff", settings.rgbBackgroundCutoff, defaults.rgbBackgroundCutoff);
    readOptional(json, "ambient", settings.ambient, defaults.ambient);
    readOptional(json, "contourStrength", settings.contourStrength, defaults.contourStrength);
    readOptional(json, "contourVariation", settings.contourVariation, defaults.contourVariation);
    readOptional(json, "contourBreakup", settings.contourBreakup, defaults.contourBreakup);
    readOptional(json, "contourEchoes", settings.contourEchoes, defaults.contourEchoes);
    readOptional(json, "fieldWarp", settings.fieldWarp, defaults.fieldWarp);
    readOptional(json, "fibers", settings.fibers, defaults.fibers);
    readOptional(json, "palettePreset", settings.palettePreset, defaults.palettePreset);
    settings.palettePreset = std::clamp(settings.palettePreset, 0, kDepthContourPaletteCount - 1);
    readOptional(json, "fiberColorA", settings.fiberColorA, defaults.fiberColorA);
    readOptional(json, "fiberColorB", settings.fiberColorB, defaults.fiberColorB);
    readOptional(json, "palettePeriod", settings.palettePeriod, defaults.palettePeriod);
    readOptional(json, "starFeatures", settings.starFeatures, defaults.starFeatures);
    readOptional(json, "feedback", settings.feedback, defaults.feedback);
    readOptional(json, "kavroMix", settings.kavroMix, defaults.kavroMix);
    readOptional(json, "cameraShake", settings.cameraShake, defaults.cameraShake);
}

void to_json(nlohmann::json& json, const DepthContourSettings& settings)
{
    json = nlohmann::json::object();
    json["rgbMix"] = settings.rgbMix;
    json["rgbBackgroundCutoff"] = settings.rgbBackgroundCutoff;
    json["ambient"] = settings.ambient;
    json["contourStrength"] = settings.contourStrength;
    json["contourVariation"] = settings.contourVariation;
    json["contourBreakup"] = settings.contourBreakup;
    json["contourEchoes"] = settings.contourEchoes;
    json["fieldWarp"] = settings.fieldWarp;
    json["fibers"] = settings.fibers;
    json["palettePreset"] = settings.palettePreset;
    json["fiberColorA"] = settings.fiberColorA;
    json["fiberColorB"] = settings.fiberColorB;
    json["palettePeriod"] = settings.palettePeriod;
    json["starFeatures"] = settings.starFeatures;
    json["feedback"] = settings.feedback;
    json["kavroMix"] = settings.kavroMix;
    json["cameraShake"] = settings.cameraShake;
}

void from_json(const nlohmann::json& json, SceneVisualLayer& layer)
{
    const SceneVisualLayer defaults;
    readOptional(json, "id", layer.id, defaults.id);
    // The reader's name differs from the record's: a file layer without a name still shows one.
    readOptional(json, "name", layer.name, kVisualLayerReadDefaultName);
    readOptional(json, "assetId", layer.assetId, defaults.assetId);
    readOptional(json, "type", layer.type, defaults.type);
    readOptional(json, "enabled", layer.enabled, defaults.enabled);
    readIfPresent(json, "transform", layer.transform);
    readOptional(json, "start", layer.start, defaults.start);
    readOptional(json, "duration", layer.duration, defaults.duration);
    layer.duration = std::max(layer.duration, kVisualLayerMinDuration);
    readOptional(json, "inPoint", layer.inPoint, defaults.inPoint);
    layer.inPoint = std::max(layer.inPoint, kVisualLayerMinInPoint);
    readOptional(json, "speed", layer.speed, defaults.speed);
    layer.speed = std::max(layer.speed, kVisualLayerMinSpeed);
    readOptional(json, "loop", layer.loop, defaults.loop);
    readIfPresent(json, "hole", layer.hole);
    // Read whatever the type: a layer of another type keeps these settings until the next save.
    readIfPresent(json, "depthContour", layer.depthContour);
}

void to_json(nlohmann::json& json, const SceneVisualLayer& layer)
{
    json = nlohmann::json::object();
    json["id"] = layer.id;
    json["name"] = layer.name;
    json["assetId"] = layer.assetId;
    json["type"] = layer.type;
    json["enabled"] = layer.enabled;
    json["transform"] = layer.transform;
    json["start"] = layer.start;
    json["duration"] = layer.duration;
    json["inPoint"] = layer.inPoint;
    json["speed"] = layer.speed;
    json["loop"] = layer.loop;
    json["hole"] = layer.hole;
    if (layer.type == kDepthContourLayerType) json["depthContour"] = layer.depthContour;
}

} // namespace kavro_engine
