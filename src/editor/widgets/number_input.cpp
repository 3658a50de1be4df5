// Number widgets held to their record's range.

#include "editor/widgets/number_input.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace kavro_engine::NumberInput {

namespace {

// The text a field is editing, while its text entry is open (a typed field, or the text of a drag or
// slider opened by Ctrl+click); nothing otherwise, for instance while it is dragged.
std::optional<std::string_view> editedText(ImGuiID id)
{
    const ImGuiInputTextState* state = ImGui::GetInputTextState(id);
    if (!state || !state->TextAIsValid || state->TextA.Size == 0) return std::nullopt;
    return std::string_view(state->TextA.Data);
}

struct ReadInteger {
    bool negative = false;
    uint64_t magnitude = 0; // saturated at the largest uint64_t
};

std::optional<ReadInteger> readInteger(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    ReadInteger read;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        read.negative = text[at] == '-';
        ++at;
    }
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, read.magnitude);
    if (end == first) return std::nullopt;
    if (error == std::errc::result_out_of_range) read.magnitude = std::numeric_limits<uint64_t>::max();
    return read;
}

// A drag's or slider's ends bound what is dragged; a typed value is held to them only with
// ImGuiSliderFlags_AlwaysClamp, as in Dear ImGui. min == max == 0 means no ends for a drag.
FloatRange dragRange(float min, float max, ImGuiSliderFlags flags)
{
    if ((flags & ImGuiSliderFlags_AlwaysClamp) == 0 || (min == 0.0f && max == 0.0f)) return {};
    return boundedRange(std::min(min, max), std::max(min, max));
}

// Applies the float rule to what a widget wrote into `edited`.
bool storeFloat(bool widgetChanged, float edited, float& value, const FloatRange& range)
{
    if (!widgetChanged) return false;
    const std::optional<float> accepted = acceptFloat(edited, range);
    if (!accepted || *accepted == value) return false;
    value = *accepted;
    return true;
}

template <class T> bool storeInteger(bool widgetChanged, T edited, T& value, T min, T max)
{
    if (!widgetChanged) return false;
    // The typed text, read again: Dear ImGui's reading wraps a number too long for the type.
    if (const std::optional<std::string_view> text = editedText(ImGui::GetItemID())) {
        if constexpr (std::is_signed_v<T>) {
            const std::optional<int64_t> read = integerFromText(*text, min, max);
            if (!read) return false;
            edited = static_cast<T>(*read);
        } else {
            const std::optional<uint64_t> read = unsignedFromText(*text, min, max);
            if (!read) return false;
            edited = static_cast<T>(*read);
        }
    }
    edited = std::clamp(edited, min, max);
    if (edited == value) return false;
    value = edited;
    return true;
}

} // namespace

std::optional<float> acceptFloat(float edited, const FloatRange& range)
{
    if (std::isnan(edited)) return std::nullopt;
    if (std::isinf(edited)) {
        if (edited > 0.0f) return range.boundedAbove ? std::optional<float>(range.max) : std::nullopt;
        return range.boundedBelow ? std::optional<float>(range.min) : std::nullopt;
    }
    // In the order the smart fields clamp, so ends given the wrong way round still give one of them.
    return std::min(std::max(edited, range.min), range.max);
}

std::optional<double> acceptDouble(double edited, double min, double max)
{
    if (!std::isfinite(edited)) return std::nullopt;
    return std::clamp(edited, min, max);
}

std::optional<int64_t> integerFromText(std::string_view text, int64_t min, int64_t max)
{
    const std::optional<ReadInteger> read = readInteger(text);
    if (!read) return std::nullopt;
    // Below min or above max once signed; compared as magnitudes so nothing overflows.
    if (read->negative) {
        if (min >= 0) return read->magnitude == 0 ? std::clamp<int64_t>(0, min, max) : min;
        const uint64_t lowest = static_cast<uint64_t>(-(min + 1)) + 1;
        if (read->magnitude >= lowest) return min;
        return std::clamp(-static_cast<int64_t>(read->magnitude), min, max);
    }
    if (max < 0 || read->magnitude > static_cast<uint64_t>(max)) return max;
    return std::clamp(static_cast<int64_t>(read->magnitude), min, max);
}

std::optional<uint64_t> unsignedFromText(std::string_view text, uint64_t min, uint64_t max)
{
    const std::optional<ReadInteger> read = readInteger(text);
    if (!read) return std::nullopt;
    if (read->negative && read->magnitude != 0) return min;
    return std::clamp(read->magnitude, min, max);
}

bool inputFloat(const char* label, float& value, float step, float stepFast, const char* format,
                const FloatRange& range, ImGuiInputTextFlags flags)
{
    float edited = value;
    const bool changed = ImGui::InputFloat(label, &edited, step, stepFast, format, flags);
    return storeFloat(changed, edited, value, range);
}

bool dragFloat(const char* label, float& value, float speed, float min, float max, const char* format,
               ImGuiSliderFlags flags)
{
    float edited = value;
    const bool changed = ImGui::DragFloat(label, &edited, speed, min, max, format, flags);
    return storeFloat(changed, edited, value, dragRange(min, max, flags));
}

bool sliderFloat(const char* label, float& value, float min, float max, const char* format, ImGuiSliderFlags flags)
{
    float edited = value;
    const bool changed = ImGui::SliderFloat(label, &edited, min, max, format, flags);
    return storeFloat(changed, edited, value, dragRange(min, max, flags));
}

bool dragInt(const char* label, int& value, float speed, int min, int max, const char* format, ImGuiSliderFlags flags)
{
    int edited = value;
    const bool changed = ImGui::DragInt(label, &edited, speed, min, max, format, flags);
    const bool unbounded = (flags & ImGuiSliderFlags_AlwaysClamp) == 0 || (min == 0 && max == 0);
    const int low = unbounded ? std::numeric_limits<int>::lowest() : std::min(min, max);
    const int high = unbounded ? std::numeric_limits<int>::max() : std::max(min, max);
    return storeInteger(changed, edited, value, low, high);
}

bool inputUnsigned(const char* label, uint32_t& value)
{
    uint32_t edited = value;
    const bool changed = ImGui::InputScalar(label, ImGuiDataType_U32, &edited);
    return storeInteger<uint32_t>(changed, edited, value, 0, std::numeric_limits<uint32_t>::max());
}

bool inputUnsigned(const char* label, uint64_t& value)
{
    uint64_t edited = value;
    const bool changed = ImGui::InputScalar(label, ImGuiDataType_U64, &edited);
    return storeInteger<uint64_t>(changed, edited, value, 0, std::numeric_limits<uint64_t>::max());
}

} // namespace kavro_engine::NumberInput
