// Removing objects, visual layers and assets (with a procedural asset's files, never outside the
// project folder, and its generation jobs), showing an asset's file in the file manager, and the
// default transform the Inspector's reset actions return to.

#include "document/document_constants.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/runtime_feature_events.hpp"
#include "platform/file_manager.hpp"
#include "procedural/procedural_constants.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace kavro_engine {

namespace {

// Objects, visual layers, backgrounds, hands, alpha masks, pencil images, pencil models and the
// soundtrack (enabled or not) keep an asset: playback preloads them all.
bool assetInUse(const Project& project, const std::string& assetId)
{
    if (project.audio && project.audio->assetId == assetId) return true;
    for (const Scene& scene : project.scenes) {
        const SceneHand& hand = scene.content.hand;
        if (scene.content.background.assetId == assetId || hand.handAssetId == assetId ||
            hand.handAlphaAssetId == assetId || hand.pencilAssetId == assetId || hand.pencilModelAssetId == assetId) {
            return true;
        }
        for (const SceneObject& object : scene.objects) {
            if (object.assetId == assetId) return true;
        }
        for (const SceneVisualLayer& layer : scene.visualLayers) {
            if (layer.assetId == assetId) return true;
        }
    }
    return false;
}

// Returns -1 for an unknown id; with duplicate ids the first record wins. The index holds only
// until the asset list next changes.
int assetIndex(const Project& project, const std::string& assetId)
{
    for (size_t i = 0; i < project.assets.size(); ++i) {
        if (project.assets[i].id == assetId) return static_cast<int>(i);
    }
    return -1;
}

// Strictly below the root: the project folder itself is never a deletion target.
bool deletableInside(const std::filesystem::path& root, const std::filesystem::path& candidate)
{
    // The root relative to itself is ".", which the second test turns away. lexically_relative
    // compares text only, so deleteAsset passes normalized paths and checks links separately.
    return isPathInsideDirectory(root, candidate) && candidate.lexically_relative(root) != ".";
}

// Corrects a selected index after one element has gone; remaining is the count after the removal.
// Removing 1 with 3 selected selects 2. Removing the selected 3 when 3 remain selects min(3, 2) =
// 2, the new last element. A removal behind the selection calls nothing, since the index still
// names the same element.
template <typename Selection> void fixSelectionAfterRemoval(int removed, int remaining, int selected, Selection select)
{
    if (remaining == 0) {
        select(-1);
    } else if (removed < selected) {
        select(selected - 1);
    } else if (removed == selected) {
        select(std::min(removed, remaining - 1));
    }
}

} // namespace

void EditorApp::Runtime::deleteObject(int objectIndex)
{
    Scene* scene = selectedSceneRecord();
    if (!scene || objectIndex < 0 || static_cast<size_t>(objectIndex) >= scene->objects.size()) return;
    // Taken after the guards and before the first change: a rejected index leaves no undo step,
    // and the snapshot still holds both the object and its tracks.
    pushUndoSnapshot();
    const std::string id = scene->objects[static_cast<size_t>(objectIndex)].id;
    // Tracks refer to the object by id, not by index, so they have to be removed along with it or
    // they would name an object that is gone.
    std::erase_if(scene->tracks, [&](const TimelineTrack& track) { return track.objectId == id; });
    scene->objects.erase(scene->objects.begin() + objectIndex);
    fixSelectionAfterRemoval(objectIndex, static_cast<int>(scene->objects.size()), selection.selectedObject,
                             [this](int index) { selectObject(index); });
    refreshEvaluation();
    markProjectChanged("Object deleted", true);
}

