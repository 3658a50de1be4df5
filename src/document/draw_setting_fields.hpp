#pragma once

// The twelve draw settings that draw profiles supply and that an object may override. An object's
// overrides are the keys of these fields in SceneObject::drawOverrides, in the order they were added.

#include "document/scene_records.hpp"
#include "document/track_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro_engine {

enum class DrawSettingField : uint64_t {
    FillMode = 0,
    EnableOutlineMaterials = 1,
    FillDelay = 2,
    FillDuration = 3,
    ModelFillOpacity = 4,
    TextFillColor = 5,
    Start = 6,
    Duration = 7,
    Speed = 8,
    StrokeWidth = 9,
    Jitter = 10,
    Opacity = 11,
    Count = 12, // no field
};

inline constexpr std::size_t kDrawSettingFieldCount = static_cast<std::size_t>(DrawSettingField::Count);
// Fields below this come from progressive-draw profiles, the rest from pencil-style profiles.
inline constexpr std::size_t kFirstPencilStyleField = static_cast<std::size_t>(DrawSettingField::StrokeWidth);

// The field's key; "" for Count and anything beyond.
std::string_view drawSettingFieldKey(DrawSettingField field);
// Exact, case-sensitive match; Count when no field has the key.
DrawSettingField drawSettingFieldFromKey(std::string_view key);
// The draw field that an object track animates: opacity, model fill opacity, fill delay, fill duration.
std::optional<DrawSettingField> drawSettingFieldForProperty(AnimatedProperty property);

bool hasDrawOverride(const SceneObject& object, DrawSettingField field);
void setDrawOverride(SceneObject& object, DrawSettingField field, bool overridden);
// Copies the field's value from the object's own draw block into the target.
void copyDrawSettingField(const SceneObject& source, DrawSettingField field, DrawSettings& target);
// The same between two draw blocks.
void copyDrawSettingValue(const DrawSettings& source, DrawSettingField field, DrawSettings& target);

} // namespace kavro_engine
