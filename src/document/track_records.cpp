// Readers and writers of tracks and keyframes, and the key table of animated properties.

#include "document/track_records.hpp"

#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kavro_engine {

// An unknown name falls back to Position, so such a track is saved again as "position" and the
// word that was read is gone. The interpolation and tangent names below keep theirs.
AnimatedProperty animatedPropertyFromName(std::string_view name)
{
    return enumFromKey(name, kAnimatedPropertyKeys, AnimatedProperty::Position);
}

std::string_view animatedPropertyName(AnimatedProperty property)
{
    return enumKey(property, kAnimatedPropertyKeys, AnimatedProperty::Position);
}

// Sampling reads keys one after another from a track's storage: 64 bytes each.
static_assert(sizeof(Keyframe) <= 64);

// A word outside the table becomes 256 plus its number in the process-wide list: the first such
// word gets number 0 and so the value 256. keyframeInterpolationName subtracts 256 again and looks
// the word up, so the text survives a read and a save.
KeyframeInterpolation keyframeInterpolationFromName(std::string_view name)
{
    return openEnumFromKey<KeyframeInterpolation>(name, kKeyframeInterpolationKeys);
}

std::string_view keyframeInterpolationName(KeyframeInterpolation interpolation)
{
    return openEnumKey<KeyframeInterpolation>(interpolation, kKeyframeInterpolationKeys);
}

TangentMode tangentModeFromName(std::string_view name)
{
    return openEnumFromKey<TangentMode>(name, kTangentModeKeys);
}

std::string_view tangentModeName(TangentMode mode)
{
    return openEnumKey<TangentMode>(mode, kTangentModeKeys);
}

void sortKeyframesByTick(std::vector<Keyframe>& keys)
{
    const auto byTick = [](const Keyframe& a, const Keyframe& b) { return a.timeTick < b.timeTick; };
    // Keys already in order, including an empty list or keys that share one tick, return here
    // before anything is allocated or moved.
    if (std::is_sorted(keys.begin(), keys.end(), byTick)) return;
    // The order is found over (tick, position) pairs, which makes it stable; the keys go through a
    // copy made by their own allocator and come back into the same storage.
    std::vector<std::pair<int64_t, std::size_t>> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = {keys[i].timeTick, i};
    // Pairs compare by tick first and then by old position: ticks 30, 10, 30 give (10, 1), (30,
    // 0), (30, 2), so the two keys at 30 stay in their old order although std::sort itself is not
    // stable.
    std::sort(order.begin(), order.end());
    // The loop below needs an untouched source, since writing into keys directly would overwrite
    // keys that a later step still has to read.
    const std::vector<Keyframe> unsorted = keys;
    for (std::size_t i = 0; i < order.size(); ++i)
        keys[i] = unsorted[order[i].second];
}

// A range test over the enumerator values, here 0 to 8. It holds as long as object properties stay
// contiguous between Position and EffectAmount, so a new one belongs inside that range.
bool isObjectProperty(AnimatedProperty property)
{
    const auto value = static_cast<int32_t>(property);
    return value >= static_cast<int32_t>(AnimatedProperty::Position) &&
           value <= static_cast<int32_t>(AnimatedProperty::EffectAmount);
}

// The same kind of test for 9 to 32. The two ranges meet without overlapping, so no property
// counts as both kinds.
bool isVisualLayerProperty(AnimatedProperty property)
{
    const auto value = static_cast<int32_t>(property);
    return value >= static_cast<int32_t>(AnimatedProperty::VisualHoleCenter) &&
           value <= static_cast<int32_t>(AnimatedProperty::VisualCameraShake);
}

void readKeyframeValue(const nlohmann::json& json, KeyframeValue& out)
{
    if (!json.is_array()) {
        (void)json.get<std::vector<nlohmann::json>>(); // throws "type must be array, but is <type>"
    }
    // at() throws when the array is too short, but the components before that point are already
    // stored: [1, 2] sets the first two and then fails.
    for (std::size_t i = 0; i < out.size(); ++i)
        readNumber(json.at(i), out[i]);
}

namespace {

// Reads a four-float key only when present; elements beyond the fourth are ignored.
void readKeyframeValueIfPresent(const nlohmann::json& json, std::string_view key, KeyframeValue& out)
{
    // find() on a value that is not an object reports "not found", so without this check a
    // malformed parent would pass for one that merely lacks the key.
    requireJsonObject(json, key);
    const auto it = json.find(key);
    // A missing key leaves out as the caller had it: zeros for a fresh Keyframe, the old numbers
    // for one that is reused.
    if (it == json.end()) return;
    readKeyframeValue(*it, out);
}

} // namespace

void from_json(const nlohmann::json& json, Keyframe& keyframe)
{
    readOptional(json, "timeTick", keyframe.timeTick, int64_t{0});
    readKeyframeValueIfPresent(json, "value", keyframe.value);
    readOptionalOpenEnum(json, "inInterpolation", keyframe.inInterpolation, kKeyframeInterpolationKeys,
                         KeyframeInterpolation::Linear);
    readOptionalOpenEnum(json, "outInterpolation", keyframe.outInterpolation, kKeyframeInterpolationKeys,
                         KeyframeInterpolation::Linear);
    readOptionalOpenEnum(json, "tangentMode", keyframe.tangentMode, kTangentModeKeys, TangentMode::Auto);
    readKeyframeValueIfPresent(json, "inTangent", keyframe.inTangent);
    readKeyframeValueIfPresent(json, "outTangent", keyframe.outTangent);
}

// One member list serves both the tree built by to_json and the text sent by writeJson, so the two
// forms share names and order. The names must match the keys that from_json looks up; the order
// need not, as reading goes by key.
template <class Members> void visitJsonMembers(const Keyframe& keyframe, Members& members)
{
    members("timeTick", keyframe.timeTick);
    members("value", keyframe.value);
    members("inInterpolation", keyframeInterpolationName(keyframe.inInterpolation));
    members("outInterpolation", keyframeInterpolationName(keyframe.outInterpolation));
    members("inTangent", keyframe.inTangent);
    members("outTangent", keyframe.outTangent);
    members("tangentMode", tangentModeName(keyframe.tangentMode));
}

void to_json(nlohmann::json& json, const Keyframe& keyframe)
{
    treeFromJsonMembers(json, keyframe);
}

void writeJson(JsonWriter& writer, const Keyframe& keyframe)
{
    writeJsonMembers(writer, keyframe);
}

void from_json(const nlohmann::json& json, TimelineTrack& track)
{
    readOptional(json, "id", track.id, std::string());
    readOptional(json, "objectId", track.objectId, std::string());
    std::string property;
    // The property travels as text and is mapped afterwards, so a missing key and an unknown word
    // both end as Position.
    readOptional(json, "property", property, animatedPropertyName(AnimatedProperty::Position));
    track.property = animatedPropertyFromName(property);
    readOptional(json, "enabled", track.enabled, true);
    // Keys stay in file order here; code that needs them by tick has to call sortKeyframesByTick
    // itself.
    readOptional(json, "keyframes", track.keyframes, std::vector<Keyframe>());
}

template <class Members> void visitJsonMembers(const TimelineTrack& track, Members& members)
{
    members("id", track.id);
    members("objectId", track.objectId);
    members("property", animatedPropertyName(track.property));
    members("enabled", track.enabled);
    members("keyframes", track.keyframes);
}

void to_json(nlohmann::json& json, const TimelineTrack& track)
{
    treeFromJsonMembers(json, track);
}

void writeJson(JsonWriter& writer, const TimelineTrack& track)
{
    writeJsonMembers(writer, track);
}

} // namespace kavro_engine
