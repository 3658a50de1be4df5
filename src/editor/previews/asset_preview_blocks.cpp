// Asset preview blocks: the preview of any asset kind, the mesh info block and the hover tooltip.

#include "editor/previews/asset_preview_blocks.hpp"

#include "editor/previews/asset_preview_service.hpp"
#include "editor/previews/mesh_count_line.hpp"
#include "editor/core/authoring_constants.hpp"
#include "assets/mesh_orientation.hpp"
#include "mesh/preview_mesh.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kavro_engine {

namespace {

constexpr const char* kPreviewGeneratingText = "Preview image is being generated";
constexpr const char* kAssetInfoHeader = "Info##asset_preview_info";
constexpr const char* kMaterialPaletteText = "Material palette";
constexpr float kRasterPreviewDefaultHeight = 110.0f;
constexpr float kTooltipPreviewWidth = 180.0f;
constexpr float kTooltipPreviewHeight = 120.0f;
// Up to six materials are listed directly; from the seventh on, the list moves into a scrolling
// box of about that height.
constexpr std::size_t kInlineMaterialRows = 6;
constexpr float kPreviewAspect4x3 = 4.0f / 3.0f;
constexpr float kPreviewAspect16x10 = 1.6f;
constexpr float kPreviewAspect16x9 = 16.0f / 9.0f;
// The floor takes over for narrow panels: below 160 pixels of width at 4:3, 192 at 16:10 and about
// 213 at 16:9.
constexpr float kInspectorPreviewMinHeight = 120.0f; // pixels

} // namespace

// Counts placements, not scenes: an asset used by two objects and one visual layer of the same
// scene counts three.
uint64_t countAssetUsages(const Project& project, const AssetRecord& asset)
{
    uint64_t count = 0;
    for (const Scene& scene : project.scenes) {
        for (const SceneObject& object : scene.objects)
            if (object.assetId == asset.id) ++count;
        for (const SceneVisualLayer& layer : scene.visualLayers)
            if (layer.assetId == asset.id) ++count;
    }
    return count;
}

namespace {

// value printed with one decimal, then trailing zeros and a trailing point removed.
std::string oneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f", value);
    std::string result(text);
    // Stripping stops at the decimal point, so "10.0" becomes "10." and then "10", never "1".
    while (!result.empty() && result.back() == '0')
        result.pop_back();
    if (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

} // namespace

// Gives "999" for 999, "1k" for 1000, "1.5k" for 1500 and "2.5m" for 2500000.
std::string formatCount(uint64_t n)
{
    if (n <= 999) return std::to_string(n);
    if (n < 1000000) return oneDecimal(static_cast<double>(n) / 1000.0) + "k";
    return oneDecimal(static_cast<double>(n) / 1000000.0) + "m";
}

// Rounds to whole seconds before splitting, so 59.5 shows as 01:00 and not as 00:60. Negative and
// non-finite lengths show as 00:00, and minutes run past 59: an hour is 60:00.
std::string formatAudioDuration(float seconds)
{
    const long rounded = std::max(0L, std::lround(std::isfinite(seconds) ? seconds : 0.0f));
    char text[48];
    std::snprintf(text, sizeof(text), "Duration: %02ld:%02ld", rounded / 60, rounded % 60);
    return text;
}

namespace {

constexpr ImVec4 kErrorColor{1.0f, 0.35f, 0.35f, 1.0f};

void drawInstances(const AssetUsageInfo& usage)
{
    if (usage.show) ImGui::Text("Instances: %zu", static_cast<std::size_t>(usage.count));
}

// Lays out a box at the cursor and draws the background over it; returns its top-left corner.
ImVec2 backgroundBox(float width, float height, int32_t background)
{
    // Read before the Dummy, which moves the cursor on. The Dummy reserves at least one pixel each
    // way, so a zero-sized box still takes part in the layout.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), std::max(height, 1.0f)));
    drawPreviewBackground(origin.x, origin.y, width, height, background);
    return origin;
}

// Draws the texture when there is one. Otherwise the raster's own colours are painted as filled
// squares, and without those only the background shows.
void drawRasterPreview(const AssetPreviewInfo& info, const MeshPreviewArguments& args, const AssetUsageInfo& usage)
{
    ImGui::Text("Resolution: %d x %d", info.width, info.height);
    drawInstances(usage);
    // A size of zero or less means that the caller leaves it open: the width then fills the space
    // available and the height takes the default.
    const float width = args.width > 0.0f ? args.width : ImGui::GetContentRegionAvail().x;
    const float height = args.height > 0.0f ? args.height : kRasterPreviewDefaultHeight;
    const ImVec2 origin = backgroundBox(width, height, args.background);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (args.texture != 0) {
        // If the picture's size is not known, the box's own proportions are used, which also
        // avoids a division by zero.
        const float aspect = info.width >= 1 && info.height >= 1
                                 ? static_cast<float>(info.width) / static_cast<float>(info.height)
                                 : width / std::max(height, 1.0f);
        const PreviewRect image = meshPreviewImageArea({origin.x, origin.y, width, height}, aspect);
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(args.texture)), ImVec2(image.x, image.y),
                       ImVec2(image.x + image.width, image.y + image.height));
        draw->AddRect(origin, ImVec2(origin.x + width, origin.y + height), IM_COL32(180, 178, 170, 255), 4.0f, 0, 1.0f);
        return;
    }
    if (info.width < 1 || info.height < 1 || info.rasterColors.empty()) return;
    // The smaller scale keeps the whole raster inside the box with square cells. A 64 x 32 raster
    // in a 180 x 110 box gets min(3.4375, 2.8125) = 2.8125, so it is drawn 180 x 90 with 10 pixels
    // free above and below.
    const float cell = std::min(height / static_cast<float>(info.height), width / static_cast<float>(info.width));
    const float left = origin.x + (width - cell * static_cast<float>(info.width)) * 0.5f;
    const float top = origin.y + (height - cell * static_cast<float>(info.height)) * 0.5f;
    const auto columns = static_cast<std::size_t>(info.width);
    for (int row = 0; row < info.height; ++row) {
        for (int column = 0; column < info.width; ++column) {
            const std::size_t index = static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * columns;
            // A colour list shorter than width times height leaves the remaining cells showing the
            // background.
            if (index >= info.rasterColors.size()) continue;
            const ImVec2 a{left + static_cast<float>(column) * cell, top + static_cast<float>(row) * cell};
            // Raster pixels and ImGui colours share their byte order: red low, alpha high.
            draw->AddRectFilled(a, ImVec2(a.x + cell, a.y + cell), info.rasterColors[index]);
        }
    }
}

