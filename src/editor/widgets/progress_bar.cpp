// drawProgressBar: ImGui's bar for a known fraction, a sweeping segment drawn over an empty bar
// for an unknown one.

#include "editor/widgets/progress_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

constexpr double kSweepSeconds = 1.2;    // one pass of the segment
constexpr float kSegmentFraction = 0.3f; // of the bar's width

} // namespace

std::pair<float, float> indeterminateSegment(double seconds)
{
    const double phase = std::fmod(std::max(seconds, 0.0), kSweepSeconds) / kSweepSeconds;
    // The segment's head runs from the left edge to one segment past the right edge.
    const float head = static_cast<float>(phase) * (1.0f + kSegmentFraction);
    return {std::clamp(head - kSegmentFraction, 0.0f, 1.0f), std::clamp(head, 0.0f, 1.0f)};
}

void drawProgressBar(bool indeterminate, float fraction, const char* indeterminateOverlay)
{
    const ImVec2 size(-1.0f, 0.0f);
    if (!indeterminate) {
        ImGui::ProgressBar(std::clamp(fraction, 0.0f, 1.0f), size);
        return;
    }
    ImGui::ProgressBar(0.0f, size, indeterminateOverlay);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float inner = std::max(max.x - min.x - 2.0f * style.FrameBorderSize, 0.0f);
    const auto [from, to] = indeterminateSegment(ImGui::GetTime());
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const float left = min.x + style.FrameBorderSize;
    drawList->AddRectFilled(ImVec2(left + inner * from, min.y + style.FrameBorderSize),
                            ImVec2(left + inner * to, max.y - style.FrameBorderSize),
                            ImGui::GetColorU32(ImGuiCol_PlotHistogram), style.FrameRounding);
    // The bar drew its overlay under the segment; the text goes on top again so it stays readable.
    if (indeterminateOverlay && *indeterminateOverlay) {
        const ImVec2 text = ImGui::CalcTextSize(indeterminateOverlay);
        drawList->AddText(ImVec2((min.x + max.x - text.x) * 0.5f, (min.y + max.y - text.y) * 0.5f),
                          ImGui::GetColorU32(ImGuiCol_Text), indeterminateOverlay);
    }
}

} // namespace kavro_engine
