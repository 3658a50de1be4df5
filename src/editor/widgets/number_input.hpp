#pragma once

// Dear ImGui's number widgets (typed fields, drags and sliders, whose text a Ctrl+click or a double
// click also opens) held to what their record can store. Whether a value was typed, pasted, dragged
// or stepped, the same rule applies before it reaches the caller's variable:
// - a number inside the field's range is taken as it is;
// - a finite number beyond the range is brought to the nearest end;
// - an infinity (a float typed past the type's range, such as 1e39) is brought to the end of the
//   range on its side when the field sets one there, and refused otherwise;
// - NaN, and text that holds no number, are refused: the field keeps the value it had and reports
//   no change, and shows that value again once the edit ends.
// Integers are read from the typed text with saturation at the field's range, so a number of any
// length, or a minus sign before an unsigned field, gives an end of the range rather than a value
// wrapped around. Every function returns true when the caller's value changed this frame.

#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace kavro_engine::NumberInput {

// The ends a float field holds; the defaults are the whole finite range of float.
struct FloatRange {
    float min = -FLT_MAX;
    float max = FLT_MAX;
    bool boundedBelow = false; // an infinity below becomes min (else it is refused)
    bool boundedAbove = false; // an infinity above becomes max (else it is refused)
};

// A range with both ends set by the field.
constexpr FloatRange boundedRange(float min, float max)
{
    return {min, max, true, true};
}

// The rule above for an edited float: the value to store, or nothing when it is refused.
std::optional<float> acceptFloat(float edited, const FloatRange& range);
std::optional<double> acceptDouble(double edited, double min, double max);

// The number at the start of `text` (blanks skipped, an optional sign, decimal digits; whatever
// follows is ignored, as Dear ImGui's own reading does), saturated at [min, max]. Nothing when no
// digit starts the text.
std::optional<int64_t> integerFromText(std::string_view text, int64_t min, int64_t max);
std::optional<uint64_t> unsignedFromText(std::string_view text, uint64_t min, uint64_t max);

// A typed float field, with step buttons when step is not 0.
bool inputFloat(const char* label, float& value, float step, float stepFast, const char* format,
                const FloatRange& range = {}, ImGuiInputTextFlags flags = 0);
// Drags and sliders: as in Dear ImGui, their ends bound dragging, and hold a typed value only with
// ImGuiSliderFlags_AlwaysClamp (else the range of the type); min == max == 0 leaves a drag unbounded.
bool dragFloat(const char* label, float& value, float speed, float min, float max, const char* format,
               ImGuiSliderFlags flags = 0);
bool sliderFloat(const char* label, float& value, float min, float max, const char* format, ImGuiSliderFlags flags = 0);
bool dragInt(const char* label, int& value, float speed, int min, int max, const char* format = "%d",
             ImGuiSliderFlags flags = 0);
// Typed unsigned fields (seeds), over the whole range of their type.
bool inputUnsigned(const char* label, uint32_t& value);
bool inputUnsigned(const char* label, uint64_t& value);

} // namespace kavro_engine::NumberInput
