// Saving the project with its cached procedural files, and rescanning the assets on disk.

#include "editor/core/runtime.hpp"

#include "editor/core/editor_constants.hpp"

#include <exception>

namespace kavro_engine {

namespace {

// Saving and rescans.
constexpr std::string_view kProjectSavedLog = "Project saved with backup";
constexpr std::string_view kAssetScanFailedPrefix = "Asset scan failed: ";
constexpr std::string_view kSaveFailedPrefix = "Save failed: ";
constexpr std::string_view kRasterCacheHitPrefix = "Raster path cache hit: ";
constexpr std::string_view kRasterCacheRebuiltPrefix = "Raster path cache rebuilt: ";
constexpr std::string_view kRasterCacheFailedPrefix = "Raster cache unavailable: ";
constexpr std::string_view kRasterCacheFailedSeparator = " | ";

} // namespace

bool EditorApp::Runtime::saveProject()
{
    try {
        saveDocumentFiles();
        writePendingProceduralMeshCaches();
    } catch (const std::exception& error) {
        // Whatever was written before the failure stays on disk; the project stays unsaved.
        appendLog(LogSeverity::Error, std::string(kSaveFailedPrefix) + error.what());
        return false;
    }
    document.hasUnsavedChanges = false;
    appendLog(LogSeverity::Info, std::string(kProjectSavedLog));
    return true;
}

void EditorApp::Runtime::rescanAssets()
{
    noteDocumentChanged(); // the scan fills in procedural assets' generator ids
    AssetScanReport report;
    try {
        scanAssets(assetScanState, report, document.project.assets, projectDirectory());
    } catch (const std::exception& error) {
        // Only an unreadable file status gets here; the previous scan's results stay.
        appendLog(LogSeverity::Error, std::string(kAssetScanFailedPrefix) + error.what());
        return;
    }
    document.missingAssetIds = {report.missingAssetIds.begin(), report.missingAssetIds.end()};
    document.changedAssetIds = {report.changedAssetIds.begin(), report.changedAssetIds.end()};
    for (const std::string& assetId : report.changedAssetIds) {
        previewMeshCache.invalidateAsset(assetId);
        dropPendingVulkanAssetPreview();
        invalidateAssetPreview(assetId);
    }
    for (LogMessage& message : report.messages)
        appendLog(std::move(message));

    for (const AssetRecord& asset : document.project.assets) {
        if (asset.type != AssetKind::Raster || document.missingAssetIds.contains(asset.id)) continue;
        refreshRasterTrace(asset);
    }
    for (AssetRecord& asset : document.project.assets) {
        if (asset.type != AssetKind::Procedural || document.missingAssetIds.contains(asset.id)) continue;
        ensureProceduralMesh(asset);
    }
}

void EditorApp::Runtime::refreshRasterTrace(const AssetRecord& asset)
{
    const RasterTraceResult result = rasterTraceCache.getOrTrace(asset, projectDirectory());
    if (!result.traced) {
        appendLog(LogSeverity::Error, std::string(kRasterCacheFailedPrefix) + asset.name +
                                          std::string(kRasterCacheFailedSeparator) + result.error);
        return;
    }
    appendLog(LogSeverity::Info,
              std::string(result.fromCache ? kRasterCacheHitPrefix : kRasterCacheRebuiltPrefix) + asset.name);
}

} // namespace kavro_engine