void EditorApp::Runtime::deleteVisualLayer(int layerIndex)
{
    Scene* scene = selectedSceneRecord();
    if (!scene || layerIndex < 0 || static_cast<size_t>(layerIndex) >= scene->visualLayers.size()) return;
    pushUndoSnapshot();
    const std::string id = scene->visualLayers[static_cast<size_t>(layerIndex)].id;
    std::erase_if(scene->tracks, [&](const TimelineTrack& track) { return track.objectId == id; });
    scene->visualLayers.erase(scene->visualLayers.begin() + layerIndex);
    const int remaining = static_cast<int>(scene->visualLayers.size());
    // With no layer left the index is set directly, without selectVisualLayer, so the helper's
    // select(-1) case is not reached from here.
    if (remaining == 0) {
        selection.selectedVisualLayer = -1;
    } else {
        fixSelectionAfterRemoval(layerIndex, remaining, selection.selectedVisualLayer,
                                 [this](int index) { selectVisualLayer(index); });
    }
    // Cleared whichever layer was selected, because the selected track or keyframes may belong to
    // the tracks just erased.
    selection.selectedTrackId.clear();
    selection.selectedKeyframes.clear();
    refreshEvaluation();
    markProjectChanged("Visual layer deleted", true);
}

// Removes an ordinary asset at once; a procedural one is only recorded as pending, since
// deleteAsset would erase its files for good. Unknown ids and assets in use are ignored without a
// log line.
void EditorApp::Runtime::requestAssetRemoval(const std::string& assetId)
{
    const int index = assetIndex(document.project, assetId);
    if (index < 0 || assetInUse(document.project, assetId)) return;
    const AssetRecord& asset = document.project.assets[static_cast<size_t>(index)];
    if (asset.type != AssetKind::Procedural) {
        deleteAsset(assetId);
        return;
    }
    pendingProceduralDeleteId = assetId;
    pendingProceduralDeleteName = asset.name;
    proceduralDeleteShown = false;
}

void EditorApp::Runtime::deleteAsset(const std::string& assetId)
{
    const int index = assetIndex(document.project, assetId);
    if (index < 0 || assetInUse(document.project, assetId)) return;
    const AssetRecord asset = document.project.assets[static_cast<size_t>(index)];
    // A removal that leaves the files alone is one undo step. A procedural asset's removal deletes its
    // definition and caches, which no undo brings back: it pushes nothing.
    if (asset.type != AssetKind::Procedural) pushUndoSnapshot();
    if (asset.type == AssetKind::Procedural) {
        const std::filesystem::path root = projectDirectory().lexically_normal();
        // Read before any file is removed, because the mesh path it holds is needed further down.
        // If reading throws, only the separate mesh step is skipped; the source and the cache are
        // still handled.
        std::optional<ProceduralAssetDefinition> definition;
        try {
            definition = proceduralDefinition(asset);
        } catch (const std::exception&) {
            definition.reset();
        }
        // A file reached through a link that leaves the project is not deleted, and the log says why.
        const auto deletable = [&](const std::filesystem::path& candidate) {
            if (!deletableInside(root, candidate)) return false;
            std::error_code missing;
            // symlink_status looks at the link itself, so a link whose target is gone still counts
            // as existing and goes on to the real path test. A path with nothing there passes, as
            // there is nothing to delete.
            if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, missing))) return true;
            if (isRealPathInsideFolder(candidate, root)) return true;
            appendLog(LogSeverity::Error, std::string(kPathLeavesFolderPrefix) + candidate.string());
            return false;
        };
        std::error_code error;
        // Joining an absolute source with root yields the source alone, and ".." parts can climb
        // out of root, so the normalized result has to pass deletable before it is removed.
        const std::filesystem::path source = (root / asset.source).lexically_normal();
        if (deletable(source) && std::filesystem::is_regular_file(source, error)) {
            // remove returns false both for a file that is already gone and for a failure; only a
            // failure sets error, so only that is logged.
            if (!std::filesystem::remove(source, error) && error) {
                appendLog(LogSeverity::Error,
                          "Cannot delete procedural definition: " + source.string() + " (" + error.message() + ")");
            }
        }
        // The cache folder's name is the one the generator writes to: the id, or its hashed name.
        const std::filesystem::path cache = (root / proceduralCacheRelativeFolder(assetId)).lexically_normal();
        error.clear();
        if (deletable(cache)) {
            // A cache folder that does not exist is no error for remove_all, so nothing is logged
            // for it.
            std::filesystem::remove_all(cache, error);
            if (error)
                appendLog(LogSeverity::Error,
                          "Cannot delete procedural cache: " + cache.string() + " (" + error.message() + ")");
        }
        if (definition && !definition->cache.meshPath.empty()) {
            const std::filesystem::path mesh = (root / definition->cache.meshPath).lexically_normal();
            error.clear();
            // A mesh kept inside the cache folder has already gone with it, and is_regular_file
            // then skips this step.
            if (deletable(mesh) && std::filesystem::is_regular_file(mesh, error)) {
                std::filesystem::remove(mesh, error);
            }
        }
        forgetAssetRuntimeState(assetId);
    }
    document.project.assets.erase(document.project.assets.begin() + index);
    // Later records have moved down by one: with 5 selected, removing 2 gives 4, the same asset as
    // before. Removing the selected asset selects none, whereas objects and layers pass the
    // selection to a neighbour.
    if (selection.selectedAsset == index) {
        selection.selectedAsset = -1;
    } else if (selection.selectedAsset > index) {
        --selection.selectedAsset;
    }
    selection.assetInspector = false;
    document.missingAssetIds.erase(assetId);
    document.changedAssetIds.erase(assetId);
    markProjectChanged("Asset removed", true);
}

