// Asset preview blocks: the preview of any asset kind, the mesh info block and the hover tooltip.

#include "editor/authoring/asset_preview_blocks.hpp"

#include "editor/authoring/asset_preview_service.hpp"
#include "editor/authoring/authoring_constants.hpp"
#include "mesh/preview_mesh.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavro_engine {

// Adds one for each scene object and each visual layer whose assetId equals the asset's id, over
// all scenes. The result counts placements, not scenes: two objects and one layer in the same
// scene give 3, and an unused asset gives 0.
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
    while (!result.empty() && result.back() == '0') result.pop_back();
    // The loop above stops at the point, so zeros of the whole part survive: 10.0 becomes "10."
    // there and "10" here, while 1.5 passes unchanged.
    if (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

} // namespace

// Examples: 999 stays "999", 1000 gives "1k", 1234 gives "1.2k" and 2000000 gives "2m".
std::string formatCount(uint64_t n)
{
    if (n <= 999) return std::to_string(n);
    if (n < 1000000) return oneDecimal(static_cast<double>(n) / 1000.0) + "k";
    return oneDecimal(static_cast<double>(n) / 1000000.0) + "m";
}

std::string formatAudioDuration(float seconds)
{
    // Non-finite input becomes 0 before rounding, because lround has no defined result for it, and
    // negative input is raised to 0. Minutes don't roll over into hours: 75.4 gives "01:15" and
    // 3725 gives "62:05".
    const long rounded = std::max(0L, std::lround(std::isfinite(seconds) ? seconds : 0.0f));
    char text[48];
    std::snprintf(text, sizeof(text), "Duration: %02ld:%02ld", rounded / 60, rounded % 60);
    return text;
}

void drawAssetPreview(const AssetRecord&, const AssetPreviewInfo&, const MeshPreviewArguments&, const AssetUsageInfo&,
                      bool, const PencilCalibrationHooks&)
{
}

void drawAssetPreviewInfo(const AssetPreviewInfo&, bool, const AssetUsageInfo&) {}

void drawAssetTooltip(const AssetRecord&, const AssetPreviewInfo&, uint64_t, const AssetUsageInfo&, MeshPreviewPose*,
                      const VulkanPreviewCallback&, bool, int32_t, bool)
{
}

} // namespace kavro_engine
