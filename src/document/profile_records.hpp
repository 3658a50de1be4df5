#pragma once

// Draw profiles kept in the project settings: progressive-draw profiles (drawing and fill values)
// and pencil-style profiles (stroke values), each applying to the assets its asset kinds match.

#include "document/document_constants.hpp"
#include "document/value_types.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace kavro_engine {

class JsonWriter;

// Constructed by default this is the built-in default profile. The value fields mean what the
// DrawSettings fields of the same names mean.
struct ProgressiveDrawProfile {
    std::string id{kDefaultProgressiveDrawProfileId};
    std::string name{kDefaultProfileName};
    std::vector<std::string> assetKinds{std::string(kProfileAssetKindAll)}; // "all", kind keys, "procedural:<id>"
    std::string fillMode{kFillModeStroke}; // "stroke", "after_edges" or "after_edges_remove"
    bool enableOutlineMaterials = false;
    float fillDelay = kDefaultFillDelay;       // seconds
    float fillDuration = kDefaultFillDuration; // seconds
    float modelFillOpacity = kDefaultModelFillOpacity;
    Color4 textFillColor{kDefaultTextFillRed, kDefaultTextFillGreen, kDefaultTextFillBlue, 1.0f};
    float start = kDefaultDrawStart;       // seconds
    float duration = kDefaultDrawDuration; // seconds
    float speed = kDefaultDrawSpeed;

    bool operator==(const ProgressiveDrawProfile&) const = default;
};

struct PencilStyleProfile {
    std::string id{kDefaultPencilStyleProfileId};
    std::string name{kDefaultProfileName};
    std::vector<std::string> assetKinds{std::string(kProfileAssetKindAll)};
    float strokeWidth = kDefaultStrokeWidth;
    float jitter = kDefaultStrokeJitter;
    float opacity = kDefaultStrokeOpacity;

    bool operator==(const PencilStyleProfile&) const = default;
};

// Every key is optional. A missing id, name or assetKinds gives the reader defaults (empty, "Profile",
// ["obj"]), not the built-in profile's; a missing textFillColor keeps the record's value. No value is
// repaired here.
void from_json(const nlohmann::json& json, ProgressiveDrawProfile& profile);
void to_json(nlohmann::json& json, const ProgressiveDrawProfile& profile);
void writeJson(JsonWriter& writer, const ProgressiveDrawProfile& profile);
void from_json(const nlohmann::json& json, PencilStyleProfile& profile);
void to_json(nlohmann::json& json, const PencilStyleProfile& profile);
void writeJson(JsonWriter& writer, const PencilStyleProfile& profile);

} // namespace kavro_engine
