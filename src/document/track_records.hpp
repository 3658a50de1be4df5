#pragma once

// Keyframed tracks of a scene: which property of an object or visual layer a track animates, and
// the keyframes that the hand and camera content tracks share.

#include "document/document_constants.hpp"
#include "document/enum_table.hpp"
#include "document/unlisted_words.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

class JsonWriter;

// A keyframe's value or tangent; scalar properties use the first component only.
using KeyframeValue = std::array<float, kKeyframeComponentCount>;

// How a segment between two keys blends. Unset (the empty name) hands the choice to the next key's
// in side. A name outside the table is kept as an unlisted word (unlisted_words.hpp) and samples
// like Linear.
enum class KeyframeInterpolation : uint16_t {
    Unset = 0,
    Linear = 1,
    Constant = 2,
    Step = 3,
    Smooth = 4,
    Cubic = 5,
};

inline constexpr EnumKey<KeyframeInterpolation> kKeyframeInterpolationKeys[] = {
    {KeyframeInterpolation::Unset, ""},
    {KeyframeInterpolation::Linear, "linear"},
    {KeyframeInterpolation::Constant, "constant"},
    {KeyframeInterpolation::Step, "step"},
    {KeyframeInterpolation::Smooth, "smooth"},
    {KeyframeInterpolation::Cubic, "cubic"},
};

// How the editor keeps a key's tangents; sampling never reads it. A name outside the table is kept
// as an unlisted word.
enum class TangentMode : uint16_t {
    Auto = 0,
    Aligned = 1,
    Broken = 2,
};

inline constexpr EnumKey<TangentMode> kTangentModeKeys[] = {
    {TangentMode::Auto, "auto"},
    {TangentMode::Aligned, "aligned"},
    {TangentMode::Broken, "broken"},
};

// Exact, case-sensitive match; any other text is kept as it is (and its name gives it back).
KeyframeInterpolation keyframeInterpolationFromName(std::string_view name);
std::string_view keyframeInterpolationName(KeyframeInterpolation interpolation);
TangentMode tangentModeFromName(std::string_view name);
std::string_view tangentModeName(TangentMode mode);

// 64 bytes on a 64-byte boundary: sampling reads each key as one cache line. Sort keys with
// sortKeyframesByTick; std::stable_sort's buffer (libstdc++ 12) ignores the alignment.
struct alignas(64) Keyframe {
    int64_t timeTick = 0; // ticks of 1/6000 s from the scene's start
    KeyframeValue value{0.0f, 0.0f, 0.0f, 0.0f};
    KeyframeInterpolation inInterpolation = KeyframeInterpolation::Linear;
    KeyframeInterpolation outInterpolation = KeyframeInterpolation::Linear;
    KeyframeValue inTangent{0.0f, 0.0f, 0.0f, 0.0f};  // value units per second
    KeyframeValue outTangent{0.0f, 0.0f, 0.0f, 0.0f}; // value units per second
    TangentMode tangentMode = TangentMode::Auto;

    bool operator==(const Keyframe&) const = default;
};

// 0 to 8 animate scene objects, 9 to 32 visual layers.
enum class AnimatedProperty : int32_t {
    Position = 0,
    Rotation = 1,
    Scale = 2,
    DrawProgress = 3,
    Opacity = 4,
    ModelFillOpacity = 5,
    FillDelay = 6,
    FillDuration = 7,
    EffectAmount = 8,
    VisualHoleCenter = 9,
    VisualHoleSize = 10,
    VisualHoleRotation = 11,
    VisualHoleRoughness = 12,
    VisualHoleFineRoughness = 13,
    VisualHoleToothAmount = 14,
    VisualHoleEdgeDepth = 15,
    VisualHoleFeather = 16,
    VisualHoleRimShadow = 17,
    VisualRgbMix = 18,
    VisualRgbBackgroundCutoff = 19,
    VisualAmbient = 20,
    VisualContourStrength = 21,
    VisualContourVariation = 22,
    VisualContourBreakup = 23,
    VisualContourEchoes = 24,
    VisualFieldWarp = 25,
    VisualFibers = 26,
    VisualFiberColorA = 27,
    VisualFiberColorB = 28,
    VisualPalettePeriod = 29,
    VisualFeedback = 30,
    VisualKavroMix = 31,
    VisualCameraShake = 32,
};

