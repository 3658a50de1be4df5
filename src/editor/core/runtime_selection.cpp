// Selection: each select operation sets its part and clears the parts it excludes, and keeps the
// timeline and the Inspector's name buffers in step.

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_feature_events.hpp"

#include "animation/draw_profile_resolution.hpp"

#include <algorithm>
#include <exception>

namespace kavro_engine {

namespace {

// Keeps the selection as indexes into the project's lists, with -1 for none, while tracks and keys
// are held by id and tick. A select operation checks its index against the current project, writes
// the new parts and then calls syncNameBuffers, which reads the selection just written and so has
// to follow it. Scene and object events go out only when a valid index differs from the one
// before. selectScene drops what was chosen inside the old scene, whereas moveSelectionToScene
// carries the object and layer over by id.
constexpr std::string_view kInterpolationMixed = "mixed"; // selected keys disagree
constexpr std::string_view kCannotOpenPreset = "Cannot open procedural preset: ";

// The sign is tested before the cast, because -1 as size_t would be a huge number. With a count of
// 3, 0 to 2 pass; with an empty list nothing does.
bool indexIn(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// The parts a scene-level choice (object, layer, content) replaces.
void clearSceneParts(EditorSelection& selection)
{
    // The scene itself, the asset inspector flag, the content track and the selected keys are left
    // alone, so each caller decides about those.
    selection.selectedObject = -1;
    selection.selectedVisualLayer = -1;
    selection.sceneContentSelected = false;
    selection.selectedAsset = -1;
    selection.selectedPreset.clear();
}

// Gives the first match if an id occurs twice, and -1 if it is absent, which is also the
// selection's value for none.
int assetIndexById(const std::vector<AssetRecord>& assets, std::string_view assetId)
{
    const auto found =
        std::find_if(assets.begin(), assets.end(), [&](const AssetRecord& asset) { return asset.id == assetId; });
    return found == assets.end() ? -1 : static_cast<int>(found - assets.begin());
}

// Resolves a stored track id and tick to the live key, or null once the track or key is gone. The
// tick must match exactly. The pointer goes into the scene's own list, so it must not be kept
// across an edit of the keys.
const Keyframe* findSelectedKeyframe(const Scene& scene, const SelectedKeyframe& entry)
{
    for (const TimelineTrack& track : scene.tracks) {
        if (track.id != entry.trackId) continue;
        for (const Keyframe& key : track.keyframes) {
            if (key.timeTick == entry.tick) return &key;
        }
        // The first track with this id settles the search; a later one with the same id is not
        // looked at.
        return nullptr;
    }
    return nullptr;
}

} // namespace

// Call this before the asset list is replaced and reselectAsset afterwards, as applyEditorSnapshot
// does. The id is returned as a copy, so it outlives the old list.
std::string selectedAssetId(const EditorSelection& selection, const std::vector<AssetRecord>& assets)
{
    if (!indexIn(selection.selectedAsset, assets.size())) return {};
    return assets[static_cast<std::size_t>(selection.selectedAsset)].id;
}

void reselectAsset(EditorSelection& selection, const std::vector<AssetRecord>& assets, std::string_view assetId)
{
    // An empty id means no asset was selected before, so the selection stays as it is.
    if (assetId.empty()) return;
    selection.selectedAsset = assetIndexById(assets, assetId);
    // The asset is not in the new list, so its inspector has nothing left to show.
    if (selection.selectedAsset < 0) selection.assetInspector = false;
}

void EditorApp::Runtime::selectScene(int sceneIndex)
{
    selectionBehindPlayhead = false; // a scene chosen outright is not playback's to move back
    clearSceneParts(selection);
    selection.selectedContentTrackId.clear();
    // An index outside the list deselects the scene but leaves the timeline and the asset
    // inspector flag as they were, with no event and no evaluation.
    if (!indexIn(sceneIndex, document.project.scenes.size())) {
        selection.selectedScene = -1;
        syncNameBuffers();
        return;
    }
    const int previous = selection.selectedScene;
    selection.assetInspector = false;
    selection.selectedScene = sceneIndex;
    timeline.sceneTime = 0.0f;
    // The start tick is asked for without a scene index, so selectedScene has to be stored first.
    timeline.globalTick = selectedSceneStartTick();
    syncNameBuffers();
    // Choosing the current scene again still rewinds and evaluates it, but sends no event.
    if (sceneIndex != previous) featureEvents.selectedSceneChanged(sceneIndex);
    refreshEvaluation();
}

void EditorApp::Runtime::selectObject(int objectIndex)
{
    const bool validScene = hasValidSceneSelection();
    const Scene* scene =
        validScene ? &document.project.scenes[static_cast<std::size_t>(selection.selectedScene)] : nullptr;
    // Read before clearSceneParts resets it to -1; otherwise choosing object 2 while 2 is selected
    // would count as a change and send an event.
    const int previous = selection.selectedObject;
    clearSceneParts(selection);
    if (!scene || !indexIn(objectIndex, scene->objects.size())) {
        // A bad object index in a valid scene keeps the content track selected; without a scene it
        // goes too.
        if (!scene) selection.selectedContentTrackId.clear();
        syncNameBuffers();
        return;
    }
    selection.selectedObject = objectIndex;
    selection.assetInspector = false;
    selection.selectedContentTrackId.clear();
    syncNameBuffers();
    if (objectIndex != previous) featureEvents.selectedObjectChanged(objectIndex);
}

void EditorApp::Runtime::selectVisualLayer(int layerIndex)
{
    // Unlike selectObject, a failed choice drops only the layer and keeps the other parts. The
    // name buffers need no refresh here, since they show only the scene and the object.
    if (!hasValidSceneSelection() ||
        !indexIn(layerIndex,
                 document.project.scenes[static_cast<std::size_t>(selection.selectedScene)].visualLayers.size())) {
        selection.selectedVisualLayer = -1;
        return;
    }
    clearSceneParts(selection);
    selection.selectedVisualLayer = layerIndex;
    selection.assetInspector = false;
    selection.selectedContentTrackId.clear();
    syncNameBuffers();
}

void EditorApp::Runtime::selectSceneContent()
{
    const bool validScene = hasValidSceneSelection();
    selection.selectedObject = -1;
    selection.selectedVisualLayer = -1;
    selection.selectedAsset = -1;
    selection.sceneContentSelected = validScene;
    syncNameBuffers();
    // Without a valid scene the object, layer and asset are already cleared, but the preset,
    // content track and asset inspector flag keep their values.
    if (!validScene) return;
    selection.assetInspector = false;
    selection.selectedPreset.clear();
    selection.selectedContentTrackId.clear();
    refreshEvaluation();
}

void EditorApp::Runtime::selectAssetById(const std::string& assetId)
{
    const int index = assetIndexById(document.project.assets, assetId);
    // An unknown id leaves the whole selection untouched.
    if (index < 0) return;
    selection.selectedObject = -1;
    selection.selectedVisualLayer = -1;
    selection.selectedAsset = index;
    selection.sceneContentSelected = false;
    selection.selectedPreset.clear();
    selection.assetInspector = true;
    syncNameBuffers();
}

void EditorApp::Runtime::selectPreset(const std::filesystem::path& presetPath)
{
    // A relative path is taken from the project directory. Normalising works on the text alone, so
    // "a/../b" and "b" end up as the same stored path.
    const std::filesystem::path full =
        (presetPath.is_absolute() ? presetPath : projectDirectory() / presetPath).lexically_normal();
    // The preset is fetched only to find out whether it can be; the result is dropped. This comes
    // before any change to the selection, so a failure is logged and the old selection stays.
    try {
        (void)preset(full);
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kCannotOpenPreset) + error.what());
        return;
    }
    selection.selectedPreset = full;
    selection.selectedScene = -1;
    selection.selectedObject = -1;
    selection.selectedVisualLayer = -1;
    selection.sceneContentSelected = false;
    selection.selectedAsset = -1;
    selection.assetInspector = false;
    // Selected keys are looked up in the selected scene, and there is none from here on.
    selection.selectedKeyframes.clear();
    syncNameBuffers();
}

