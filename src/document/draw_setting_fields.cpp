/*
 * Translates draw-setting fields between the enumerator, its text key and, for some, the animated
 * property that drives it. One key table serves both directions, and the override functions store
 * and look up its texts in SceneObject::drawOverrides. Count stands for "no field" throughout: an
 * unknown key turns into Count, Count turns into an empty key, and the setting and copying
 * functions then change nothing.
 */
#include "document/draw_setting_fields.hpp"

#include <algorithm>
#include <array>

namespace kavro_engine {

namespace {

// A key's position is its enumerator's number, so the order must match DrawSettingField and a new
// field needs its key at the same place. Changing a text stops it matching keys already held in
// drawOverrides.
constexpr std::array<std::string_view, kDrawSettingFieldCount> kDrawSettingFieldKeys = {
    "fill_mode",
    "enable_outline_materials",
    "fill_delay",
    "fill_duration",
    "model_fill_opacity",
    "text_fill_color",
    "start",
    "duration",
    "speed",
    "stroke_width",
    "jitter",
    "opacity",
};

} // namespace

std::string_view drawSettingFieldKey(DrawSettingField field)
{
    // The unsigned value lets one comparison turn away Count (12) and anything larger.
    const auto index = static_cast<uint64_t>(field);
    if (index >= kDrawSettingFieldCount) return {};
    return kDrawSettingFieldKeys[index];
}

DrawSettingField drawSettingFieldFromKey(std::string_view key)
{
    for (std::size_t i = 0; i < kDrawSettingFieldCount; ++i) {
        if (kDrawSettingFieldKeys[i] == key) return static_cast<DrawSettingField>(i);
    }
    return DrawSettingField::Count;
}

std::optional<DrawSettingField> drawSettingFieldForProperty(AnimatedProperty property)
{
    switch (property) {
    case AnimatedProperty::Opacity: return DrawSettingField::Opacity;
    case AnimatedProperty::ModelFillOpacity: return DrawSettingField::ModelFillOpacity;
    case AnimatedProperty::FillDelay: return DrawSettingField::FillDelay;
    case AnimatedProperty::FillDuration: return DrawSettingField::FillDuration;
    // No draw field stands behind the property; overrideKeyframedDrawFields passes over such
    // tracks.
    default: return std::nullopt;
    }
}

bool hasDrawOverride(const SceneObject& object, DrawSettingField field)
{
    const std::string_view key = drawSettingFieldKey(field);
    // Without this test, an empty string in the list would count as an override of Count.
    if (key.empty()) return false;
    return std::find(object.drawOverrides.begin(), object.drawOverrides.end(), key) != object.drawOverrides.end();
}

void setDrawOverride(SceneObject& object, DrawSettingField field, bool overridden)
{
    const std::string_view key = drawSettingFieldKey(field);
    if (key.empty()) return;
    std::vector<std::string>& overrides = object.drawOverrides;
    if (overridden) {
        // Looked up before appending, so repeated calls leave one entry and the keys stay in the
        // order they were first added.
        if (std::find(overrides.begin(), overrides.end(), key) == overrides.end()) overrides.emplace_back(key);
        return;
    }
    // Removes all copies of the key, should the list hold repeats, and keeps the other keys in
    // order.
    overrides.erase(std::remove(overrides.begin(), overrides.end(), key), overrides.end());
}

void copyDrawSettingField(const SceneObject& source, DrawSettingField field, DrawSettings& target)
{
    copyDrawSettingValue(source.draw, field, target);
}

void copyDrawSettingValue(const DrawSettings& from, DrawSettingField field, DrawSettings& target)
{
    // A field added to the enumeration needs a case here too; without one it reaches the default
    // and is silently not copied.
    switch (field) {
    case DrawSettingField::FillMode: target.fillMode = from.fillMode; break;
    case DrawSettingField::EnableOutlineMaterials: target.enableOutlineMaterials = from.enableOutlineMaterials; break;
    case DrawSettingField::FillDelay: target.fillDelay = from.fillDelay; break;
    case DrawSettingField::FillDuration: target.fillDuration = from.fillDuration; break;
    case DrawSettingField::ModelFillOpacity: target.modelFillOpacity = from.modelFillOpacity; break;
    case DrawSettingField::TextFillColor: target.textFillColor = from.textFillColor; break;
    case DrawSettingField::Start: target.start = from.start; break;
    case DrawSettingField::Duration: target.duration = from.duration; break;
    case DrawSettingField::Speed: target.speed = from.speed; break;
    case DrawSettingField::StrokeWidth: target.strokeWidth = from.strokeWidth; break;
    case DrawSettingField::Jitter: target.jitter = from.jitter; break;
    case DrawSettingField::Opacity: target.opacity = from.opacity; break;
    default: break;
    }
}

} // namespace kavro_engine
