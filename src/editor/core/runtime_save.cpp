// Saving the project with its cached procedural files and the meshes generated for them, and
// rescanning the assets on disk.

#include "editor/core/runtime.hpp"

#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime_feature_events.hpp"

#include "document/path_inside_folder.hpp"
#include "document/project_file.hpp"
#include "document/utf8_path.hpp"
#include "animation/draw_profile_resolution.hpp"
#include "procedural/definition_listed_files.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_mesh_cache.hpp"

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
constexpr std::string_view kRecoveryFoundPrefix = "Unsaved edits of a session that ended on an error were kept in ";
constexpr std::string_view kPendingMeshOutsidePrefix = "Procedural mesh cache not written: ";
constexpr std::string_view kRecoveryCountPrefix = " (recovery files in backups: ";

} // namespace

bool EditorApp::Runtime::saveProject()
{
    bool complete = false;
    try {
        complete = saveDocumentFiles();
        writePendingProceduralMeshCaches();
    } catch (const std::exception& error) {
        // Whatever was written before the failure stays on disk; the project stays unsaved.
        appendLog(LogSeverity::Error, std::string(kSaveFailedPrefix) + error.what());
        return false;
    }
    // Edits that stayed in memory keep the project unsaved, so closing still asks about them.
    if (!complete) return false;
    document.hasUnsavedChanges = false;
    appendLog(LogSeverity::Info, std::string(kProjectSavedLog));
    return true;
}

void EditorApp::Runtime::writePendingProceduralMeshCaches()
{
    if (pendingMeshCaches.empty()) return;
    const std::filesystem::path root = projectDirectory();
    const std::vector<std::filesystem::path> listed = listedProjectFiles();
    for (const auto& [assetId, result] : pendingMeshCaches) {
        const AssetRecord* asset = findAsset(document.project, assetId);
        if (!asset || asset->type != AssetKind::Procedural) continue;
        const ProceduralAssetDefinition definition = proceduralDefinition(*asset);
        std::filesystem::path target;
        try {
            target = projectMeshCacheWriteFile(definition, document.project, document.projectPath, assetId);
        } catch (const std::exception& error) {
            // A definition must not make a save write outside the project, nor over a file that is no
            // mesh cache: the mesh is dropped.
            appendLog(LogSeverity::Error, std::string(kPendingMeshOutsidePrefix) + error.what());
            continue;
        }
        ProceduralAssetSerializer::saveMeshCache(result, target, root, listed);
    }
    pendingMeshCaches.clear();
}

const std::vector<std::filesystem::path>& EditorApp::Runtime::listedProjectFiles() const
{
    if (listedFilesCache.revision == documentRevision && listedFilesCache.projectPath == document.projectPath)
        return listedFilesCache.files;
    const std::filesystem::path folder = projectDirectory();
    std::vector<std::filesystem::path> files = projectAndDefinitionListedFiles(document.project.assets, folder);
    // An edited definition not saved yet may name files of its own.
    for (const auto& [assetId, definition] : document.proceduralDefinitions) {
        const AssetRecord* asset = findAsset(document.project, assetId);
        if (!asset) continue;
        for (std::filesystem::path& file :
             definitionListedFiles(definition, projectSourceFile(folder, asset->source), folder, assetId))
            files.push_back(std::move(file));
    }
    listedFilesCache = {documentRevision, document.projectPath, std::move(files)};
    return listedFilesCache.files;
}

void EditorApp::Runtime::rescanAssets()
{
    noteDocumentChanged(); // the scan fills in procedural assets' generator ids
    AssetScanReport report;
    try {
        scanAssets(assetScanState, report, document.project.assets, projectDirectory());
    } catch (const std::exception& error) {
        // The scan reports unreadable sources per asset; anything it still raises keeps the previous
        // scan's results.
        appendLog(LogSeverity::Error, std::string(kAssetScanFailedPrefix) + error.what());
        return;
    }
    document.missingAssetIds = {report.missingAssetIds.begin(), report.missingAssetIds.end()};
    document.changedAssetIds = {report.changedAssetIds.begin(), report.changedAssetIds.end()};
    for (const std::string& assetId : report.changedAssetIds) {
        previewMeshCache.invalidateAsset(assetId);
        dropPendingVulkanAssetPreview();
        featureEvents.assetFileChanged(assetId);
    }
    for (LogMessage& message : report.messages)
        appendLog(std::move(message));

    for (const AssetRecord& asset : document.project.assets) {
        if (asset.type != AssetKind::Raster || document.missingAssetIds.contains(asset.id)) continue;
        refreshRasterTrace(asset);
    }
    for (AssetRecord& asset : document.project.assets) {
        if (asset.type != AssetKind::Procedural || document.missingAssetIds.contains(asset.id)) continue;
        featureEvents.proceduralAssetScanned(asset);
    }
}

void EditorApp::Runtime::refreshRasterTrace(const AssetRecord& asset)
{
    const RasterTraceResult result = rasterTraceCache.getOrTrace(asset, projectDirectory(), listedProjectFiles());
    if (!result.traced) {
        appendLog(LogSeverity::Error, std::string(kRasterCacheFailedPrefix) + asset.name +
                                          std::string(kRasterCacheFailedSeparator) + result.error);
        return;
    }
    appendLog(LogSeverity::Info,
              std::string(result.fromCache ? kRasterCacheHitPrefix : kRasterCacheRebuiltPrefix) + asset.name);
}

std::filesystem::path EditorApp::Runtime::writeRecoveryFile() noexcept
{
    if (!isEditorMode() || !document.hasUnsavedChanges || document.projectPath.empty()) return {};
    try {
        return saveProjectRecovery(document.project, document.projectPath);
    } catch (...) {
        // The error that ends the editor is reported by the caller; a failed rescue adds nothing to it.
        return {};
    }
}

void EditorApp::Runtime::reportRecoveryFiles()
{
    if (!isEditorMode() || document.projectPath.empty()) return;
    const std::vector<std::filesystem::path> found = findProjectRecoveryFiles(document.projectPath);
    if (found.empty()) return;
    std::string line = std::string(kRecoveryFoundPrefix) + pathToUtf8(found.back());
    if (found.size() > 1) line += std::string(kRecoveryCountPrefix) + std::to_string(found.size()) + ")";
    appendLog(LogSeverity::Warning, std::move(line));
}

} // namespace kavro_engine
