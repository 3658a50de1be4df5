#pragma once

// How the panels show an asset: the preview of any kind of asset from its AssetPreviewInfo, the
// collapsible counts and material palette of a mesh, and the hover tooltip of the Asset Library and
// the Scene Browser. Immediate-mode Dear ImGui without state of its own.

#include "document/asset_records.hpp"
#include "document/project_records.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "editor/previews/mesh_preview_widget.hpp"

#include <cstdint>
#include <string>

namespace kavro_engine {

struct AssetUsageInfo {
    uint64_t count = 0; // placements of the asset
    bool show = false;  // the "Instances" line is drawn
};

// args.width/height non-positive: the available width and the kind's default height.
void drawAssetPreview(const AssetRecord& asset, const AssetPreviewInfo& info, const MeshPreviewArguments& args,
                      const AssetUsageInfo& usage, bool showInfo, const PencilCalibrationHooks& calibration);
void drawAssetPreviewInfo(const AssetPreviewInfo& info, bool defaultOpen, const AssetUsageInfo& usage);
void drawAssetTooltip(const AssetRecord& asset, const AssetPreviewInfo& info, uint64_t texture,
                      const AssetUsageInfo& usage, MeshPreviewPose* pose,
                      const VulkanPreviewCallback& requestVulkanPreview, bool rotateWithRightButton, int32_t background,
                      bool edges);

// Scene objects plus visual layers of every scene that show the asset.
uint64_t countAssetUsages(const Project& project, const AssetRecord& asset);
// 999, 1.2k, 10.1k, 1000k, 1.2m.
std::string formatCount(uint64_t n);
// "Duration: mm:ss" of a sound, rounded to whole seconds, never negative.
std::string formatAudioDuration(float seconds);

// The Inspector's preview area (the selection's and the procedural sections'). Width over height by
// the setting's index: 0 "4:3", 1 "16:10", 2 "16:9"; 4:3 otherwise.
float inspectorPreviewAspectRatio(int32_t aspect);
// The preview's height for the available width: width / aspect, never below the minimum.
float inspectorPreviewHeight(float availableWidth, int32_t aspect);

} // namespace kavro_engine
