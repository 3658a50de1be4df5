// Scene list commands, placing assets into the selected scene, importing assets and the asset
// queries of the panels.

#include "assets/asset_import.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/scene_placement.hpp"
#include "platform/file_dialogs.hpp"

#include <algorithm>

#include <chrono>
#include <future>

namespace kavro_engine {

namespace {

// The scene commands share one order: check the selection, push the undo snapshot, change the
// project, rebuild the sequence, select the result and mark the project changed. Adding an asset
// follows the same order without the rebuild, and branches into a visual layer for depth sequences
// or an object for other kinds. Import is split in two: a worker thread waits for the dialog, and
// a poll on the main thread takes its answer and changes the project.
constexpr float kPlacementFrameShare = 0.5f;
constexpr float kPlacementMeshShare = 0.36f;
constexpr float kPlacementMinExtent = 0.001f;
constexpr float kMinLayerDuration = 0.001f;

} // namespace

// Returns the scale at which the tighter axis fills half the frame. At 1920x1080, bounds of 2x1
// are limited by width: 960 / (1080 * 0.36 * 2) is about 1.23. Bounds of 1x1 are limited by
// height: 540 / (1080 * 0.36) is about 1.39.
float defaultPlacementScale(const PreviewMesh* mesh, int32_t projectWidth, int32_t projectHeight)
{
    // A mesh with a status text is treated like no mesh and gets the neutral scale.
    if (!mesh || !mesh->statusText.empty()) return 1.0f;
    // Vertices without edges do not count as geometry, but raster pixels alone are enough to be
    // measured.
    const bool hasGeometry = !mesh->vertices.empty() && !mesh->edges.empty();
    if (!hasGeometry && mesh->rasterPixels.empty()) return 1.0f;
    // The floor keeps flat or empty bounds from causing a division by zero in the ratio below.
    const float bw = std::max(mesh->boundsWidth, kPlacementMinExtent);
    const float bh = std::max(mesh->boundsHeight, kPlacementMinExtent);
    const float w = static_cast<float>(std::max(projectWidth, 1));
    const float h = static_cast<float>(std::max(projectHeight, 1));
    const float m = std::min(w, h);
    // Bounds wider in proportion than the frame would reach its sides first, so width decides;
    // otherwise height does.
    if (bw / bh > w / h)
        return (w * kPlacementFrameShare) / std::max(m * kPlacementMeshShare * bw, kPlacementMinExtent);
    return (h * kPlacementFrameShare) / std::max(m * kPlacementMeshShare * bh, kPlacementMinExtent);
}

float depthLayerDurationSeconds(uint32_t frameCount, float fps)
{
    // Written as a negation so that NaN is caught along with zero and negative rates. With a valid
    // rate, 48 frames at 24 fps last 2 seconds.
    if (!(fps > 0.0f)) return kMinLayerDuration;
    return std::max(static_cast<float>(frameCount) / fps, kMinLayerDuration);
}

void EditorApp::Runtime::createScene()
{
    // Taken before the change, so that undo returns to the scene list without the new scene.
    pushUndoSnapshot();
    const int index = document.project.createScene();
    syncSequenceWithScenes();
    selectScene(index);
    markProjectChanged("Scene created", true);
}

void EditorApp::Runtime::duplicateSelectedScene()
{
    int newIndex = -1;
    if (!hasValidSceneSelection()) return;
    pushUndoSnapshot();
    if (!document.project.duplicateScene(selection.selectedScene, newIndex)) return;
    syncSequenceWithScenes();
    selectScene(newIndex);
    markProjectChanged("Scene duplicated", true);
}

void EditorApp::Runtime::moveSelectedScene(int delta)
{
    int newIndex = -1;
    if (!hasValidSceneSelection()) return;
    // A move past either end changes nothing and leaves no undo entry.
    const int target = selection.selectedScene + delta;
    // With three scenes and the last selected, a delta of 1 gives target 3 and stops here.
    if (target < 0 || target >= static_cast<int>(document.project.scenes.size())) return;
    pushUndoSnapshot();
    if (!document.project.moveScene(selection.selectedScene, delta, newIndex)) return;
    syncSequenceWithScenes();
    selectScene(newIndex);
    markProjectChanged("Scene order changed", true);
}

// Only records the scene's id and raises the request flags; the project and the undo history stay
// untouched.
void EditorApp::Runtime::requestDeleteSelectedScene()
{
    if (!hasValidSceneSelection()) return;
    pendingDeleteSceneId = document.project.scenes[static_cast<size_t>(selection.selectedScene)].id;
    deleteSceneRequested = true;
    deleteSceneOpenPending = true;
}

void EditorApp::Runtime::deleteSelectedScene()
{
    int next = -1;
    if (!hasValidSceneSelection()) return;
    pushUndoSnapshot();
    // The call fills next with the index that is selected once the scene is gone.
    if (!document.project.deleteScene(selection.selectedScene, next)) return;
    syncSequenceWithScenes();
    selectScene(next);
    markProjectChanged("Scene deleted", true);
}

void EditorApp::Runtime::addAssetToSelectedScene(int assetIndex)
{
    if (!hasValidSceneSelection() || assetIndex < 0 ||
        static_cast<size_t>(assetIndex) >= document.project.assets.size()) {
        return;
    }
    // A copy, so the record does not depend on the asset list while the calls below change the
    // project.
    const AssetRecord asset = document.project.assets[static_cast<size_t>(assetIndex)];
    const int sceneIndex = selection.selectedScene;
    pushUndoSnapshot();
    if (asset.type == AssetKind::DepthSequence) {
        int layerIndex = -1;
        if (!document.project.addVisualLayerToScene(sceneIndex, asset, layerIndex)) return;
        SceneVisualLayer& layer =
            document.project.scenes[static_cast<size_t>(sceneIndex)].visualLayers[static_cast<size_t>(layerIndex)];
        // An unreadable sequence costs only a warning: the layer stays, with the duration it had
        // when it was added.
        try {
            const DepthSequenceInfo info =
                openDepthSequence(projectDirectory() / asset.source, ProjectFolder(projectDirectory()));
            layer.duration = depthLayerDurationSeconds(info.frameCount, info.fps);
        } catch (const std::exception& error) {
            appendLog(LogSeverity::Warning, std::string("Depth sequence duration was not detected: ") + error.what());
        }
        selectVisualLayer(layerIndex);
        markProjectChanged("Visual layer added to scene", true);
        return;
    }
    int objectIndex = -1;
    if (!document.project.addObjectToScene(sceneIndex, asset, defaultObjectScale(asset), objectIndex)) return;
    selectObject(objectIndex);
    markProjectChanged("Object added to scene", true);
}

// Commands that change the scene list call this before selecting, so the selection is made against
// the rebuilt sequence.
void EditorApp::Runtime::syncSequenceWithScenes()
{
    document.project.rebuildSequenceEntries();
}

void EditorApp::Runtime::importAssetsFromDialog()
{
    // The future is valid from launch until the poll takes its answer, so a second dialog cannot
    // be started meanwhile.
    if (importDialog.valid()) return; // the dialog is open
    // The dialog process blocks whoever waits for it: it runs on its own thread and only hands back
    // its answer; the project is touched on the main thread alone.
    const std::function<std::vector<std::filesystem::path>()> hook = services.importAssetsDialog;
    // The hook is captured by value and the runtime not at all, so the thread touches no editor
    // state.
    importDialog = std::async(std::launch::async, [hook] {
        ImportDialogAnswer answer;
        if (hook) {
            answer.paths = hook();
            return answer;
        }
        // Log lines are gathered in the answer, because the log is written from the main thread by
        // the poll.
        answer.paths = showImportAssetsDialog([&answer](const std::string& line) { answer.log.push_back(line); });
        return answer;
    });
}

void EditorApp::Runtime::pollImportAssetsDialog()
{
    if (!importDialog.valid()) return;
    // A wait of zero seconds only asks for the state, so a frame never blocks on an open dialog.
    if (importDialog.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    ImportDialogAnswer answer;
    try {
        // Rethrows what the thread threw. Either way the future is no longer valid afterwards,
        // which lets the next import start.
        answer = importDialog.get();
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string("Asset import failed: ") + error.what());
        return;
    }
    for (std::string& warning : answer.log)
        appendLog(LogSeverity::Warning, std::move(warning));
    importChosenAssets(answer.paths);
}

void EditorApp::Runtime::importChosenAssets(const std::vector<std::filesystem::path>& paths)
{
    if (paths.empty()) return;
    try {
        AssetImportResult result = importAssetFiles(document.projectPath, paths, listedProjectFiles());
        // One snapshot covers the whole batch, and none is pushed when no file was imported.
        if (!result.importedAssets.empty()) pushUndoSnapshot();
        for (AssetRecord& record : result.importedAssets)
            document.project.assets.push_back(std::move(record));
        if (!result.importedAssets.empty()) {
            // The last imported asset is selected, and the other selections are cleared so the
            // inspector shows that asset.
            selection.selectedAsset = static_cast<int>(document.project.assets.size()) - 1;
            selection.assetInspector = true;
            selection.selectedObject = -1;
            selection.selectedVisualLayer = -1;
            selection.sceneContentSelected = false;
            selection.selectedPreset.clear();
        }
        for (LogMessage& message : result.messages)
            appendLog(std::move(message));
        markProjectChanged("Asset library changed", true);
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string("Asset import failed: ") + error.what());
    }
}

// A mesh that fails to load becomes null, which defaultPlacementScale turns into 1.0, so the asset
// can still be placed.
float EditorApp::Runtime::defaultObjectScale(const AssetRecord& asset)
{
    const PreviewMesh* mesh = nullptr;
    try {
        mesh = previewMeshCache.getOrLoad(asset, projectDirectory());
    } catch (const std::exception&) {
        mesh = nullptr;
    }
    return defaultPlacementScale(mesh, document.project.settings.width, document.project.settings.height);
}

} // namespace kavro_engine