// With A@0 and A@10 selected, a plain choice of A@10 leaves only A@10, an additive one leaves both
// without a duplicate, and a removal leaves A@0. Removal wins when both flags are set.
void EditorApp::Runtime::selectKeyframe(const std::string& trackId, int64_t tick, bool additive, bool remove)
{
    auto& keys = selection.selectedKeyframes;
    if (!additive && !remove) keys.clear();
    const SelectedKeyframe entry{trackId, tick};
    // Searched after the clear above, which would have invalidated the iterator.
    const auto found = std::find(keys.begin(), keys.end(), entry);
    if (remove) {
        if (found != keys.end()) keys.erase(found);
        return;
    }
    if (found == keys.end()) keys.push_back(entry);
}

bool EditorApp::Runtime::isKeyframeSelected(const std::string& trackId, int64_t tick) const
{
    const auto& keys = selection.selectedKeyframes;
    return std::find(keys.begin(), keys.end(), SelectedKeyframe{trackId, tick}) != keys.end();
}

// Gives the name shared by the selected keys, or "mixed" at the first one that differs. Linear is
// the answer when no key can be resolved.
std::string EditorApp::Runtime::selectedKeyframesInterpolation() const
{
    const std::string linear(keyframeInterpolationName(KeyframeInterpolation::Linear));
    if (selection.selectedKeyframes.empty() || !hasValidSceneSelection()) return linear;
    const Scene& scene = document.project.scenes[static_cast<std::size_t>(selection.selectedScene)];
    const KeyframeInterpolation* candidate = nullptr;
    for (const SelectedKeyframe& entry : selection.selectedKeyframes) {
        const Keyframe* key = findSelectedKeyframe(scene, entry);
        // An entry whose key no longer exists has no say in the result.
        if (!key) continue;
        if (!candidate)
            candidate = &key->outInterpolation;
        else if (key->outInterpolation != *candidate)
            return std::string(kInterpolationMixed);
    }
    return candidate ? std::string(keyframeInterpolationName(*candidate)) : linear;
}