// Draws text only; playback is neither started nor stopped here.
void drawAudioPreview(const AssetPreviewInfo& info, const AssetUsageInfo& usage)
{
    ImGui::TextUnformatted(formatAudioDuration(info.audioDurationSeconds).c_str());
    drawInstances(usage);
    ImGui::TextDisabled("Hover preview playing");
    ImGui::TextDisabled("Move away to stop");
}

// The counts on as many lines as the width asks; a part that has a line of its own and is still too
// wide wraps at its spaces.
void drawMeshCountLine(const AssetPreviewInfo& info)
{
    const std::vector<std::string> parts = meshCountParts(info.vertexCount, info.edgeCount, info.triangleCount);
    std::vector<float> widths;
    widths.reserve(parts.size());
    // Measured with the current font, so the widths match the text drawn below.
    for (const std::string& part : parts)
        widths.push_back(ImGui::CalcTextSize(part.c_str()).x);
    const float separator = ImGui::CalcTextSize(kMeshCountSeparator).x;
    // Position 0 makes ImGui wrap at the right edge of the content area. Each push needs its pop,
    // or the wrapping would spill over into later text.
    ImGui::PushTextWrapPos(0.0f);
    for (const std::string& line : flowMeshCountLine(parts, widths, separator, ImGui::GetContentRegionAvail().x))
        ImGui::TextUnformatted(line.c_str());
    ImGui::PopTextWrapPos();
}

void drawMaterialRow(const AssetPreviewMaterial& material, int index)
{
    // Every row uses the same button label, so the row index keeps the ImGui ids apart, even for
    // materials with equal names.
    ImGui::PushID(index);
    const Color4& c = material.baseColor;
    ImGui::ColorButton("##material_color", ImVec4(c.r, c.g, c.b, c.a), ImGuiColorEditFlags_NoTooltip,
                       ImVec2(16.0f, 16.0f));
    ImGui::SameLine();
    const std::string& name = material.name.empty() ? material.id : material.name;
    ImGui::Text("%s (%s faces)", name.c_str(), formatCount(material.faceCount).c_str());
    ImGui::PopID();
}

void drawMaterialPalette(const AssetPreviewInfo& info)
{
    ImGui::TextDisabled("%s", kMaterialPaletteText);
    ImGui::PushID("preview_material_palette");
    const bool scrolls = info.materials.size() > kInlineMaterialRows;
    if (scrolls) {
        const ImGuiStyle& style = ImGui::GetStyle();
        // With a padding of 8, a line height of 17 including spacing and an item spacing of 4,
        // this is 16 + 102 + 4 = 122 pixels.
        const float height = 2.0f * style.WindowPadding.y +
                             static_cast<float>(kInlineMaterialRows) * ImGui::GetTextLineHeightWithSpacing() +
                             style.ItemSpacing.y;
        ImGui::BeginChild("preview_material_palette_list", ImVec2(0.0f, height), ImGuiChildFlags_Border,
                          ImGuiWindowFlags_AlwaysVerticalScrollbar);
    }
    for (std::size_t i = 0; i < info.materials.size(); ++i)
        drawMaterialRow(info.materials[i], static_cast<int>(i));
    // ImGui wants EndChild after every BeginChild, whatever that returned, but never without one,
    // so both depend on the same flag.
    if (scrolls) ImGui::EndChild();
    ImGui::PopID();
}

} // namespace

