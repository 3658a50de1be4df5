// The smart numeric fields.

#include "editor/widgets/smart_numeric.hpp"

#include "editor/core/panels_constants.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/widgets/row_shape.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace kavro_engine::SmartNumeric {

namespace {

constexpr float kWheelShiftFactor = 0.1f;
constexpr float kWheelAltFactor = 10.0f;
constexpr const char* kRandomiseSuffix = "_randomise";
constexpr const char* kRandomiseTooltip = "Randomise value";

// Ctrl counts as held when either the modifier flag or one of the two key states says so.
bool ctrlHeld()
{
    return ImGui::GetIO().KeyCtrl || ImGui::IsKeyDown(ImGuiKey_LeftCtrl) || ImGui::IsKeyDown(ImGuiKey_RightCtrl);
}

// The float range with the option's ends where it clamps: an infinity typed past a clamped end
// becomes that end, one past an open end is refused.
NumberInput::FloatRange fieldRange(const SmartNumericOptions& options)
{
    // An end that does not clamp keeps the default that FloatRange gives it; the options' min and
    // max count only with their flags set.
    NumberInput::FloatRange range;
    if (options.clampMin) range.min = options.min;
    if (options.clampMax) range.max = options.max;
    range.boundedBelow = options.clampMin;
    range.boundedAbove = options.clampMax;
    return range;
}

// Each thread seeds its own generator on its first call and keeps it until the thread ends, so no
// lock is needed.
std::mt19937& threadGenerator()
{
    thread_local std::mt19937 generator(std::random_device{}());
    return generator;
}

// The field with its text input, Ctrl+click reset and wheel; the die is drawn by the caller.
bool typedField(const char* id, float& value, const SmartNumericOptions& options)
{
    bool changed = NumberInput::inputFloat(id, value, 0.0f, 0.0f, options.format, fieldRange(options));
    // The hover test looks at the last item submitted, so it has to follow the input field
    // directly, with no other item between them.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && ctrlHeld() &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        if (options.beforeChange) options.beforeChange();
        value = options.defaultValue;
        // The default is clamped as well: a default of 0 with a clamped minimum of 1 restores 1.
        clampValue(value, options);
        // Ends the text editing that the same click may start, so the field shows the restored
        // value instead of its edit buffer.
        ImGui::ClearActiveID();
        changed = true;
    }
    if (applyMouseWheel(value, options)) changed = true;
    return changed;
}

} // namespace

float fieldMinimumWidth(const float* values, int count, const char* format)
{
    // Measured in the current font, so the minimum follows the font size; a longer formatted value
    // widens it, a shorter one never narrows it.
    float widest = ImGui::CalcTextSize("-000.000").x;
    for (int i = 0; i < count; ++i) {
        char text[64];
        // ImFormatString cuts the text to the buffer and terminates it, so a format with very long
        // output only yields a narrower measure.
        ImFormatString(text, sizeof(text), format ? format : "%.3f", static_cast<double>(values[i]));
        widest = std::max(widest, ImGui::CalcTextSize(text).x);
    }
    return fieldWidthForText(widest, ImGui::GetStyle().FramePadding.x);
}

void clampValue(float& value, const SmartNumericOptions& options)
{
    // The maximum is applied last and wins when the ends are crossed: min 5 and max 2 give 2. A
    // NaN fails both comparisons and passes through unchanged.
    if (options.clampMin) value = std::max(value, options.min);
    if (options.clampMax) value = std::min(value, options.max);
}

float wheelDelta(float wheel, const SmartNumericOptions& options, bool shift, bool alt)
{
    // Shift wins when both keys are held. Two notches of step 0.1 with Shift give 2 x 0.1 x 0.1 =
    // 0.02, or -0.02 when inverted.
    const float factor = shift ? kWheelShiftFactor : (alt ? kWheelAltFactor : 1.0f);
    const float direction = options.wheelInverted ? -1.0f : 1.0f;
    return wheel * options.step * factor * direction;
}

