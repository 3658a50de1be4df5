#pragma once

// The Inspector window: it shows and edits what the selection points at (an asset, a scene object,
// a visual layer, or the scene with its content), with a preview of the selection's mesh asset at
// the top. The runtime owns the one panel; the panel reaches everything through the context.

#include "assets/depth_sequence_manifest.hpp"
#include "document/project_records.hpp"
#include "editor/previews/asset_preview_blocks.hpp"
#include "editor/core/editor_selection.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kavro_engine {

struct InspectorContext;

class InspectorPanel {
public:
    void draw(InspectorContext& ctx);

    std::string previewAssetId;       // asset whose preview pose was last reset; empty without a preview
    std::string depthSequenceAssetId; // the depth-sequence asset whose summary is held below
    std::optional<DepthSequenceInfo> depthSequenceInfo;
    std::string depthSequenceError; // message of the last failed open

private:
    AssetUsageInfo previewUsage; // of this frame's preview asset

    void choosePreviewAsset(InspectorContext& ctx, bool appearing);
    void resetPreviewPose(InspectorContext& ctx, const std::string& assetId);
    // Returns the preview information it drew, for the info block under the header.
    AssetPreviewInfo drawPreviewHeader(InspectorContext& ctx, AssetRecord& asset);
    void drawSections(InspectorContext& ctx);
    void drawAssetSection(InspectorContext& ctx, const AssetRecord& asset);
    void drawDepthSequenceSummary(InspectorContext& ctx, const AssetRecord& asset);
};

// The preview asset of the selection, first hit wins: the selected object's (or with no object, the
// selected asset's) procedural asset, then its obj or gltf asset, then, with the scene content
// selected and no object, the hand's pencil model. Out-of-range indices count as no selection.
const AssetRecord* findSelectedProceduralAsset(const Project& project, const EditorSelection& selection);
const AssetRecord* findSelectedMeshAsset(const Project& project, const EditorSelection& selection);
const AssetRecord* findSelectedPencilModelAsset(const Project& project, const EditorSelection& selection);
const AssetRecord* findInspectorPreviewAsset(const Project& project, const EditorSelection& selection);

} // namespace kavro_engine
