// The Inspector's shared row metrics, reset menu and palette colours.

#include "editor/widgets/inspector_widgets.hpp"

#include "editor/widgets/line_flow.hpp"

#include "editor/core/editor_constants.hpp"
#include "editor/widgets/smart_numeric.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace kavro_engine {

namespace {

// Draws the rows that edit scene content and supplies the measurements and colours they share.
// Label width is measured from one sample text in the current font, and the field offset, the
// minimum panel width and the check box column all derive from it, so a change there moves them
// together. The combos and transform rows write straight into the caller's id or transform and
// report through their return value. They are immediate-mode calls, so they must run on each frame
// the row is visible. Colour lookups fall back to a fixed palette when the text can't be parsed.
constexpr const char* kInspectorLabelSample = "Effect duration"; // the widest row label
constexpr float kInspectorFieldGap = 18.0f;
constexpr const char* kResetToDefaultItem = "Reset To Default";
// Scene Content widgets.
constexpr const char* kNoAssetItem = "None";
constexpr const char* kPencilModelComboLabel = "3D pencil model";
constexpr const char* kNoPencilModelItem = "None (use raster hand/pencil)";
constexpr const char* kPencilModelItemIdPrefix = "##pencil_model_";
constexpr float kMinimumContentScale = 0.001f;
constexpr float kContentTransformStep = 0.01f;

constexpr std::array<ImVec4, 5> kScenePalette = {ImVec4(0.25f, 0.48f, 0.78f, 1.0f), ImVec4(0.22f, 0.62f, 0.58f, 1.0f),
                                                 ImVec4(0.58f, 0.40f, 0.72f, 1.0f), ImVec4(0.72f, 0.47f, 0.26f, 1.0f),
                                                 ImVec4(0.66f, 0.34f, 0.42f, 1.0f)};
constexpr std::array<ImVec4, 4> kAccentPalette = {ImVec4(0.24f, 0.65f, 0.58f, 1.0f), ImVec4(0.35f, 0.55f, 0.78f, 1.0f),
                                                  ImVec4(0.60f, 0.52f, 0.30f, 1.0f), ImVec4(0.64f, 0.38f, 0.62f, 1.0f)};
constexpr ImVec4 kHandHeaderColor(0.76f, 0.48f, 0.20f, 0.62f);
constexpr ImVec4 kCameraHeaderColor(0.48f, 0.36f, 0.72f, 0.62f);

// -1 for a character that is no hex digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A menu opened at this popup level on this very frame: an item of the row (the keyframe indicator
// at the row's start) took the right click for its own menu.
bool popupOpenedThisFrame()
{
    const ImGuiContext& g = *GImGui;
    const int level = g.BeginPopupStack.Size;
    // BeginPopupStack holds the popups being drawn now, so its size is the index in OpenPopupStack
    // of a popup opened from here. The size test must come first, as that entry exists only when a
    // popup is open at this level.
    return g.OpenPopupStack.Size > level && g.OpenPopupStack[level].OpenFrameCount == g.FrameCount;
}

// Negative indices use the first entry and large ones wrap: with five colours, index 7 gives entry
// 2 and index -3 gives entry 0. The clamp must come before the cast, since a negative value would
// turn into a huge unsigned one.
template <std::size_t N> const ImVec4& paletteEntry(const std::array<ImVec4, N>& palette, int index)
{
    return palette[static_cast<std::size_t>(std::max(index, 0)) % N];
}

} // namespace

float inspectorLabelWidth()
{
    // The final false measures the text whole, without hiding a part after "##". Nothing is
    // cached, so a font change shows on the next call.
    return ImGui::CalcTextSize(kInspectorLabelSample, nullptr, false).x;
}

float inspectorFieldOffset()
{
    return inspectorLabelWidth() + kInspectorFieldGap;
}

float inspectorMinimumWidth()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFrameHeight();
    const float spacing = style.ItemSpacing.x;
    // The sum follows a row from left to right: padding, scrollbar and indent, then the indicator,
    // label column, field and trailing button, with a spacing between neighbours. A widget added
    // to the row needs its width added here too.
    return 2.0f * style.WindowPadding.x + style.ScrollbarSize + style.IndentSpacing + frame + spacing +
           inspectorFieldOffset() + spacing + SmartNumeric::fieldMinimumWidth(nullptr, 0, nullptr) + spacing + frame;
}