bool applyMouseWheel(float& value, const SmartNumericOptions& options)
{
    const ImGuiIO& io = ImGui::GetIO();
    // Must be called right after the field is submitted, since hover and the outline's rectangle
    // both come from the last item.
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return false;
    if (io.MouseWheel == 0.0f) return false;
    if (options.wheelRequiresCtrl && !ctrlHeld()) return false;
    // A step past the float range leaves the value where it was.
    const float stepped = value + wheelDelta(io.MouseWheel, options, io.KeyShift, io.KeyAlt);
    if (std::isfinite(stepped)) value = stepped;
    clampValue(value, options);
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // The foreground list draws over all windows, so the outline is not cut off by the panel's
    // clip rectangle.
    ImGui::GetForegroundDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                            ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, ImDrawFlags_None, 1.0f);
    return true;
}

bool floatField(const char* id, float& value, const SmartNumericOptions& options)
{
    bool changed = typedField(id, value, options);
    if (!options.randomise) return changed;
    ImGui::SameLine();
    // Built from the field's id so that the two items stay distinct: "##Speed" gives
    // "##Speed_randomise".
    const std::string dieId = std::string(id) + kRandomiseSuffix;
    if (randomiseButton(dieId.c_str())) {
        // The callback runs while the value is still the old one, so it can record it. The clamp
        // comes last because the randomiser may know nothing of the field's range.
        if (options.beforeChange) options.beforeChange();
        options.randomise(value);
        clampValue(value, options);
        changed = true;
    }
    return changed;
}

bool floatRow(const char* label, float& value, const SmartNumericOptions& options, bool* hovered, float labelWidth,
              const float* defaultValue)
{
    // Taken before the label moves the cursor, because the layout's fieldsX is an offset from the
    // start of the row.
    const float startX = ImGui::GetCursorPosX();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for the die and the gap before it: a frame height of 20 and a spacing of 8 reserve 28.
    const float reserve = options.randomise ? ImGui::GetFrameHeight() + style.ItemSpacing.x : 0.0f;
    const RowLayout row = layoutRow({.available = ImGui::GetContentRegionAvail().x,
                                     .labelWidth = std::max(labelWidth, ImGui::CalcTextSize(label, nullptr, true).x),
                                     .spacing = style.ItemSpacing.x,
                                     .fieldMinimum = fieldMinimumWidth(&value, 1, options.format),
                                     .reserve = reserve,
                                     .fieldCount = 1});
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label, ImGui::FindRenderedTextEnd(label));
    // In the other shapes the cursor already stands on the line below the label, where the field
    // belongs.
    if (row.shape == RowShape::Beside) ImGui::SameLine();
    ImGui::SetCursorPosX(startX + row.fieldsX);
    SmartNumericOptions rowOptions = options;
    if (defaultValue) rowOptions.defaultValue = *defaultValue;
    // The whole label goes into the id while only the part before "##" is drawn, so "Scale##a" and
    // "Scale##b" look alike but stay separate fields.
    const std::string id = std::string("##") + label;
    // The room is read again after the cursor has moved to the field's column. The floor of 1
    // matters because ImGui gives widths of zero or less a meaning of their own.
    ImGui::PushItemWidth(std::max(ImGui::GetContentRegionAvail().x - reserve, 1.0f));
    const bool changed = floatField(id.c_str(), value, rowOptions);
    ImGui::PopItemWidth();
    if (hovered) *hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    return changed;
}

