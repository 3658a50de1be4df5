// The asset scan over the project's asset records: missing files, depth-sequence bundles, glTF
// dependencies, procedural generator ids and change detection by fingerprint.

#include "assets/asset_scan.hpp"
#include "document/path_inside_folder.hpp"

#include "assets/assets_constants.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/file_stamp.hpp"
#include "assets/gltf_dependency_scan.hpp"
#include "document/text_utils.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include <exception>

namespace kavro_engine {
namespace {

// Checks each asset record against the disk and gathers log messages, the ids of missing assets
// and the ids of changed ones in a single report. scanAssets takes one record at a time: it looks
// for the file, takes its fingerprint, runs the check that belongs to the asset's kind, then
// compares the fingerprint with the one left by the previous scan. That memory lives in the
// caller's AssetScanState and is replaced only after the last record, so the same state must be
// passed to successive scans for changes to show. The scan also writes to the records: a
// procedural asset receives the generator id read from its file.
constexpr std::string_view kExpectedPathSeparator = " | Expected: ";
// Asset scan. Members of a depth sequence join its manifest's fingerprint after this separator.
constexpr std::string_view kFingerprintMemberSeparator = "|";
constexpr std::string_view kScanMissingAssetPrefix = "Missing asset: ";
constexpr std::string_view kScanDepthWarningPrefix = "Depth sequence ";
constexpr std::string_view kScanInvalidDepthPrefix = "Invalid depth sequence: ";
constexpr std::string_view kScanGltfFailedPrefix = "glTF dependency scan failed: ";
constexpr std::string_view kScanNoGeneratorIdPrefix = "Procedural asset has no generatorId: ";
constexpr std::string_view kScanProceduralInvalidPrefix = "Procedural asset is invalid: ";
constexpr std::string_view kScanAssetChangedPrefix = "Asset changed: ";
constexpr std::string_view kScanAssetChangedSuffix = " | Renderer cache was kept; use Reload/Reimport when available";
constexpr std::string_view kScanCompleteLine = "Asset scan complete: no missing files";

// Whether the path names an existing regular file. A status query the file system refuses for a
// reason other than absence (a name too long, a link loop, no permission) answers no, with the reason
// after the message's detail separator; absence has no reason.
bool isExistingRegularFile(const std::filesystem::path& path, std::string& reason)
{
    // The error-code form keeps a refused query from throwing, so one unreadable path cannot end
    // the scan. The reason is written only on such a refusal and is not cleared otherwise, so
    // callers pass an empty string for each query.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Absence can set the error code as well, so the status type is what tells it from a refusal.
    if (error && status.type() != std::filesystem::file_type::not_found)
        reason = std::string(kMessageDetailSeparator) + error.message();
    return std::filesystem::is_regular_file(status);
}

// A Gltf asset with any other extension gets no dependency check.
bool isGltfManifest(const AssetRecord& asset)
{
    // Any letter case, as the import treats it: "Robot.GLTF" is imported as a bundle.
    return asset.type == AssetKind::Gltf &&
           asciiLowercase(pathToUtf8(asset.source.extension())) == kGltfManifestExtension;
}

// The depth field, then the contours and colour streams the manifest names, each after a "|".
std::string depthSequenceMemberFingerprints(const DepthSequenceInfo& info, const std::filesystem::path& folder)
{
    std::string text;
    // The order is part of the result. With manifest fingerprint M, depth field F, colour stream C
    // and no contours, the complete text becomes "M|F|C"; an unnamed member adds neither text nor
    // separator.
    for (const std::filesystem::path* member : {&info.field, &info.contours, &info.color}) {
        if (member->empty()) continue;
        text += kFingerprintMemberSeparator;
        text += assetFingerprint(folder / *member);
    }
    return text;
}

void scanDepthSequence(const AssetRecord& asset, const std::filesystem::path& manifest,
                       const std::filesystem::path& projectFolder, std::string& fingerprint, AssetScanReport& out)
{
    // The members are appended only after the sequence has opened. If opening throws, the
    // fingerprint stays that of the manifest alone, and scanAssets still stores and compares it: a
    // sequence that was "M|F" and no longer opens is now "M", so it counts as changed as well as
    // missing.
    try {
        const DepthSequenceInfo info = openDepthSequence(manifest, ProjectFolder(projectFolder));
        fingerprint += depthSequenceMemberFingerprints(info, manifest.parent_path());
        for (const std::string& warning : info.warnings)
            out.messages.push_back(LogMessage{LogSeverity::Warning, std::string(kScanDepthWarningPrefix) + asset.name +
                                                                        std::string(kMessageDetailSeparator) +
                                                                        warning});
    } catch (const std::exception& error) {
        // A sequence that cannot be opened is listed with the missing assets even though its
        // manifest exists, which also holds back the closing "no missing files" line.
        out.missingAssetIds.insert(asset.id);
        out.messages.push_back(LogMessage{LogSeverity::Error, std::string(kScanInvalidDepthPrefix) + asset.name +
                                                                  std::string(kMessageDetailSeparator) + error.what()});
    }
}

void scanGltfManifest(const AssetRecord& asset, const std::filesystem::path& manifest,
                      const std::filesystem::path& projectFolder, AssetScanReport& out)
{
    // A manifest the project's rule refuses (a link out of the project) is not read, as the pack
    // would not take it.
    if (std::string refusal = projectFileReadRefusal(manifest, projectFolder); !refusal.empty()) {
        out.messages.push_back(LogMessage{LogSeverity::Error, std::string(kScanGltfFailedPrefix) + asset.name +
                                                                  std::string(kMessageDetailSeparator) + refusal});
        return;
    }
    const GltfDependencyScan scan = readGltfManifest(manifest, ProjectFolder(projectFolder));
    // A scan error does not end the check: whatever dependencies were still returned are looked up
    // below.
    if (!scan.error.empty())
        out.messages.push_back(LogMessage{LogSeverity::Error, std::string(kScanGltfFailedPrefix) + asset.name +
                                                                  std::string(kMessageDetailSeparator) + scan.error});
    const std::filesystem::path folder = manifest.parent_path();
    for (const std::filesystem::path& dependency : scan.dependencies) {
        // Declared inside the loop so that the reason for one dependency does not end up in the
        // message of the next.
        std::string reason;
        if (isExistingRegularFile(folder / dependency, reason)) continue;
        out.missingAssetIds.insert(asset.id);
        // Each missing dependency gets its own message. The file is looked up beside the manifest
        // on disk, while the message builds its path from the record's source:
        // "assets/robot/robot.gltf" with "robot.bin" gives "assets/robot/robot.bin".
        out.messages.push_back(
            LogMessage{LogSeverity::Error, std::string(kMissingGltfDependencyPrefix) + asset.name +
                                               std::string(kExpectedPathSeparator) +
                                               assetSourceText(asset.source.parent_path() / dependency) + reason});
    }
}

// The record is changed only when the definition loads and names a generator. On an empty id or a
// failed load it keeps the generator id it had, and a message tells of the problem.
void readProceduralGeneratorId(AssetRecord& asset, const std::filesystem::path& definition,
                               const std::filesystem::path& projectFolder, AssetScanReport& out)
{
    try {
        const ProceduralAssetDefinition loaded =
            ProceduralAssetSerializer::load(definition, ProjectFolder(projectFolder));
        if (loaded.generatorId.empty()) {
            out.messages.push_back(LogMessage{LogSeverity::Error, std::string(kScanNoGeneratorIdPrefix) + asset.name});
            return;
        }
        asset.generatorId = loaded.generatorId;
    } catch (const std::exception& error) {
        out.messages.push_back(LogMessage{LogSeverity::Error, std::string(kScanProceduralInvalidPrefix) + asset.name +
                                                                  std::string(kMessageDetailSeparator) + error.what()});
    }
}

void detectChange(const AssetScanState& state, const AssetRecord& asset, const std::string& fingerprint,
                  AssetScanReport& out)
{
    // Without an earlier scan there is nothing to compare with, so the first scan reports no
    // changes.
    if (!state.hasBaseline) return;
    const auto previous = state.fingerprints.find(asset.id);
    // An id without an earlier fingerprint is not a change. This covers a newly added asset and
    // also one whose file was missing in the previous scan, since a missing file stores no
    // fingerprint.
    if (previous == state.fingerprints.end() || previous->second == fingerprint) return;
    // The id is recorded before the raster test below, so a changed raster is still in the report
    // and only its message is left out.
    out.changedAssetIds.insert(asset.id);
    // A changed raster is re-traced right after the scan, and the trace reports the rebuild itself.
    if (asset.type == AssetKind::Raster) return;
    out.messages.push_back(LogMessage{LogSeverity::Updated, std::string(kScanAssetChangedPrefix) + asset.name +
                                                                std::string(kScanAssetChangedSuffix)});
}

} // namespace

std::string assetFingerprint(const std::filesystem::path& file)
{
    return fileFingerprint(file);
}

AssetScanReport& scanAssets(AssetScanState& state, AssetScanReport& out, std::vector<AssetRecord>& assets,
                            const std::filesystem::path& projectFolder)
{
    // The caller's report is emptied first, so one object can be reused for scan after scan; the
    // reference returned is to that same object.
    out = AssetScanReport{};
    // Collected apart from the state, because detectChange still needs the previous scan's values
    // during the loop. Starting empty also drops the ids of assets that have left the project.
    std::map<std::string, std::string> fingerprints;
    for (AssetRecord& asset : assets) {
        const std::filesystem::path file = projectFolder / asset.source;
        std::string reason;
        if (asset.source.empty() || !isExistingRegularFile(file, reason)) {
            out.missingAssetIds.insert(asset.id);
            out.messages.push_back(LogMessage{LogSeverity::Error, std::string(kScanMissingAssetPrefix) + asset.name +
                                                                      std::string(kExpectedPathSeparator) +
                                                                      assetSourceText(asset.source) + reason});
            continue;
        }

        std::string fingerprint = assetFingerprint(file);
        // Must run before the fingerprint is stored and compared, as it extends the string in
        // place; otherwise a change in a member file alone would go unnoticed.
        if (asset.type == AssetKind::DepthSequence) scanDepthSequence(asset, file, projectFolder, fingerprint, out);
        fingerprints[asset.id] = fingerprint;
        if (isGltfManifest(asset)) scanGltfManifest(asset, file, projectFolder, out);
        if (asset.type == AssetKind::Procedural) readProceduralGeneratorId(asset, file, projectFolder, out);
        detectChange(state, asset, fingerprint, out);
    }

    // Reached only when the loop has finished. An exception that leaves the loop keeps the old
    // baseline, and the next scan compares against that.
    state.fingerprints = std::move(fingerprints);
    state.hasBaseline = true;
    // The missing ids also include depth sequences that did not open and glTF assets lacking a
    // dependency, so either of these withholds this line.
    if (out.missingAssetIds.empty())
        out.messages.push_back(LogMessage{LogSeverity::Info, std::string(kScanCompleteLine)});
    return out;
}

} // namespace kavro_engine