bool drawResetToDefaultMenu(const char* popupId, const ImVec2& rowMin)
{
    // The content region is relative to the window, so the window position is added to get screen
    // coordinates. rowMin must be in screen coordinates as well.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const ImVec2 rowMax(right, rowMin.y + ImGui::GetFrameHeight());
    // Clipped to the window, so a row scrolled out of view takes no clicks, and only while the mouse is
    // over the row's own window, not over another window on top of it. The row's area includes its
    // keyframe indicator, whose own menu opened on the same release comes first and stays.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        ImGui::IsMouseHoveringRect(rowMin, rowMax, true) && !popupOpenedThisFrame())
        ImGui::OpenPopup(popupId);
    bool chosen = false;
    // This runs on each call, not just on the opening click, because an open popup has to be
    // submitted every frame to stay open. EndPopup may follow only when BeginPopup returned true.
    if (ImGui::BeginPopup(popupId)) {
        chosen = ImGui::MenuItem(kResetToDefaultItem);
        ImGui::EndPopup();
    }
    return chosen;
}

ImVec4 parseHexColor(const std::string& text, ImVec4 fallback)
{
    // The length test comes first so that the indices 1 to 6 read below exist.
    if (text.size() != 7 || text[0] != '#') return fallback;
    float channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return fallback;
        // Two digits make a byte that is scaled to 0..1: "#336699" gives 51, 102 and 153, so 0.2,
        // 0.4 and 0.6. One bad digit anywhere rejects the whole text, so no half-parsed colour
        // gets out.
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return ImVec4(channels[0], channels[1], channels[2], 1.0f);
}

