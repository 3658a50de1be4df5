// The editor's two private clipboards: selected keyframes pasted at the playhead by target id, and a
// scene's background, hand and camera with their content tracks.

#include "document/document_constants.hpp"
#include "document/ids.hpp"
#include "editor/core/runtime.hpp"

#include <algorithm>
#include <limits>

namespace kavro_engine {

namespace {

// Moves timeline keys and scene content through two clipboards held by the runtime. Copied keys
// store their time relative to the earliest one, and pasting adds the playhead's tick and finds
// each target by its id in the selected scene. Content is pasted only if the needed parts were
// copied before, and it replaces the scene's matching tracks. This helper then appends the
// clipboard's tracks, limited to one target if given, under new ids so that repeated pastes never
// share a track id. Both kinds of paste push the undo snapshot before the first change and refresh
// the evaluation afterwards.
void appendContentTracksWithNewIds(Scene& scene, const std::vector<SceneContentTrack>& tracks,
                                   std::optional<SceneContentTarget> target)
{
    for (const SceneContentTrack& track : tracks) {
        if (target && track.target != *target) continue;
        SceneContentTrack copy = track;
        copy.id = makeId(kContentTrackIdPrefix);
        scene.content.tracks.push_back(std::move(copy));
    }
}

} // namespace

void EditorApp::Runtime::copySelectedKeyframes()
{
    Scene* scene = selectedSceneRecord();
    if (selection.selectedKeyframes.empty() || !scene) return;
    std::vector<KeyframeClipboardEntry> entries;
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (const SelectedKeyframe& selected : selection.selectedKeyframes) {
        TimelineTrack* track = scene->findTrack(selected.trackId);
        const Keyframe* key = track ? keyframeAtTick(track->keyframes, selected.tick) : nullptr;
        // A selected entry whose track or key no longer exists is skipped, so the other keys are
        // still copied.
        if (!key) continue;
        earliest = std::min(earliest, key->timeTick);
        entries.push_back({track->objectId, track->property, *key});
    }
    // If no key was found, the clipboard keeps its earlier content.
    if (entries.empty()) return;
    // Makes the times relative while keeping the spacing: keys at ticks 300, 450 and 700 become 0,
    // 150 and 400. Pasted at tick 1000 they land on 1000, 1150 and 1400.
    for (KeyframeClipboardEntry& entry : entries)
        entry.keyframe.timeTick -= earliest;
    keyframeClipboard = std::move(entries);
}

void EditorApp::Runtime::pasteKeyframes()
{
    if (keyframeClipboard.empty() || !selectedSceneRecord()) return;
    pushUndoSnapshot();
    Scene& scene = *selectedSceneRecord();
    const int64_t base = currentTick();
    // Cleared here because the loop builds a new selection from the pasted keys.
    selection.selectedKeyframes.clear();
    for (const KeyframeClipboardEntry& entry : keyframeClipboard) {
        // The id is tried among the objects first, then among the visual layers. An entry that
        // matches neither, for instance after switching to another scene, is left out.
        const auto object = std::find_if(scene.objects.begin(), scene.objects.end(),
                                         [&](const SceneObject& o) { return o.id == entry.targetId; });
        const auto layer = std::find_if(scene.visualLayers.begin(), scene.visualLayers.end(),
                                        [&](const SceneVisualLayer& l) { return l.id == entry.targetId; });
        TimelineTrack* track = nullptr;
        if (object != scene.objects.end()) {
            track = &findOrCreateObjectTrack(scene, *object, entry.property);
        } else if (layer != scene.visualLayers.end()) {
            track = &findOrCreateVisualLayerTrack(scene, *layer, entry.property);
        } else {
            continue;
        }
        // Keeps the key off negative ticks: a base of -50 with an offset of 20 gives 0, not -30.
        const int64_t tick = std::max<int64_t>(base + entry.keyframe.timeTick, 0);
        writeWholeKeyframe(track->keyframes, tick, entry.keyframe);
        // Overwritten in each round, so the track of the last pasted key ends up selected.
        selection.selectedTrackId = track->id;
        selection.selectedKeyframes.push_back({track->id, tick});
    }
    refreshEvaluation();
    if (!selection.selectedKeyframes.empty()) markProjectChanged("Timeline keyframes pasted", true);
}

// Fills all three content parts together, which is what pasteAllSceneContent requires before it
// does anything.
void EditorApp::Runtime::copyAllSceneContent(const Scene& scene)
{
    sceneContentClipboard.background = scene.content.background;
    sceneContentClipboard.hand = scene.content.hand;
    sceneContentClipboard.camera = scene.content.camera;
    sceneContentClipboard.tracks = scene.content.tracks;
    appendLog(LogSeverity::Info, "All scene content copied");
}

void EditorApp::Runtime::copySceneContent(const Scene& scene, SceneContentTarget target)
{
    const bool camera = target == SceneContentTarget::Camera;
    if (camera) {
        sceneContentClipboard.camera = scene.content.camera;
    } else {
        sceneContentClipboard.hand = scene.content.hand;
    }
    sceneContentClipboard.tracks.clear();
    for (const SceneContentTrack& track : scene.content.tracks) {
        if (track.target == target) sceneContentClipboard.tracks.push_back(track);
    }
    appendLog(LogSeverity::Info, camera ? "Camera content copied" : "Hand content copied");
}

void EditorApp::Runtime::pasteAllSceneContent(Scene& scene)
{
    const SceneContentClipboard& clip = sceneContentClipboard;
    // One part that was never copied is enough to stop here, before the snapshot, so scene and
    // undo history stay untouched.
    if (!clip.background || !clip.hand || !clip.camera) return;
    pushUndoSnapshot();
    scene.content.background = *clip.background;
    scene.content.hand = *clip.hand;
    scene.content.camera = *clip.camera;
    // The old tracks must go before the copies are appended, or a property could end up with two
    // tracks.
    scene.content.tracks.clear();
    appendContentTracksWithNewIds(scene, clip.tracks, std::nullopt);
    // The selected id may name a track that was just removed; the pasted copies carry new ids.
    selection.selectedContentTrackId.clear();
    refreshEvaluation();
    rescanAssets();
    markProjectChanged("All scene content pasted", false);
}

void EditorApp::Runtime::pasteSceneContent(Scene& scene, SceneContentTarget target)
{
    const SceneContentClipboard& clip = sceneContentClipboard;
    const bool camera = target == SceneContentTarget::Camera;
    // Only the part for this target has to be present; any target other than Camera is treated as
    // the hand.
    if (camera ? !clip.camera : !clip.hand) return;
    pushUndoSnapshot();
    if (camera) {
        scene.content.camera = *clip.camera;
    } else {
        scene.content.hand = *clip.hand;
    }
    // Tracks of the other target stay. A scene with two hand tracks and one camera track keeps
    // both hand tracks when camera content is pasted, and only the camera track is replaced.
    std::erase_if(scene.content.tracks, [target](const SceneContentTrack& track) { return track.target == target; });
    appendContentTracksWithNewIds(scene, clip.tracks, target);
    selection.selectedContentTrackId.clear();
    refreshEvaluation();
    rescanAssets();
    markProjectChanged(camera ? "Camera content pasted" : "Hand content pasted", false);
}

} // namespace kavro_engine
