// Placing items on the current line only when they fit there.

#include "editor/widgets/line_flow.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace kavro_engine {

// SameLine moves the cursor to where the item would start, so the fit test has to come after it,
// and NewLine then takes that move back. With the cursor at 200, a width of 80 and a right edge at
// 260, the item would end at 280 and wraps.
void sameLineIfFits(float width)
{
    ImGui::SameLine();
    const float right = ImGui::GetContentRegionMax().x;
    if (ImGui::GetCursorPosX() + width > right) ImGui::NewLine();
}

float smallButtonWidth(const char* label)
{
    return ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

float comboWidthFor(std::initializer_list<const char*> texts)
{
    float widest = 0.0f;
    for (const char* text : texts)
        widest = std::max(widest, ImGui::CalcTextSize(text).x);
    // The preview text with its padding, then the arrow button, which is one frame high and wide.
    return widest + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
}

std::vector<int> flowLines(std::span<const float> widths, float rowWidth, float spacing)
{
    std::vector<int> lines;
    lines.reserve(widths.size());
    int line = 0;
    float lineEnd = 0.0f; // where the current line's last item ends
    for (const float width : widths) {
        if (lines.empty()) {
            lineEnd = width;
        } else if (lineEnd + spacing + width <= rowWidth) {
            lineEnd += spacing + width;
        } else {
            ++line;
            lineEnd = width;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<int> flowLinesHere(std::span<const float> widths)
{
    return flowLines(widths, ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x);
}

void placeFlowItem(std::span<const int> lines, std::size_t index)
{
    // A new line needs no call, since ImGui moves down by itself after an item; index 0 and an
    // index past the end are left to that as well.
    if (index > 0 && index < lines.size() && lines[index] == lines[index - 1]) ImGui::SameLine();
}

void textDisabledWrapped(const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

std::string formattedText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Each vsnprintf pass uses up its argument list, so measuring runs on a copy and args is still
    // whole for the writing pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    // A negative length is a formatting error; like an empty result, it gives an empty string.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

float labelledItemWidth(float boxWidth, const char* label)
{
    const float text = ImGui::CalcTextSize(label, nullptr, true).x;
    return text > 0.0f ? boxWidth + ImGui::GetStyle().ItemInnerSpacing.x + text : boxWidth;
}

void fitNextItemToLabel(const char* label)
{
    const float text = ImGui::CalcTextSize(label, nullptr, true).x;
    const float room =
        ImGui::GetContentRegionAvail().x - (text > 0.0f ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0.0f);
    // The floor is applied last and wins over the room: with a frame height of 20, a room of 30
    // still gives a width of 40.
    ImGui::SetNextItemWidth(std::max(std::min(ImGui::CalcItemWidth(), room), 2.0f * ImGui::GetFrameHeight()));
}

void placeFieldAfterLabel(float labelX, float fieldOffset, float fieldWidth)
{
    const float column = labelX + fieldOffset + ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetContentRegionMax().x;
    ImGui::SameLine();
    if (column + fieldWidth > right) ImGui::NewLine();
    // A cursor still to the right of labelX means the label's line was kept; after NewLine it is
    // back at the line's start.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() > labelX ? column : labelX);
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 1.0f));
}

std::string fitComboToLabel(const char* label, float boxWidth)
{
    const float text = ImGui::CalcTextSize(label, nullptr, true).x;
    const float room =
        ImGui::GetContentRegionAvail().x - (text > 0.0f ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0.0f);
    // With no visible label there is nothing to move above, so the box stays here even when the
    // room is short of boxWidth.
    if (room >= boxWidth || text <= 0.0f) {
        ImGui::SetNextItemWidth(std::max(std::min(std::max(ImGui::CalcItemWidth(), boxWidth), room), 1.0f));
        return label;
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label, ImGui::FindRenderedTextEnd(label));
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 1.0f));
    return std::string("##") + label;
}

} // namespace kavro_engine
