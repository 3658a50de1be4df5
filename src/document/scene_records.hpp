#pragma once

// Scenes and the objects placed in them: an object's draw settings, its effects and its legacy
// transform keys.

#include "document/document_constants.hpp"
#include "document/scene_content_records.hpp"
#include "document/track_records.hpp"
#include "document/value_types.hpp"
#include "document/visual_layer_records.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kavro_engine {

class JsonWriter;

// How an object is drawn; Progressive is the only mode, and nothing branches on it. A name outside
// the table is kept as an unlisted word (unlisted_words.hpp).
enum class DrawMode : uint16_t {
    Progressive = 0,
};

inline constexpr EnumKey<DrawMode> kDrawModeKeys[] = {
    {DrawMode::Progressive, "progressive"},
};

// Exact, case-sensitive match; any other text is kept as it is (and its name gives it back).
DrawMode drawModeFromName(std::string_view name);
std::string_view drawModeName(DrawMode mode);

// An object's own draw settings; the same record carries its resolved settings.
struct DrawSettings {
    DrawMode mode = DrawMode::Progressive;
    std::string fillMode{kFillModeStroke}; // "stroke", "after_edges" or "after_edges_remove"
    bool enableOutlineMaterials = false;
    float start = kDefaultDrawStart;       // scene seconds
    float duration = kDefaultDrawDuration; // seconds
    float speed = kDefaultDrawSpeed;
    float strokeWidth = kDefaultStrokeWidth;
    float jitter = kDefaultStrokeJitter;
    float opacity = kDefaultStrokeOpacity;
    float fillDelay = kDefaultFillDelay;       // seconds
    float fillDuration = kDefaultFillDuration; // seconds
    float modelFillOpacity = kDefaultModelFillOpacity;
    Color4 textFillColor{kDefaultTextFillRed, kDefaultTextFillGreen, kDefaultTextFillBlue, 1.0f};
    std::string pathOrder{kPathOrderImported};

    bool operator==(const DrawSettings&) const = default;
};

struct EffectSettings {
    std::string type{kDefaultEffectType}; // effect id; ids the registry lacks are kept as read
    bool enabled = true;
    float start = 0.0f;    // scene seconds
    float duration = 1.0f; // seconds
    float amount = 1.0f;
    int32_t targetCluster = 0; // never negative after reading
    float directionDegrees = kDefaultEffectDirectionDegrees;

    bool operator==(const EffectSettings&) const = default;
};

// A legacy whole-transform key of an object, still read, written and used when the object has no
// transform tracks.
struct TransformKeyframe {
    float time = 0.0f; // scene seconds
    Transform value;
    KeyframeInterpolation easing = KeyframeInterpolation::Linear;

    bool operator==(const TransformKeyframe&) const = default;
};

struct SceneObject {
    std::string id;
    std::string name;
    std::string assetId;
    bool enabled = true;
    bool uniformScale = true; // the Inspector's scale lock
    Transform transform;
    DrawSettings draw;
    std::vector<std::string> drawOverrides; // draw-setting keys this object sets itself
    std::vector<TransformKeyframe> transformKeyframes;
    std::vector<EffectSettings> effects; // applied in list order

    bool operator==(const SceneObject&) const = default;
};

struct Scene {
    std::string id;
    std::string name;
    std::string timelineColor; // "#rrggbb", or empty for the timeline's default colour
    SceneContent content;
    bool enabled = true;
    float duration = kDefaultSceneDuration; // seconds
    std::vector<SceneVisualLayer> visualLayers;
    std::vector<SceneObject> objects;
    std::vector<TimelineTrack> tracks;

    // Lookups of the editor's track edits (scene_list_edits.cpp); null when nothing matches.
    TimelineTrack* findTrack(const std::string& trackId);
    SceneContentTrack* findContentTrack(const std::string& trackId);
    TimelineTrack* findVisualLayerTrack(const SceneVisualLayer& layer, AnimatedProperty property);
    // The first track of the object that animates the property.
    TimelineTrack* findObjectTrack(const SceneObject& object, AnimatedProperty property);

    bool operator==(const Scene&) const = default;
};

// Readers fill a record that holds its defaults; "id" and "name" of scenes and objects are required.
// The draw reader repairs as it reads: fill delay >= 0, fill duration >= 0.01 s, model fill opacity
// in 0..1, text fill colour channels in 0..1 with alpha 1. Writers write every key and repair nothing.
void from_json(const nlohmann::json& json, DrawSettings& draw);
void to_json(nlohmann::json& json, const DrawSettings& draw);
void writeJson(JsonWriter& writer, const DrawSettings& draw);
void from_json(const nlohmann::json& json, EffectSettings& effect);
void to_json(nlohmann::json& json, const EffectSettings& effect);
void writeJson(JsonWriter& writer, const EffectSettings& effect);
void from_json(const nlohmann::json& json, TransformKeyframe& key);
void to_json(nlohmann::json& json, const TransformKeyframe& key);
void writeJson(JsonWriter& writer, const TransformKeyframe& key);
void from_json(const nlohmann::json& json, SceneObject& object);
void to_json(nlohmann::json& json, const SceneObject& object);
void writeJson(JsonWriter& writer, const SceneObject& object);
void from_json(const nlohmann::json& json, Scene& scene);
void to_json(nlohmann::json& json, const Scene& scene);
void writeJson(JsonWriter& writer, const Scene& scene);

} // namespace kavro_engine
