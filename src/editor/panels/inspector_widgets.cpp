// The Inspector's shared row metrics, reset menu and palette colours.

#include "editor/panels/inspector_widgets.hpp"

#include "editor/core/editor_constants.hpp"

#include <algorithm>
#include <array>

namespace kavro_engine {

namespace {

constexpr std::array<ImVec4, 5> kScenePalette = {
    ImVec4(0.25f, 0.48f, 0.78f, 1.0f), ImVec4(0.22f, 0.62f, 0.58f, 1.0f), ImVec4(0.58f, 0.40f, 0.72f, 1.0f),
    ImVec4(0.72f, 0.47f, 0.26f, 1.0f), ImVec4(0.66f, 0.34f, 0.42f, 1.0f)};
constexpr std::array<ImVec4, 4> kAccentPalette = {ImVec4(0.24f, 0.65f, 0.58f, 1.0f), ImVec4(0.35f, 0.55f, 0.78f, 1.0f),
                                                  ImVec4(0.60f, 0.52f, 0.30f, 1.0f), ImVec4(0.64f, 0.38f, 0.62f, 1.0f)};
constexpr ImVec4 kHandHeaderColor(0.76f, 0.48f, 0.20f, 0.62f);
constexpr ImVec4 kCameraHeaderColor(0.48f, 0.36f, 0.72f, 0.62f);

// -1 for a character that is no hex digit.
int hexDigit(char c)
{
    // Each range is contiguous, so subtracting its first character gives the value: 'b' gives 1 +
    // 10 = 11. Upper and lower case are both accepted.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <std::size_t N>
const ImVec4& paletteEntry(const std::array<ImVec4, N>& palette, int index)
{
    // A negative index is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number. Larger ones wrap round: in a palette of five, index 7 gives entry 2.
    return palette[static_cast<std::size_t>(std::max(index, 0)) % N];
}

} // namespace

float inspectorLabelWidth()
{
    return ImGui::CalcTextSize(kInspectorLabelSample, nullptr, false).x;
}

float inspectorFieldOffset()
{
    // Measured with the current font on each call, so the fields move along when the font or its
    // size changes.
    return inspectorLabelWidth() + kInspectorFieldGap;
}

bool drawResetToDefaultMenu(const char* popupId, const ImVec2& rowMin)
{
    // The content region's maximum is relative to the window, while the hit test needs screen
    // coordinates, hence the added window position.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const ImVec2 rowMax(right, rowMin.y + ImGui::GetFrameHeight());
    // Clipped to the window, so a row scrolled out of view takes no clicks.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) && ImGui::IsMouseHoveringRect(rowMin, rowMax, true))
        ImGui::OpenPopup(popupId);
    // True only in the frame the item is picked. Nothing is reset here; the caller has to act on
    // the result.
    bool chosen = false;
    if (ImGui::BeginPopup(popupId)) {
        chosen = ImGui::MenuItem(kResetToDefaultItem);
        // ImGui wants EndPopup only after a BeginPopup that returned true.
        ImGui::EndPopup();
    }
    return chosen;
}

ImVec4 parseHexColor(const std::string& text, ImVec4 fallback)
{
    // Exactly "#rrggbb" is accepted. The length test also keeps the indexing below in bounds, and
    // an empty text ends here.
    if (text.size() != 7 || text[0] != '#') return fallback;
    float channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        // Channel i takes the digits at 1 + 2i and 2 + 2i, so green (i = 1) reads characters 3 and
        // 4.
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return fallback;
        // "80" gives 8 * 16 + 0 = 128, which becomes about 0.502.
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return ImVec4(channels[0], channels[1], channels[2], 1.0f);
}

ImVec4 sceneColor(int index, const std::string& color)
{
    // A scene without a readable colour of its own falls back to the palette entry for its index.
    return parseHexColor(color, paletteEntry(kScenePalette, index));
}

ImVec4 accentColor(int index)
{
    return paletteEntry(kAccentPalette, index);
}

ImVec4 sceneContentHeaderColor(bool camera)
{
    return camera ? kCameraHeaderColor : kHandHeaderColor;
}

} // namespace kavro_engine
