// Readers and writers of visual layers, their holes and depth-contour settings. The layer reader repairs the time
// window on the way in; the writers store values exactly as held.

#include "document/visual_layer_records.hpp"

#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

// Floor for inPoint when a layer is read.
constexpr float kVisualLayerMinInPoint = 0.0f; // seconds

} // namespace

void from_json(const nlohmann::json& json, VisualLayerHole& hole)
{
    // Fallbacks come from a default-constructed hole, so the initialisers in the record are the
    // one place that sets them, and a file without a key reads the same as a new record.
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

// Both writers of a hole use this list. Each name must match the key read in from_json above, or
// the value would fall back to its default on the next load.
template <class Members> void visitJsonMembers(const VisualLayerHole& hole, Members& members)
{
    members("enabled", hole.enabled);
    members("center", hole.center);
    members("width", hole.width);
    members("height", hole.height);
    members("rotation", hole.rotation);
    members("roughness", hole.roughness);
    members("fineRoughness", hole.fineRoughness);
    members("toothAmount", hole.toothAmount);
    members("edgeDepth", hole.edgeDepth);
    members("feather", hole.feather);
    members("rimShadow", hole.rimShadow);
    members("seed", hole.seed); // an unsigned JSON integer
}

void to_json(nlohmann::json& json, const VisualLayerHole& hole)
{
    treeFromJsonMembers(json, hole);
}

void writeJson(JsonWriter& writer, const VisualLayerHole& hole)
{
    writeJsonMembers(writer, hole);
}

void from_json(const nlohmann::json& json, DepthContourSettings& settings)
{
    // As with holes, a fresh record supplies the fallbacks, so changing an initialiser there also
    // changes what older files without that key load as.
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
    // Keeps the preset a valid palette index, from 0 to the count minus 1: -1 becomes 0, and a
    // value equal to the count becomes the last palette. The replacement is silent, and the next
    // save stores the clamped number. The other settings here get no such limit.
    settings.palettePreset = std::clamp(settings.palettePreset, 0, kDepthContourPaletteCount - 1);
    readOptional(json, "fiberColorA", settings.fiberColorA, defaults.fiberColorA);
    readOptional(json, "fiberColorB", settings.fiberColorB, defaults.fiberColorB);
    readOptional(json, "palettePeriod", settings.palettePeriod, defaults.palettePeriod);
    readOptional(json, "starFeatures", settings.starFeatures, defaults.starFeatures);
    readOptional(json, "feedback", settings.feedback, defaults.feedback);
    readOptional(json, "kavroMix", settings.kavroMix, defaults.kavroMix);
    readOptional(json, "cameraShake", settings.cameraShake, defaults.cameraShake);
}

// The preset is written as its number, so reordering the palettes would change the look of saved
// layers.
template <class Members> void visitJsonMembers(const DepthContourSettings& settings, Members& members)
{
    members("rgbMix", settings.rgbMix);
    members("rgbBackgroundCutoff", settings.rgbBackgroundCutoff);
    members("ambient", settings.ambient);
    members("contourStrength", settings.contourStrength);
    members("contourVariation", settings.contourVariation);
    members("contourBreakup", settings.contourBreakup);
    members("contourEchoes", settings.contourEchoes);
    members("fieldWarp", settings.fieldWarp);
    members("fibers", settings.fibers);
    members("palettePreset", settings.palettePreset);
    members("fiberColorA", settings.fiberColorA);
    members("fiberColorB", settings.fiberColorB);
    members("palettePeriod", settings.palettePeriod);
    members("starFeatures", settings.starFeatures);
    members("feedback", settings.feedback);
    members("kavroMix", settings.kavroMix);
    members("cameraShake", settings.cameraShake);
}

void to_json(nlohmann::json& json, const DepthContourSettings& settings)
{
    treeFromJsonMembers(json, settings);
}

void writeJson(JsonWriter& writer, const DepthContourSettings& settings)
{
    writeJsonMembers(writer, settings);
}

// A type outside the table is kept as an unlisted word instead of being replaced by a known type,
// so a layer with an unfamiliar type can be saved again under the same word.
VisualLayerType visualLayerTypeFromName(std::string_view name)
{
    return openEnumFromKey<VisualLayerType>(name, kVisualLayerTypeKeys);
}

std::string_view visualLayerTypeName(VisualLayerType type)
{
    return openEnumKey<VisualLayerType>(type, kVisualLayerTypeKeys);
}

// Each limit below directly follows the read of its own field, so it covers a fallback as well as
// a number from the file. Values set on a layer in other ways do not pass through these limits.
void from_json(const nlohmann::json& json, SceneVisualLayer& layer)
{
    const SceneVisualLayer defaults;
    readOptional(json, "id", layer.id, defaults.id);
    // The reader's name differs from the record's: a file layer without a name still shows one.
    readOptional(json, "name", layer.name, kVisualLayerReadDefaultName);
    readOptional(json, "assetId", layer.assetId, defaults.assetId);
    readOptionalOpenEnum(json, "type", layer.type, kVisualLayerTypeKeys, defaults.type);
    readOptional(json, "enabled", layer.enabled, defaults.enabled);
    // No fallback is handed in, so a file without a transform leaves the one that the layer
    // already holds, which for a fresh layer is the record's default. A transform that is present
    // goes through its own reader, which asks for position, rotation and scale.
    readIfPresent(json, "transform", layer.transform);
    // The start is taken as read, so a negative one stays negative; the limits apply to duration,
    // inPoint and speed.
    readOptional(json, "start", layer.start, defaults.start);
    readOptional(json, "duration", layer.duration, defaults.duration);
    // Raises a duration that is too short to the minimum and leaves longer ones alone. Zero or
    // negative lengths get no error, just the repaired value.
    layer.duration = std::max(layer.duration, kVisualLayerMinDuration);
    readOptional(json, "inPoint", layer.inPoint, defaults.inPoint);
    // An inPoint of -1.5 becomes 0, while 2.5 stays. There is no upper limit here, and it is not
    // compared with the duration.
    layer.inPoint = std::max(layer.inPoint, kVisualLayerMinInPoint);
    readOptional(json, "speed", layer.speed, defaults.speed);
    // A speed below the minimum is raised to it, so a negative speed is not kept as reverse
    // playback.
    layer.speed = std::max(layer.speed, kVisualLayerMinSpeed);
    readOptional(json, "loop", layer.loop, defaults.loop);
    readIfPresent(json, "hole", layer.hole);
    // Read whatever the type: a layer of another type keeps these settings until the next save.
    readIfPresent(json, "depthContour", layer.depthContour);
}

// The limits of the reader are not repeated here: a duration set too short in memory is written as
// it stands and repaired when the file is next read.
template <class Members> void visitJsonMembers(const SceneVisualLayer& layer, Members& members)
{
    members("id", layer.id);
    members("name", layer.name);
    members("assetId", layer.assetId);
    // Written as a word, so the numeric values of the types can change without affecting files. An
    // unlisted type gives back the word it was read with.
    members("type", visualLayerTypeName(layer.type));
    members("enabled", layer.enabled);
    members("transform", layer.transform);
    members("start", layer.start);
    members("duration", layer.duration);
    members("inPoint", layer.inPoint);
    members("speed", layer.speed);
    members("loop", layer.loop);
    members("hole", layer.hole);
    // Other types leave this key out. If a depth-contour layer is switched to another type, saved
    // and loaded into a fresh record, its contour settings are back at their defaults. An unlisted
    // type counts as another type here, even if its file held the key.
    if (layer.type == VisualLayerType::DepthContour) members("depthContour", layer.depthContour);
}

// Uses the same list as writeJson below, so the condition on depthContour holds for both forms.
void to_json(nlohmann::json& json, const SceneVisualLayer& layer)
{
    treeFromJsonMembers(json, layer);
}

void writeJson(JsonWriter& writer, const SceneVisualLayer& layer)
{
    writeJsonMembers(writer, layer);
}

} // namespace kavro_engine
