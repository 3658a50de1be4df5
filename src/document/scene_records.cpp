// JSON form of scenes, scene objects, draw settings, effects and legacy transform keys.

#include "document/scene_records.hpp"

#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

// Reads and writes the JSON form of scenes and what they hold: objects, draw settings, effects and
// transform keys. Each record has a from_json reader and a single visitJsonMembers list, which
// serves both the JSON tree of to_json and the direct output of writeJson, so the two forms cannot
// drift apart. Records nest: a scene's list hands over its objects, and an object's list its draw
// settings, keys and effects. A new field needs a line in the reader and one in the member list,
// under the same key; with only one of them, its value is lost on a save and reload.
constexpr float kMinReadFillDelay = 0.0f;     // seconds
constexpr float kMinReadFillDuration = 0.01f; // seconds

} // namespace

DrawMode drawModeFromName(std::string_view name)
{
    return openEnumFromKey<DrawMode>(name, kDrawModeKeys);
}

std::string_view drawModeName(DrawMode mode)
{
    return openEnumKey<DrawMode>(mode, kDrawModeKeys);
}

// Fallbacks come from a default-constructed record, so a default changed in the struct takes
// effect here without an edit. Each limit is applied after its read and therefore covers the
// fallback as well.
void from_json(const nlohmann::json& json, DrawSettings& draw)
{
    const DrawSettings defaults;
    readOptionalOpenEnum(json, "mode", draw.mode, kDrawModeKeys, defaults.mode);
    // Kept as plain text and not compared with the known fill modes here.
    readOptional(json, "fillMode", draw.fillMode, defaults.fillMode);
    readOptional(json, "enableOutlineMaterials", draw.enableOutlineMaterials, defaults.enableOutlineMaterials);
    readOptional(json, "start", draw.start, defaults.start);
    readOptional(json, "duration", draw.duration, defaults.duration);
    readOptional(json, "speed", draw.speed, defaults.speed);
    readOptional(json, "strokeWidth", draw.strokeWidth, defaults.strokeWidth);
    readOptional(json, "jitter", draw.jitter, defaults.jitter);
    readOptional(json, "opacity", draw.opacity, defaults.opacity);
    readOptional(json, "fillDelay", draw.fillDelay, defaults.fillDelay);
    // A delay of -0.5 becomes 0, so the fill cannot be set to begin before its reference point.
    draw.fillDelay = std::max(draw.fillDelay, kMinReadFillDelay);
    readOptional(json, "fillDuration", draw.fillDuration, defaults.fillDuration);
    // Keeps the length above zero: a stored 0 or a negative value becomes 0.01.
    draw.fillDuration = std::max(draw.fillDuration, kMinReadFillDuration);
    readOptional(json, "modelFillOpacity", draw.modelFillOpacity, defaults.modelFillOpacity);
    // An out-of-range opacity goes to the nearest end, 1.4 to 1 and -0.2 to 0.
    draw.modelFillOpacity = std::clamp(draw.modelFillOpacity, 0.0f, 1.0f);
    // No fallback is passed here, so without the key the colour already in the record is what gets
    // clamped below.
    readIfPresent(json, "textFillColor", draw.textFillColor);
    // Applied whether or not the key was there: text fill is always opaque.
    draw.textFillColor.r = std::clamp(draw.textFillColor.r, 0.0f, 1.0f);
    draw.textFillColor.g = std::clamp(draw.textFillColor.g, 0.0f, 1.0f);
    draw.textFillColor.b = std::clamp(draw.textFillColor.b, 0.0f, 1.0f);
    draw.textFillColor.a = 1.0f;
    readOptional(json, "pathOrder", draw.pathOrder, defaults.pathOrder);
}

// The keys must match those in the reader letter for letter, since nothing ties the two lists
// together.
template <class Members> void visitJsonMembers(const DrawSettings& draw, Members& members)
{
    // Written as its word and not its number, so the stored form does not depend on the enum's
    // values.
    members("mode", drawModeName(draw.mode));
    members("fillMode", draw.fillMode);
    members("enableOutlineMaterials", draw.enableOutlineMaterials);
    members("start", draw.start);
    members("duration", draw.duration);
    members("speed", draw.speed);
    members("strokeWidth", draw.strokeWidth);
    members("jitter", draw.jitter);
    members("opacity", draw.opacity);
    members("fillDelay", draw.fillDelay);
    members("fillDuration", draw.fillDuration);
    members("modelFillOpacity", draw.modelFillOpacity);
    members("textFillColor", draw.textFillColor);
    members("pathOrder", draw.pathOrder);
}

// nlohmann::json finds this function by its name and by the namespace of the record, so both must
// stay as they are for conversions to work.
void to_json(nlohmann::json& json, const DrawSettings& draw)
{
    treeFromJsonMembers(json, draw);
}

// Hands the same members straight to the writer without building a tree first.
void writeJson(JsonWriter& writer, const DrawSettings& draw)
{
    writeJsonMembers(writer, draw);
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
    // The one value repaired in an effect: a cluster of -3 becomes 0. The times, amount and
    // direction are kept as read.
    effect.targetCluster = std::max(effect.targetCluster, 0);
    readOptional(json, "directionDegrees", effect.directionDegrees, defaults.directionDegrees);
}