void EditorApp::Runtime::moveSelectionToScene(int sceneIndex)
{
    selectionBehindPlayhead = false; // the selection is put where it belongs now
    const int previous = selection.selectedScene;
    // Staying in the same scene keeps the selected keys and tracks.
    if (sceneIndex == previous) return;
    const std::vector<Scene>& scenes = document.project.scenes;
    std::string objectId;
    std::string layerId;
    // The ids are read while selectedScene still names the old scene, the only one the indexes
    // fit. An object at index 2 here that sits at index 0 in the new scene ends up selected as 0.
    if (indexIn(previous, scenes.size())) {
        const Scene& old = scenes[static_cast<std::size_t>(previous)];
        if (indexIn(selection.selectedObject, old.objects.size()))
            objectId = old.objects[static_cast<std::size_t>(selection.selectedObject)].id;
        if (indexIn(selection.selectedVisualLayer, old.visualLayers.size()))
            layerId = old.visualLayers[static_cast<std::size_t>(selection.selectedVisualLayer)].id;
    }
    selection.selectedScene = sceneIndex;
    // An index means nothing in another scene: the selection follows the object's (or layer's) id
    // there, or is cleared. Keys and tracks belong to the scene they were chosen in.
    selection.selectedObject = -1;
    selection.selectedVisualLayer = -1;
    if (indexIn(sceneIndex, scenes.size())) {
        const Scene& scene = scenes[static_cast<std::size_t>(sceneIndex)];
        // An empty id skips the search, so nothing gets selected that was not selected before.
        for (std::size_t i = 0; i < scene.objects.size() && !objectId.empty(); ++i) {
            if (scene.objects[i].id == objectId) selection.selectedObject = static_cast<int>(i);
        }
        for (std::size_t i = 0; i < scene.visualLayers.size() && !layerId.empty(); ++i) {
            if (scene.visualLayers[i].id == layerId) selection.selectedVisualLayer = static_cast<int>(i);
        }
    }
    selection.selectedTrackId.clear();
    selection.selectedContentTrackId.clear();
    selection.selectedKeyframes.clear();
    // The name fields show the scene now selected; an edit under way in one of them ends with the
    // scene it was typed for.
    syncNameBuffers();
}

// Filling a field again with the name it holds changes nothing, so the frame can do it every time. A
// field being typed in keeps its owner's id: when the selection moves to another item, the field
// shows that item and the edit under way ends (see NameField).
void EditorApp::Runtime::syncNameBuffers()
{
    const Scene* scene = selectedSceneRecord();
    // The index is checked again because the object list may have shrunk since it was set.
    const SceneObject* object = scene && indexIn(selection.selectedObject, scene->objects.size())
                                    ? &scene->objects[static_cast<std::size_t>(selection.selectedObject)]
                                    : nullptr;
    if (scene)
        showInNameField(document.sceneNameBuffer, scene->id, scene->name);
    else
        clearNameField(document.sceneNameBuffer);
    if (object)
        showInNameField(document.objectNameBuffer, object->id, object->name);
    else
        clearNameField(document.objectNameBuffer);
}

// The pointer goes into the project's scene list; do not hold it across adding, removing or
// restoring scenes.
Scene* EditorApp::Runtime::selectedSceneRecord()
{
    if (!hasValidSceneSelection()) return nullptr;
    return &document.project.scenes[static_cast<size_t>(selection.selectedScene)];
}

} // namespace kavro_engine