bool vec3Row(const char* label, float values[3], const SmartNumericOptions& options, bool* hovered, float labelWidth,
             const float defaults[3])
{
    const float x0 = ImGui::GetCursorPosX();
    const float xw = ImGui::CalcTextSize("X").x;
    const float sp = ImGui::GetStyle().ItemSpacing.x;
    const RowLayout row = layoutRow({.available = ImGui::GetContentRegionAvail().x,
                                     .labelWidth = std::max(labelWidth, ImGui::CalcTextSize(label, nullptr, true).x),
                                     .spacing = sp,
                                     .axisLabelWidth = xw,
                                     .fieldMinimum = fieldMinimumWidth(values, 3, options.format),
                                     .fieldCount = 3});
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label, ImGui::FindRenderedTextEnd(label));

    bool changed = false;
    bool anyHovered = false;
    const char* axes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        // Beside the label, or on the line below it; one axis a line where three do not fit.
        const bool sameLine = row.shape == RowShape::Beside || (row.shape == RowShape::FieldsBelow && axis > 0);
        if (sameLine) ImGui::SameLine();
        // Distance of the axis from the first one. With an axis letter 7 wide, spacing 8 and
        // fields 60 wide, a block takes 7 + 8 + 60 + 8 = 83, so X, Y and Z start at 0, 83 and 166.
        const float block =
            row.shape == RowShape::OnePerLine ? 0.0f : static_cast<float>(axis) * (xw + sp + row.fieldWidth + sp);
        // An absolute position overrides the gap SameLine leaves, which keeps the columns aligned
        // between rows.
        ImGui::SetCursorPosX(x0 + row.fieldsX + block);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(axes[axis]);
        ImGui::SameLine();
        SmartNumericOptions axisOptions = options;
        if (defaults) axisOptions.defaultValue = defaults[axis];
        // The axis suffix keeps the three ids apart, as in "##Position_X" and "##Position_Y".
        const std::string id = std::string("##") + label + "_" + axes[axis];
        ImGui::PushItemWidth(row.fieldWidth);
        if (floatField(id.c_str(), values[axis], axisOptions)) changed = true;
        ImGui::PopItemWidth();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) anyHovered = true;
    }
    if (hovered) *hovered = anyHovered;
    return changed;
}

bool randomiseButton(const char* id)
{
    const float h = ImGui::GetFrameHeight();
    // The button supplies the layout, the press and the id; the die is then painted over its
    // rectangle in fractions of h, so it scales with the frame height.
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(h, h));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float cx = (min.x + max.x) * 0.5f;
    const float cy = (min.y + max.y) * 0.5f;
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRect(ImVec2(cx - 0.22f * h, cy - 0.22f * h), ImVec2(cx + 0.22f * h, cy + 0.22f * h), colour, 0.05f * h,
                      ImDrawFlags_None, 1.4f);
    // The floor keeps the dots visible in small frames: at h = 20 the fraction gives 0.9 and 1.2
    // is used, at h = 40 it gives 1.8.
    const float dot = std::max(0.045f * h, 1.2f);
    const float offset = 0.1144f * h;
    drawList->AddCircleFilled(ImVec2(cx - offset, cy - offset), dot, colour);
    drawList->AddCircleFilled(ImVec2(cx + offset, cy + offset), dot, colour);
    drawList->AddCircleFilled(ImVec2(cx, cy), dot, colour);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kRandomiseTooltip);
    return pressed;
}

bool diceButton(const char* id)
{
    return randomiseButton(id);
}

float uniformFromWord(float a, float b, unsigned int word)
{
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    // Dropping 8 bits leaves 24, which a float holds exactly, so u runs from 0 to just below 1.
    // For a = 2, b = 4 and word 0x80000000, u is 0.5 and the value 3.
    const float u = static_cast<float>(static_cast<uint32_t>(word) >> 8) * (1.0f / 16777216.0f);
    const float value = lo + (hi - lo) * u;
    // The top fractions round onto hi in float arithmetic; the range stays half-open.
    if (value >= hi && hi > lo) return std::nextafter(hi, lo);
    return value;
}

std::function<void(float&)> makeUniformRandomiser(float a, float b)
{
    // The ends are copied, so the function may outlive this call. The generator is looked up on
    // each run and belongs to the thread running it.
    return [a, b](float& value) { value = uniformFromWord(a, b, static_cast<unsigned int>(threadGenerator()())); };
}

} // namespace kavro_engine::SmartNumeric
