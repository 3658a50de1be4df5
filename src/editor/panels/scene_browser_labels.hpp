#pragma once

// The label of an object row in the Scene Browser: the object's name, or the caption of its text
// asset, with a mark when its procedural asset's preset has changed. Captions and preset marks
// come from files; they are kept per asset while the definition and preset files are unchanged
// and neither is held in the editor's unsaved caches.

#include "document/asset_records.hpp"
#include "document/scene_records.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

// What identifies a file's content cheaply: its write time and size; `exists` false when missing.
struct FileStamp {
    std::filesystem::file_time_type writeTime{};
    std::uintmax_t size = 0;
    bool exists = false;

    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const std::filesystem::path& path);

struct AssetLabelEntry {
    std::string source;        // the asset's source, generator and name the entry was made from
    std::string generatorId;
    std::string name;
    FileStamp definitionStamp; // the definition file
    std::string presetKey;     // the preset file the definition names (resolved), empty for none
    FileStamp presetStamp;
    std::string caption;       // the text caption, else the asset's name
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
