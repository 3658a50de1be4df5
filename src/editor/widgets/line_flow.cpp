// Placing items on the current line only when they fit there.

#include "editor/widgets/line_flow.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace kavro_engine {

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

void textDisabledWrapped(const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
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
    ImGui::SetNextItemWidth(std::max(std::min(ImGui::CalcItemWidth(), room), 2.0f * ImGui::GetFrameHeight()));
}

void placeFieldAfterLabel(float labelX, float fieldOffset, float fieldWidth)
{
    const float column = labelX + fieldOffset + ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetContentRegionMax().x;
    ImGui::SameLine();
    if (column + fieldWidth > right) ImGui::NewLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() > labelX ? column : labelX);
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 1.0f));
}

std::string fitComboToLabel(const char* label, float boxWidth)
{
    const float text = ImGui::CalcTextSize(label, nullptr, true).x;
    const float room =
        ImGui::GetContentRegionAvail().x - (text > 0.0f ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0.0f);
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
