// JSON form of the draw profiles in the project settings.

#include "document/profile_records.hpp"

#include "document/json_rules.hpp"

namespace kavro_engine {
namespace {

// Missing identity keys of a read profile: an empty id, "Profile", and the single kind "obj".
void readProfileIdentity(const nlohmann::json& json, std::string& id, std::string& name,
                         std::vector<std::string>& assetKinds)
{
    readOptional(json, "id", id, std::string());
    readOptional(json, "name", name, std::string(kReadProfileName));
    readOptional(json, "assetKinds", assetKinds, std::vector<std::string>{std::string(kReadProfileAssetKind)});
}

void writeProfileIdentity(nlohmann::json& json, const std::string& id, const std::string& name,
                          const std::vector<std::string>& assetKinds)
{
    json["id"] = id;
    json["name"] = name;
    json["assetKinds"] = assetKinds;
}

} // namespace

void from_json(const nlohmann::json& json, ProgressiveDrawProfile& profile)
{
    readProfileIdentity(json, profile.id, profile.name, profile.assetKinds);
    readOptional(json, "fillMode", profile.fillMode, std::string(kFillModeStroke));
    readOptional(json, "enableOutlineMaterials", profile.enableOutlineMaterials, false);
    readOptional(json, "fillDelay", profile.fillDelay, kDefaultFillDelay);
    readOptional(json, "fillDuration", profile.fillDuration, kDefaultFillDuration);
    readOptional(json, "modelFillOpacity", profile.modelFillOpacity, kDefaultModelFillOpacity);
    readIfPresent(json, "textFillColor", profile.textFillColor);
    readOptional(json, "start", profile.start, kDefaultDrawStart);
    readOptional(json, "duration", profile.duration, kDefaultDrawDuration);
    readOptional(json, "speed", profile.speed, kDefaultDrawSpeed);
}

void to_json(nlohmann::json& json, const ProgressiveDrawProfile& profile)
{
    json = nlohmann::json::object();
    writeProfileIdentity(json, profile.id, profile.name, profile.assetKinds);
    json["fillMode"] = profile.fillMode;
    json["enableOutlineMaterials"] = profile.enableOutlineMaterials;
    json["fillDelay"] = profile.fillDelay;
    json["fillDuration"] = profile.fillDuration;
    json["modelFillOpacity"] = profile.modelFillOpacity;
    json["textFillColor"] = profile.textFillColor;
    json["start"] = profile.start;
    json["duration"] = profile.duration;
    json["speed"] = profile.speed;
}

void from_json(const nlohmann::json& json, PencilStyleProfile& profile)
{
    readProfileIdentity(json, profile.id, profile.name, profile.assetKinds);
    readOptional(json, "strokeWidth", profile.strokeWidth, kDefaultStrokeWidth);
    readOptional(json, "jitter", profile.jitter, kDefaultStrokeJitter);
    readOptional(json, "opacity", profile.opacity, kDefaultStrokeOpacity);
}

void to_json(nlohmann::json& json, const PencilStyleProfile& profile)
{
    json = nlohmann::json::object();
    writeProfileIdentity(json, profile.id, profile.name, profile.assetKinds);
    json["strokeWidth"] = profile.strokeWidth;
    json["jitter"] = profile.jitter;
    json["opacity"] = profile.opacity;
}

} // namespace kavro_engine