// The first match decides: error, raster, audio, then mesh. Only the mesh case goes on to the info
// block, so showInfo has no effect on the others.
void drawAssetPreview(const AssetRecord& asset, const AssetPreviewInfo& info, const MeshPreviewArguments& args,
                      const AssetUsageInfo& usage, bool showInfo, const PencilCalibrationHooks& calibration)
{
    if (!info.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kErrorColor);
        ImGui::TextWrapped("%s", info.error.c_str());
        ImGui::PopStyleColor();
        return;
    }
    if (info.raster) {
        drawRasterPreview(info, args, usage);
        return;
    }
    if (info.audio) {
        drawAudioPreview(info, usage);
        return;
    }
    // Works on a copy because the open sizes are filled in and the flip and key are taken from the
    // asset, whatever the caller set.
    MeshPreviewArguments meshArgs = args;
    meshArgs.width = args.width > 0.0f ? args.width : ImGui::GetContentRegionAvail().x;
    meshArgs.height = args.height > 0.0f ? args.height : kMeshPreviewDefaultHeight;
    if (info.mesh) {
        meshArgs.flipY = meshIsYDown(asset);
        meshArgs.key = asset.id;
        drawMeshPreview(*info.mesh, meshArgs, calibration);
    } else {
        // While there is no mesh, a box of the same size holds its place, so the layout does not
        // jump when the mesh arrives.
        const ImVec2 origin = backgroundBox(meshArgs.width, meshArgs.height, args.background);
        ImGui::GetWindowDrawList()->AddText(ImVec2(origin.x + 12.0f, origin.y + 12.0f),
                                            ImGui::GetColorU32(ImGuiCol_TextDisabled), kPreviewGeneratingText);
    }
    if (showInfo) drawAssetPreviewInfo(info, true, usage);
}

void drawAssetPreviewInfo(const AssetPreviewInfo& info, bool defaultOpen, const AssetUsageInfo& usage)
{
    // Repeats the tests of drawAssetPreview because this function can also be called on its own;
    // vertex and material counts mean nothing for these kinds.
    if (!info.error.empty() || info.raster || info.audio) return;
    if (!ImGui::CollapsingHeader(kAssetInfoHeader, defaultOpen ? ImGuiTreeNodeFlags_DefaultOpen : 0)) return;
    drawMeshCountLine(info);
    drawInstances(usage);
    if (!info.materials.empty()) drawMaterialPalette(info);
}

// Runs the ordinary preview at a fixed size between BeginTooltip and EndTooltip, with the info
// block open and empty calibration hooks. flipY is not set here because drawAssetPreview takes it
// from the asset.
void drawAssetTooltip(const AssetRecord& asset, const AssetPreviewInfo& info, uint64_t texture,
                      const AssetUsageInfo& usage, MeshPreviewPose* pose,
                      const VulkanPreviewCallback& requestVulkanPreview, bool rotateWithRightButton, int32_t background,
                      bool edges)
{
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(asset.name.c_str());
    // The temporary string lives until the call ends, long enough for ImGui to format it.
    ImGui::TextDisabled("%s", std::string(assetKindName(asset.type)).c_str());
    MeshPreviewArguments args;
    args.width = kTooltipPreviewWidth;
    args.height = kTooltipPreviewHeight;
    args.texture = texture;
    args.key = asset.id;
    args.pose = pose;
    args.requestVulkanPreview = requestVulkanPreview;
    args.rotateWithRightButton = rotateWithRightButton;
    args.aspect = kMeshPreviewDefaultAspect;
    args.background = background;
    args.edges = edges;
    drawAssetPreview(asset, info, args, usage, true, PencilCalibrationHooks{});
    ImGui::EndTooltip();
}

// Any value other than 1 or 2, including negative ones, falls back to 4:3.
float inspectorPreviewAspectRatio(int32_t aspect)
{
    switch (aspect) {
    case 1: return kPreviewAspect16x10;
    case 2: return kPreviewAspect16x9;
    default: return kPreviewAspect4x3;
    }
}

// A width of 320 at 4:3 gives 240. A width of 100 would give 75 and is raised to 120. Widths below
// 1, which a collapsed panel can report, count as 1.
float inspectorPreviewHeight(float availableWidth, int32_t aspect)
{
    const float width = std::max(availableWidth, 1.0f);
    return std::max(width / inspectorPreviewAspectRatio(aspect), kInspectorPreviewMinHeight);
}

} // namespace kavro_engine