ImVec4 sceneColor(int index, const std::string& color)
{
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

// ----- Scene Content widgets -----

namespace {

const AssetRecord* findAssetOfKinds(const std::vector<AssetRecord>& assets, const std::string& assetId,
                                    std::initializer_list<AssetKind> kinds)
{
    if (assetId.empty()) return nullptr;
    for (const AssetRecord& asset : assets) {
        if (asset.id != assetId) continue;
        for (AssetKind kind : kinds)
            if (asset.type == kind) return &asset;
        // The first record with the id decides. If its kind isn't accepted the search ends here,
        // even if a later record repeats the id.
        return nullptr;
    }
    return nullptr;
}

// One item of an asset combo; picking it stores the id (empty for the "none" item).
bool assetComboItem(const std::string& itemLabel, const std::string& itemId, std::string& assetId)
{
    // Compared before the click is handled, so on the frame of a pick the default focus still
    // follows the old choice. Picking the item that is already selected also returns true, so the
    // result means "picked", not "changed".
    const bool selected = itemId == assetId;
    bool chosen = false;
    if (ImGui::Selectable(itemLabel.c_str(), selected)) {
        assetId = itemId;
        chosen = true;
    }
    if (selected) ImGui::SetItemDefaultFocus();
    return chosen;
}

// A combo of the "none" item and every asset of the kinds, each labelled name + idPrefix + id.
bool drawAssetCombo(const char* label, const char* noneLabel, const char* idPrefix,
                    const std::vector<AssetRecord>& assets, std::string& assetId,
                    std::initializer_list<AssetKind> kinds)
{
    // An id that is missing from the list or has the wrong kind shows the "none" label, but the
    // stored id is kept until the user picks something.
    const AssetRecord* current = findAssetOfKinds(assets, assetId, kinds);
    const char* preview = current ? current->name.c_str() : noneLabel;
    const std::string shownLabel = fitComboToLabel(label, comboWidthFor({preview}));
    if (!ImGui::BeginCombo(shownLabel.c_str(), preview)) return false;
    bool chosen = assetComboItem(noneLabel, {}, assetId);
    for (const AssetRecord& asset : assets) {
        if (std::find(kinds.begin(), kinds.end(), asset.type) == kinds.end()) continue;
        // ImGui hides the label from "##" on but still hashes it, so two assets with the same name
        // remain separate items. With |= the item is drawn even after an earlier pick; a
        // short-circuiting || would drop the remaining items for that frame.
        chosen |= assetComboItem(asset.name + idPrefix + asset.id, asset.id, assetId);
    }
    ImGui::EndCombo();
    return chosen;
}

} // namespace

float labelledCheckboxWidth(const char* label)
{
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Must match the SameLine position in drawLabelledCheckbox, without its starting x. With a
    // label column of 90, a gap of 18 and a spacing of 8, a 60 wide label puts the box at 116 and
    // a 130 wide one at 138; the frame height is the box itself.
    return std::max(inspectorFieldOffset() + spacing, ImGui::CalcTextSize(label).x + spacing) + ImGui::GetFrameHeight();
}

bool drawLabelledCheckbox(const char* label, const char* id, bool* value)
{
    // Read before the label is drawn, because the label moves the cursor. SameLine counts from the
    // window's left edge, so the start has to be added back for indented rows.
    const float x0 = ImGui::GetCursorPosX();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(std::max(x0 + inspectorFieldOffset() + spacing, x0 + ImGui::CalcTextSize(label).x + spacing));
    return ImGui::Checkbox(id, value);
}

bool drawRasterAssetCombo(const char* label, const std::vector<AssetRecord>& assets, std::string& assetId)
{
    return drawAssetCombo(label, kNoAssetItem, "##", assets, assetId, {AssetKind::Raster});
}

bool drawPencilModelCombo(const std::vector<AssetRecord>& assets, std::string& assetId)
{
    return drawAssetCombo(kPencilModelComboLabel, kNoPencilModelItem, kPencilModelItemIdPrefix, assets, assetId,
                          {AssetKind::Obj, AssetKind::Gltf});
}

bool drawSceneContentTransformRows(EditorApp::Runtime& runtime, Scene& scene, const char* label, Transform& transform,
                                   bool withIndicators, SceneContentTarget target)
{
    struct TransformRow {
        const char* indicatorPrefix;
        const char* suffix;
        const char* hint;
        SceneContentProperty property;
        Vec3* value;
        float reset;
        bool clampScale;
    };
    // The value pointers refer to the caller's transform, so an edited row is stored without a
    // switch on the property. The reset value is 1 for scale and 0 for the others, and only the
    // scale row asks for the lower limit.
    const TransformRow rows[] = {
        {"##content_position_", " Position", "Scene content position", SceneContentProperty::Position,
         &transform.position, 0.0f, false},
        {"##content_rotation_", " Rotation", "Scene content rotation", SceneContentProperty::Rotation,
         &transform.rotation, 0.0f, false},
        {"##content_scale_", " Scale", "Scene content scale", SceneContentProperty::Scale, &transform.scale, 1.0f,
         true},
    };
    bool changed = false;
    for (const TransformRow& row : rows) {
        if (withIndicators) {
            // The caller's label becomes part of the id, so blocks drawn with different labels get
            // different indicator ids.
            const std::string indicatorId = std::string(row.indicatorPrefix) + label;
            runtime.drawSceneContentKeyframeIndicator(scene, target, row.property, indicatorId.c_str());
            ImGui::SameLine();
        }
        const SmartNumericOptions options = runtime.makeSmartNumericOptions({.step = kContentTransformStep,
                                                                             .min = kMinimumContentScale,
                                                                             .clampMin = row.clampScale,
                                                                             .format = "%.3f",
                                                                             .defaultValue = row.reset});
        const float defaults[3] = {row.reset, row.reset, row.reset};
        // The row edits a copy, which is written back only when the widget reports a change.
        float values[3] = {row.value->x, row.value->y, row.value->z};
        bool hovered = false;
        const std::string rowLabel = std::string(label) + row.suffix;
        if (SmartNumeric::vec3Row(rowLabel.c_str(), values, options, &hovered, inspectorLabelWidth(), defaults)) {
            *row.value = {values[0], values[1], values[2]};
            changed = true;
        }
        runtime.showNumericFieldHint(hovered, row.hint, false);
    }
    // Runs on every call, whether or not a row was edited, and doesn't affect the result: a stored
    // scale of 0 or -2 becomes 0.001 while the function can still return false.
    transform.scale = {std::max(transform.scale.x, kMinimumContentScale),
                       std::max(transform.scale.y, kMinimumContentScale),
                       std::max(transform.scale.z, kMinimumContentScale)};
    return changed;
}

} // namespace kavro_engine