template <class Members> void visitJsonMembers(const EffectSettings& effect, Members& members)
{
    members("type", effect.type);
    members("enabled", effect.enabled);
    members("start", effect.start);
    members("duration", effect.duration);
    members("amount", effect.amount);
    members("targetCluster", effect.targetCluster);
    members("directionDegrees", effect.directionDegrees);
}

void to_json(nlohmann::json& json, const EffectSettings& effect)
{
    treeFromJsonMembers(json, effect);
}

void writeJson(JsonWriter& writer, const EffectSettings& effect)
{
    writeJsonMembers(writer, effect);
}

// Reads one key by itself; neither the time's range nor its order among the object's other keys is
// checked here.
void from_json(const nlohmann::json& json, TransformKeyframe& key)
{
    const TransformKeyframe defaults;
    readOptional(json, "time", key.time, defaults.time);
    readOptional(json, "value", key.value, defaults.value);
    readOptionalOpenEnum(json, "easing", key.easing, kKeyframeInterpolationKeys, defaults.easing);
}

template <class Members> void visitJsonMembers(const TransformKeyframe& key, Members& members)
{
    members("time", key.time);
    members("value", key.value);
    // The easing goes out as a name, to pair with the reader's lookup in the key table.
    members("easing", keyframeInterpolationName(key.easing));
}

void to_json(nlohmann::json& json, const TransformKeyframe& key)
{
    treeFromJsonMembers(json, key);
}

void writeJson(JsonWriter& writer, const TransformKeyframe& key)
{
    writeJsonMembers(writer, key);
}

// The fallbacks are written out here and not taken from a default object, so a changed default in
// SceneObject has to be repeated in this reader.
void from_json(const nlohmann::json& json, SceneObject& object)
{
    readRequired(json, "id", object.id);
    readRequired(json, "name", object.name);
    readOptional(json, "assetId", object.assetId, std::string());
    readOptional(json, "enabled", object.enabled, true);
    readOptional(json, "uniformScale", object.uniformScale, true);
    readIfPresent(json, "transform", object.transform);
    // Runs the DrawSettings reader on the nested value, so its limits hold for every object that
    // brings its own draw settings.
    readIfPresent(json, "draw", object.draw);
    readOptional(json, "drawOverrides", object.drawOverrides, std::vector<std::string>());
    readOptional(json, "transformKeyframes", object.transformKeyframes, std::vector<TransformKeyframe>());
    readOptional(json, "effects", object.effects, std::vector<EffectSettings>());
}

// drawOverrides is written beside the complete draw record, so the file keeps both the values and
// the list of which ones the object sets itself.
template <class Members> void visitJsonMembers(const SceneObject& object, Members& members)
{
    members("id", object.id);
    members("name", object.name);
    members("assetId", object.assetId);
    members("enabled", object.enabled);
    members("uniformScale", object.uniformScale);
    members("transform", object.transform);
    members("draw", object.draw);
    members("drawOverrides", object.drawOverrides);
    members("transformKeyframes", object.transformKeyframes);
    members("effects", object.effects);
}

void to_json(nlohmann::json& json, const SceneObject& object)
{
    treeFromJsonMembers(json, object);
}

void writeJson(JsonWriter& writer, const SceneObject& object)
{
    writeJsonMembers(writer, object);
}

// Reads each part on its own and does not compare them: a track whose target id matches no object
// or layer is kept. As in SceneObject, defaults are spelled out here and must follow the struct.
void from_json(const nlohmann::json& json, Scene& scene)
{
    readRequired(json, "id", scene.id);
    readRequired(json, "name", scene.name);
    readOptional(json, "timelineColor", scene.timelineColor, std::string());
    readIfPresent(json, "content", scene.content);
    readOptional(json, "enabled", scene.enabled, true);
    // The duration is stored as read; the limits of setSceneDuration apply to edits, not to
    // loading.
    readOptional(json, "duration", scene.duration, kDefaultSceneDuration);
    readOptional(json, "visualLayers", scene.visualLayers, std::vector<SceneVisualLayer>());
    readOptional(json, "objects", scene.objects, std::vector<SceneObject>());
    readOptional(json, "tracks", scene.tracks, std::vector<TimelineTrack>());
}

// The top of the nesting: the vectors are passed whole, and each element is written through its
// own type's functions.
template <class Members> void visitJsonMembers(const Scene& scene, Members& members)
{
    members("id", scene.id);
    members("name", scene.name);
    members("timelineColor", scene.timelineColor);
    members("content", scene.content);
    members("enabled", scene.enabled);
    members("duration", scene.duration);
    members("visualLayers", scene.visualLayers);
    members("objects", scene.objects);
    members("tracks", scene.tracks);
}

void to_json(nlohmann::json& json, const Scene& scene)
{
    treeFromJsonMembers(json, scene);
}

void writeJson(JsonWriter& writer, const Scene& scene)
{
    writeJsonMembers(writer, scene);
}

} // namespace kavro_engine
