#pragma once

// The asset scan: checks every asset of a project against the files on disk, reporting missing files,
// invalid depth sequences, missing glTF dependencies and files changed since the previous scan. Only
// the fingerprints are kept between scans, in memory.

#include "document/asset_records.hpp"
#include "document/log_message.hpp"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kavro_engine {

// Kept by the editor between scans; every scan replaces it whole.
struct AssetScanState {
    bool hasBaseline = false;                        // false until a first scan has finished
    std::map<std::string, std::string> fingerprints; // asset id -> fingerprint of the last scan
};

struct AssetScanReport {
    std::set<std::string> missingAssetIds; // file missing, depth sequence invalid or a glTF dependency missing
    std::set<std::string> changedAssetIds; // fingerprint differs from the previous scan's
    std::vector<LogMessage> messages;      // log lines, in the order produced
};

// "size@ticks" of the file; empty when either cannot be read. Never throws.
std::string assetFingerprint(const std::filesystem::path& file);

// Scans the assets in list order into `out` (reset first) and returns it. An asset's file is
// projectFolder / its source (an absolute source stands alone). Writes the generatorId of procedural
// assets from their definition files. Never throws for the file system: a file whose status the file
// system refuses (a name too long, a link loop, no permission) is missing, its message ending in
// " | " and the reason.
AssetScanReport& scanAssets(AssetScanState& state, AssetScanReport& out, std::vector<AssetRecord>& assets,
                            const std::filesystem::path& projectFolder);

} // namespace kavro_engine
