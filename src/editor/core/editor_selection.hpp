#pragma once

// The editor's one current selection (a scene and within it an object, a visual layer or the scene
// content; or an asset; or a preset file), the tracks the curve editors show and the selected keys.

#include "document/asset_records.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// A keyframe is named by its track and its scene-local tick.
struct SelectedKeyframe {
    std::string trackId;
    int64_t tick = 0;

    bool operator==(const SelectedKeyframe&) const = default;
};

struct EditorSelection {
    int selectedScene = -1;
    int selectedObject = -1;
    int selectedVisualLayer = -1;
    bool sceneContentSelected = false;
    int selectedAsset = -1;
    bool assetInspector = false;
    std::filesystem::path selectedPreset; // lexically normal
    std::string selectedTrackId;
    std::string selectedContentTrackId;
    std::vector<SelectedKeyframe> selectedKeyframes; // in selection order
};

// The id of the selected asset of `assets`; empty when none is selected.
std::string selectedAssetId(const EditorSelection& selection, const std::vector<AssetRecord>& assets);
// An index means nothing once the asset list is replaced (undo, redo): the selection finds its asset
// again by id. An asset that is gone is no longer selected, nor shown in the Inspector.
void reselectAsset(EditorSelection& selection, const std::vector<AssetRecord>& assets, std::string_view assetId);

} // namespace kavro_engine
