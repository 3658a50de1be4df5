// JSON form of the draw profiles in the project settings.

#include "document/profile_records.hpp"

#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

namespace kavro_engine {
namespace {

// Stands in for a missing "name" key only; a name stored as an empty string is a present key.
constexpr std::string_view kReadProfileName = "Profile";

// Missing identity keys of a read profile: an empty id, "Profile", and the single kind "obj".
void readProfileIdentity(const nlohmann::json& json, std::string& id, std::string& name,
                         std::vector<std::string>& assetKinds)
{
    // For example, an object holding just "id": "a" reads as id "a", name "Profile" and the single
    // kind "obj".
    readOptional(json, "id", id, std::string());
    readOptional(json, "name", name, std::string(kReadProfileName));
    readOptional(json, "assetKinds", assetKinds, std::vector<std::string>{std::string(kReadProfileAssetKind)});
}

// Both profile types write their identity keys through here. The spellings must match those in
// readProfileIdentity: a name "Ink" written under another key would read back as "Profile".
template <class Members>
void visitProfileIdentity(Members& members, const std::string& id, const std::string& name,
                          const std::vector<std::string>& assetKinds)
{
    members("id", id);
    members("name", name);
    members("assetKinds", assetKinds);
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
    // The one value without a reader default: a record that is reused for a second read keeps its
    // earlier colour, while the other fields are reset.
    readIfPresent(json, "textFillColor", profile.textFillColor);
    readOptional(json, "start", profile.start, kDefaultDrawStart);
    readOptional(json, "duration", profile.duration, kDefaultDrawDuration);
    readOptional(json, "speed", profile.speed, kDefaultDrawSpeed);
}

// Both the tree and the text form come from this one list, so they hold the same keys. Values
// equal to their defaults are passed too, so a stored profile keeps them if a default constant
// changes later.
template <class Members> void visitJsonMembers(const ProgressiveDrawProfile& profile, Members& members)
{
    // The same members object is handed on, so the identity keys lie beside the value keys, not in
    // a nested object.
    visitProfileIdentity(members, profile.id, profile.name, profile.assetKinds);
    members("fillMode", profile.fillMode);
    members("enableOutlineMaterials", profile.enableOutlineMaterials);
    members("fillDelay", profile.fillDelay);
    members("fillDuration", profile.fillDuration);
    members("modelFillOpacity", profile.modelFillOpacity);
    members("textFillColor", profile.textFillColor);
    members("start", profile.start);
    members("duration", profile.duration);
    members("speed", profile.speed);
}

// The JSON library finds this by argument-dependent lookup, so it must stay in the record's
// namespace.
void to_json(nlohmann::json& json, const ProgressiveDrawProfile& profile)
{
    treeFromJsonMembers(json, profile);
}

void writeJson(JsonWriter& writer, const ProgressiveDrawProfile& profile)
{
    writeJsonMembers(writer, profile);
}

// Each field has a default, so nothing from an earlier read survives. An object with just
// "jitter": 0.5 gives an empty id, that jitter, and the default width and opacity.
void from_json(const nlohmann::json& json, PencilStyleProfile& profile)
{
    readProfileIdentity(json, profile.id, profile.name, profile.assetKinds);
    readOptional(json, "strokeWidth", profile.strokeWidth, kDefaultStrokeWidth);
    readOptional(json, "jitter", profile.jitter, kDefaultStrokeJitter);
    readOptional(json, "opacity", profile.opacity, kDefaultStrokeOpacity);
}

// A new field needs a line here and in from_json; otherwise it is lost on saving, and the reloaded
// profile can compare unequal to the saved one.
template <class Members> void visitJsonMembers(const PencilStyleProfile& profile, Members& members)
{
    visitProfileIdentity(members, profile.id, profile.name, profile.assetKinds);
    members("strokeWidth", profile.strokeWidth);
    members("jitter", profile.jitter);
    members("opacity", profile.opacity);
}

void to_json(nlohmann::json& json, const PencilStyleProfile& profile)
{
    treeFromJsonMembers(json, profile);
}

void writeJson(JsonWriter& writer, const PencilStyleProfile& profile)
{
    writeJsonMembers(writer, profile);
}

} // namespace kavro_engine