void EditorApp::Runtime::forgetAssetRuntimeState(const std::string& assetId)
{
    previewMeshCache.invalidateAsset(assetId);
    // The pending preview is dropped without checking which asset it belongs to.
    dropPendingVulkanAssetPreview();
    featureEvents.assetForgotten(assetId);
}

Transform EditorApp::Runtime::defaultObjectTransform(const SceneObject& object)
{
    Transform transform;
    const int index = assetIndex(document.project, object.assetId);
    // An object whose asset is not in the project gets scale 1; otherwise the asset decides. The
    // same factor goes on all three axes, which keeps the proportions.
    const float scale = index < 0 ? 1.0f : defaultObjectScale(document.project.assets[static_cast<size_t>(index)]);
    transform.scale = {scale, scale, scale};
    return transform;
}

void EditorApp::Runtime::revealAssetInExplorer(const std::string& assetId)
{
    const int index = assetIndex(document.project, assetId);
    if (index < 0) return;
    const AssetRecord& asset = document.project.assets[static_cast<size_t>(index)];
    std::filesystem::path path =
        (asset.source.is_absolute() ? asset.source : projectDirectory() / asset.source).lexically_normal();
    std::error_code error;
    // Climbs to the nearest path that exists: for a missing assets/a/b.wav whose folder a is gone
    // too, that is assets. A filesystem root is its own parent, which the break catches; a
    // relative path can run down to empty.
    while (!path.empty() && !std::filesystem::exists(path, error)) {
        const std::filesystem::path parent = path.parent_path();
        if (parent == path) break;
        path = parent;
    }
    error.clear();
    if (path.empty() || !std::filesystem::exists(path, error)) {
        appendLog(LogSeverity::Warning, "Cannot locate asset path in Explorer: " + asset.source.string());
        return;
    }
    // Never open the file itself: a file is shown selected in its folder, anything else is opened.
    const bool file = std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
    path = std::filesystem::absolute(path, error);
    bool opened = false;
    if (file)
        opened = services.showFile ? services.showFile(path) : showFileInFileManager(path);
    else
        opened = services.openFolder ? services.openFolder(path) : openFolderInFileManager(path);
    if (!opened) appendLog(LogSeverity::Warning, "Explorer could not open asset path: " + path.string());
}

} // namespace kavro_engine