inline constexpr EnumKey<AnimatedProperty> kAnimatedPropertyKeys[] = {
    {AnimatedProperty::Position, "position"},
    {AnimatedProperty::Rotation, "rotation"},
    {AnimatedProperty::Scale, "scale"},
    {AnimatedProperty::DrawProgress, "draw_progress"},
    {AnimatedProperty::Opacity, "opacity"},
    {AnimatedProperty::ModelFillOpacity, "model_fill_opacity"},
    {AnimatedProperty::FillDelay, "fill_delay"},
    {AnimatedProperty::FillDuration, "fill_duration"},
    {AnimatedProperty::EffectAmount, "effect_amount"},
    {AnimatedProperty::VisualHoleCenter, "visual_hole_center"},
    {AnimatedProperty::VisualHoleSize, "visual_hole_size"},
    {AnimatedProperty::VisualHoleRotation, "visual_hole_rotation"},
    {AnimatedProperty::VisualHoleRoughness, "visual_hole_roughness"},
    {AnimatedProperty::VisualHoleFineRoughness, "visual_hole_fine_roughness"},
    {AnimatedProperty::VisualHoleToothAmount, "visual_hole_tooth_amount"},
    {AnimatedProperty::VisualHoleEdgeDepth, "visual_hole_edge_depth"},
    {AnimatedProperty::VisualHoleFeather, "visual_hole_feather"},
    {AnimatedProperty::VisualHoleRimShadow, "visual_hole_rim_shadow"},
    {AnimatedProperty::VisualRgbMix, "visual_rgb_mix"},
    {AnimatedProperty::VisualRgbBackgroundCutoff, "visual_rgb_background_cutoff"},
    {AnimatedProperty::VisualAmbient, "visual_ambient"},
    {AnimatedProperty::VisualContourStrength, "visual_contour_strength"},
    {AnimatedProperty::VisualContourVariation, "visual_contour_variation"},
    {AnimatedProperty::VisualContourBreakup, "visual_contour_breakup"},
    {AnimatedProperty::VisualContourEchoes, "visual_contour_echoes"},
    {AnimatedProperty::VisualFieldWarp, "visual_field_warp"},
    {AnimatedProperty::VisualFibers, "visual_fibers"},
    {AnimatedProperty::VisualFiberColorA, "visual_fiber_color_a"},
    {AnimatedProperty::VisualFiberColorB, "visual_fiber_color_b"},
    {AnimatedProperty::VisualPalettePeriod, "visual_palette_period"},
    {AnimatedProperty::VisualFeedback, "visual_feedback"},
    {AnimatedProperty::VisualKavroMix, "visual_kavro_mix"},
    {AnimatedProperty::VisualCameraShake, "visual_camera_shake"},
};

// Exact, case-sensitive match of the whole key; any other text gives position.
AnimatedProperty animatedPropertyFromName(std::string_view name);
// The key of the value; a value outside the table gives "position".
std::string_view animatedPropertyName(AnimatedProperty property);

// Which kind of target a property animates; a value outside the table is neither.
bool isObjectProperty(AnimatedProperty property);
bool isVisualLayerProperty(AnimatedProperty property);

struct TimelineTrack {
    std::string id;
    std::string objectId; // the scene object or visual layer animated
    AnimatedProperty property = AnimatedProperty::Position;
    bool enabled = true;
    std::vector<Keyframe> keyframes; // file order; validation checks that ticks never decrease

    bool operator==(const TimelineTrack&) const = default;
};

// Puts keys in tick order; keys at the same tick keep their order.
void sortKeyframesByTick(std::vector<Keyframe>& keys);

// Reads the first four numbers of a JSON array: a non-array fails with the library's array type
// error, fewer than four elements with its array-index error.
void readKeyframeValue(const nlohmann::json& json, KeyframeValue& out);

void from_json(const nlohmann::json& json, Keyframe& keyframe);
void to_json(nlohmann::json& json, const Keyframe& keyframe);
void writeJson(JsonWriter& writer, const Keyframe& keyframe);
void from_json(const nlohmann::json& json, TimelineTrack& track);
void to_json(nlohmann::json& json, const TimelineTrack& track);
void writeJson(JsonWriter& writer, const TimelineTrack& track);

} // namespace kavro_engine
