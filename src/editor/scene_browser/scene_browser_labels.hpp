#pragma once

// The label of an object row in the Scene Browser: the object's name, or the caption of its text
// asset, with a mark when its procedural asset's preset has changed. Captions and preset marks
// come from files; they are kept per asset while the definition and preset files are unchanged
// and neither is held in the editor's unsaved caches.

#include "assets/file_stamp.hpp"
#include "document/asset_records.hpp"
#include "document/scene_records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

struct AssetLabelEntry {
    std::string source; // the asset's source, generator and name the entry was made from
    std::string generatorId;
    std::string name;
    std::optional<FileStamp> definitionStamp; // the definition file; empty when unreadable
    std::string presetKey;                    // the preset file the definition names (resolved), empty for none
    std::optional<FileStamp> presetStamp;
    std::string caption; // the text caption, else the asset's name
    bool presetChanged = false;
};

struct AssetLabelCache {
    std::unordered_map<std::string, AssetLabelEntry> entries; // by asset id
};

struct SceneObjectLabel {
    std::string caption; // without the preset mark, for the context menu's title
    std::string text;    // what the row shows
};

// The first asset with the id, or null.
const AssetRecord* findAsset(const std::vector<AssetRecord>& assets, const std::string& assetId);

} // namespace kavro_engine
