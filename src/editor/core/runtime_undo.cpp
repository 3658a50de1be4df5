// Undo and redo of the runtime: snapshots of the document and the open draft, making a snapshot the
// current state again, and the Inspector's one-snapshot-per-gesture scope.

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_feature_events.hpp"

#include "editor/core/editor_constants.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace kavro_engine {

namespace {

constexpr const char* kUndoMessage = "Timeline undo";
constexpr const char* kRedoMessage = "Timeline redo";

} // namespace

void EditorApp::Runtime::captureEditorSnapshotInto(EditorSnapshot& out) const
{
    // Assignment into an existing snapshot keeps its storage: the Inspector refreshes its snapshot
    // after every frame that changed the document.
    out.project = document.project;
    out.proceduralDefinitions = document.proceduralDefinitions;
    out.presets = document.presets;
    out.draftDefinition = draftDefinition;
    out.draftPresetPath = draftPresetPath;
}

EditorSnapshot EditorApp::Runtime::captureEditorSnapshot() const
{
    EditorSnapshot snapshot;
    captureEditorSnapshotInto(snapshot);
    return snapshot;
}

void EditorApp::Runtime::pushUndoSnapshot()
{
    undoHistory.push([this](EditorSnapshot& entry) { captureEditorSnapshotInto(entry); });
    // Inside a panel's gesture that has changed nothing yet, the state just pushed is where the
    // gesture starts: the pending snapshot takes it, and counts as pushed, so that the change that
    // follows (markProjectChanged) does not push the same state a second time.
    InspectorUndoGesture* gesture = trackingUndoGesture();
    if (gesture && !gesture->pendingSnapshotPushed && gesture->pendingInspectorSnapshot) {
        *gesture->pendingInspectorSnapshot = undoHistory.undoStack.back();
        gesture->pendingRevision = documentRevision;
        gesture->pendingSnapshotPushed = true;
    }
    noteDocumentChanged(); // a push comes right before a change
}

void EditorApp::Runtime::undo()
{
    EditorSnapshot restored;
    if (undoHistory.undo(captureEditorSnapshot(), restored)) applyEditorSnapshot(std::move(restored), kUndoMessage);
}

void EditorApp::Runtime::redo()
{
    EditorSnapshot restored;
    if (undoHistory.redo(captureEditorSnapshot(), restored)) applyEditorSnapshot(std::move(restored), kRedoMessage);
}

void EditorApp::Runtime::applyEditorSnapshot(EditorSnapshot snapshot, const char* message)
{
    const bool draftChanged = draftDiffers(snapshot, draftDefinition, draftPresetPath);
    const SnapshotCacheKeys touched = snapshotCacheKeys(snapshot, document.proceduralDefinitions, document.presets);
    // What the project holds beyond the document: the renderer's multisampling and the soundtrack's player.
    const bool msaaChanged = snapshot.project.settings.msaa != document.project.settings.msaa;
    const std::optional<ProjectAudio>& before = document.project.audio;
    const std::optional<ProjectAudio>& after = snapshot.project.audio;
    const bool volumeOnly = before && after && before->assetId == after->assetId && before->enabled == after->enabled;
    const bool soundtrackChanged = before != after;
    // The selected asset follows its id into the restored list, where its index may differ.
    const std::string selectedAsset = selectedAssetId(selection, document.project.assets);

    restoreDocument(
        {std::move(snapshot.project), std::move(snapshot.proceduralDefinitions), std::move(snapshot.presets)});
    reselectAsset(selection, document.project.assets, selectedAsset);
    draftDefinition = std::move(snapshot.draftDefinition);
    draftPresetPath = std::move(snapshot.draftPresetPath);
    noteDocumentChanged();
    // A name being typed must not go on over the restored one.
    noteNamesRestored(document);
    if (msaaChanged) pendingMsaaMode = document.project.settings.msaa;
    if (soundtrackChanged && volumeOnly)
        soundtrackPlayer.setVolume(std::clamp(document.project.audio->volume, 0.0f, 1.0f));
    else if (soundtrackChanged)
        reloadSoundtrack();

    if (draftChanged) featureEvents.draftRestored();
    for (const std::string& assetId : touched.assetIds)
        featureEvents.proceduralAssetRestored(assetId);
    for (const std::string& presetKey : touched.presetKeys)
        featureEvents.presetChanged(pathFromUtf8(presetKey), ui.autoRegenerateProceduralPreview);

    // The snapshot is restored as it was taken: normalising it here would, for one, turn an object's
    // legacy transform keys into tracks, a change the user never made.
    restoreSelectionAfterSnapshot(message);
}

void EditorApp::Runtime::restoreSelectionAfterSnapshot(const char* message)
{
    selection.selectedKeyframes.clear();
    if (!hasValidSceneSelection()) {
        selection.selectedTrackId.clear();
        selection.selectedContentTrackId.clear();
        // The restored project differs from the file whichever scene is selected.
        document.hasUnsavedChanges = true;
        return;
    }
    const Scene& scene = document.project.scenes[static_cast<std::size_t>(selection.selectedScene)];
    selection.selectedObject = std::min(selection.selectedObject, static_cast<int>(scene.objects.size()) - 1);
    const bool trackExists = std::any_of(scene.tracks.begin(), scene.tracks.end(), [&](const TimelineTrack& track) {
        return track.id == selection.selectedTrackId;
    });
    if (!trackExists) selection.selectedTrackId.clear();
    markProjectChanged(message, false); // marks the project unsaved and evaluates the restored frame
}

InspectorGestureInput EditorApp::Runtime::inspectorGestureInput() const
{
    if (services.inspectorGesture) return services.inspectorGesture();
    if (!ImGui::GetCurrentContext()) return {};
    return {ImGui::IsAnyItemActive(),
            ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right),
            ImGui::GetActiveID()};
}

void EditorApp::Runtime::beginInspectorUndoScope()
{
    beginPanelUndoScope(inspectorUndo);
}

// Outside every panel's scope (the frame renderer's calibration pick) the Inspector's gesture commits.
void EditorApp::Runtime::commitPendingUndoSnapshot()
{
    InspectorUndoGesture* gesture = trackingUndoGesture();
    commitInspectorGesture(gesture ? *gesture : inspectorUndo, undoHistory);
    noteDocumentChanged(); // a commit comes right before a change
}

void EditorApp::Runtime::endInspectorUndoScope()
{
    endPanelUndoScope(inspectorUndo);
}

void EditorApp::Runtime::beginPanelUndoScope(InspectorUndoGesture& gesture)
{
    beginInspectorGesture(
        gesture, inspectorGestureInput(), [this](EditorSnapshot& out) { captureEditorSnapshotInto(out); },
        documentRevision);
}

void EditorApp::Runtime::endPanelUndoScope(InspectorUndoGesture& gesture)
{
    endInspectorGesture(
        gesture, inspectorGestureInput(), [this](EditorSnapshot& out) { captureEditorSnapshotInto(out); },
        documentRevision);
}

InspectorUndoGesture* EditorApp::Runtime::trackingUndoGesture()
{
    for (InspectorUndoGesture* gesture : {&inspectorUndo, &sceneBrowserUndo, &projectSettingsUndo}) {
        if (gesture->inspectorEditTracking) return gesture;
    }
    return nullptr;
}

void EditorApp::Runtime::noteDocumentChanged()
{
    ++documentRevision;
}

} // namespace kavro_engine
