// The undo history's stacks and the Inspector's one-snapshot-per-gesture scope.

#include "editor/core/undo_history.hpp"

#include "editor/core/editor_constants.hpp"

#include <algorithm>
#include <utility>

namespace kavro_engine {

void UndoHistory::push(const EditorSnapshot& snapshot)
{
    // Goes through the capture overload, which empties the redo stack and may reallocate or
    // overwrite undo entries before or while it copies. The snapshot passed in must therefore not
    // be an element of either stack.
    push([&snapshot](EditorSnapshot& entry) { entry = snapshot; });
}

void UndoHistory::push(const std::function<void(EditorSnapshot&)>& capture)
{
    // A new edit starts a new branch, so the states that could have been redone no longer follow
    // from it.
    redoStack.clear();
    if (undoStack.size() < kUndoLimit) {
        capture(undoStack.emplace_back());
        return;
    }
    // Full: the oldest entry is forgotten; rotated to the back, its storage takes the new state.
    undoStack.resize(kUndoLimit);
    // With a limit of three, A B C becomes B C A, and the capture then overwrites A. The entry
    // still holds the old state at that point, so the capture has to assign each field of the
    // snapshot.
    std::rotate(undoStack.begin(), undoStack.begin() + 1, undoStack.end());
    capture(undoStack.back());
}

namespace {

// One entry leaves a stack as one joins the other, so the total stays the same. The current state
// is copied before out is written, which lets a caller pass the same object for both.
bool moveAcross(std::vector<EditorSnapshot>& from, std::vector<EditorSnapshot>& to, const EditorSnapshot& current,
                EditorSnapshot& out)
{
    if (from.empty()) return false;
    to.push_back(current);
    out = std::move(from.back());
    from.pop_back();
    return true;
}

void capturePending(InspectorUndoGesture& gesture, const EditorSnapshotCapture& capture,
                    std::optional<DocumentRevision> revision)
{
    // The snapshot is created once and filled again later, so later captures can reuse its
    // storage.
    if (!gesture.pendingInspectorSnapshot) gesture.pendingInspectorSnapshot.emplace();
    capture(*gesture.pendingInspectorSnapshot);
    gesture.pendingRevision = revision;
}

// The pending snapshot holds the current state: nothing changed since it was taken.
bool pendingSnapshotIsCurrent(const InspectorUndoGesture& gesture, std::optional<DocumentRevision> revision)
{
    // An absent revision counts as not current, which makes endInspectorGesture capture again.
    return gesture.pendingInspectorSnapshot && revision && gesture.pendingRevision == revision;
}

} // namespace

bool UndoHistory::undo(const EditorSnapshot& current, EditorSnapshot& out)
{
    return moveAcross(undoStack, redoStack, current, out);
}

bool UndoHistory::redo(const EditorSnapshot& current, EditorSnapshot& out)
{
    return moveAcross(redoStack, undoStack, current, out);
}

// Joins the keys of both states; the sets drop those that occur in both.
SnapshotCacheKeys snapshotCacheKeys(const EditorSnapshot& restored, const ProceduralDefinitionCache& currentDefinitions,
                                    const ProceduralPresetCache& currentPresets)
{
    SnapshotCacheKeys keys;
    for (const ProceduralDefinitionCache* definitions : {&restored.proceduralDefinitions, &currentDefinitions}) {
        for (const auto& entry : *definitions)
            keys.assetIds.insert(entry.first);
    }
    for (const ProceduralPresetCache* presets : {&restored.presets, &currentPresets}) {
        for (const auto& entry : *presets)
            keys.presetKeys.insert(entry.first);
    }
    return keys;
}

namespace {

nlohmann::json draftJson(const std::optional<ProceduralAssetDefinition>& draft)
{
    // No draft becomes JSON null, so two absent drafts compare equal and an absent one differs
    // from an open one.
    return draft ? nlohmann::json(*draft) : nlohmann::json();
}

} // namespace

bool draftDiffers(const EditorSnapshot& restored, const std::optional<ProceduralAssetDefinition>& currentDraft,
                  const std::filesystem::path& currentPresetPath)
{
    if (draftJson(restored.draftDefinition) != draftJson(currentDraft)) return true;
    return restored.draftPresetPath != currentPresetPath;
}

void keepReplacedFiles(UndoHistory& history, std::initializer_list<InspectorUndoGesture*> gestures,
                       const ProceduralDefinitionCache& replacedDefinitions,
                       const ProceduralPresetCache& replacedPresets)
{
    // try_emplace leaves existing entries alone: a snapshot that already carries its own version
    // of a definition or preset keeps it, and only missing keys receive the replaced contents.
    const auto keep = [&](EditorSnapshot& snapshot) {
        for (const auto& [assetId, definition] : replacedDefinitions)
            snapshot.proceduralDefinitions.try_emplace(assetId, definition);
        for (const auto& [key, preset] : replacedPresets)
            snapshot.presets.try_emplace(key, preset);
    };
    for (std::vector<EditorSnapshot>* stack : {&history.undoStack, &history.redoStack}) {
        for (EditorSnapshot& snapshot : *stack)
            keep(snapshot);
    }
    for (InspectorUndoGesture* gesture : gestures) {
        if (gesture && gesture->pendingInspectorSnapshot) keep(*gesture->pendingInspectorSnapshot);
    }
}

void beginInspectorGesture(InspectorUndoGesture& gesture, const InspectorGestureInput& input,
                           const EditorSnapshotCapture& capture, std::optional<DocumentRevision> revision)
{
    gesture.inspectorEditTracking = true;
    // Has to be worked out before the next line overwrites the remembered item.
    const bool sameItem = input.anyItemActive && input.activeItem == gesture.activeItem;
    gesture.activeItem = input.anyItemActive ? input.activeItem : 0;
    // The first frame and a click both start afresh, even when the same item is clicked again.
    if (!gesture.pendingInspectorSnapshot || input.mouseClicked) {
        capturePending(gesture, capture, revision);
        gesture.pendingSnapshotPushed = false;
        return;
    }
    // Changed since it was taken, by no edit of this gesture: an edit elsewhere.
    const bool changedElsewhere = !gesture.pendingSnapshotPushed && revision && gesture.pendingRevision != revision;
    if (changedElsewhere) capturePending(gesture, capture, revision);
    // A drag or text edit that goes on keeps its snapshot and whether it was pushed.
    if (sameItem) return;
    // Reached when another item took over or none is active. If edits of the previous gesture
    // moved the revision from 5 to 7, the snapshot is taken again at 7, and clearing the pushed
    // flag lets the next commit add a second undo entry.
    if (revision && gesture.pendingRevision != revision) capturePending(gesture, capture, revision);
    gesture.pendingSnapshotPushed = false;
}

void commitInspectorGesture(InspectorUndoGesture& gesture, UndoHistory& history)
{
    // May be called on each change of a gesture: the flag lets the first call through. The history
    // receives a copy, and the pending snapshot stays for the frames that follow.
    if (gesture.pendingSnapshotPushed || !gesture.pendingInspectorSnapshot) return;
    history.push(*gesture.pendingInspectorSnapshot);
    gesture.pendingSnapshotPushed = true;
}

void endInspectorGesture(InspectorUndoGesture& gesture, const InspectorGestureInput& input,
                         const EditorSnapshotCapture& capture, std::optional<DocumentRevision> revision)
{
    gesture.inspectorEditTracking = false;
    // While an item stays active the snapshot and its pushed flag are left alone, so a drag over
    // many frames ends up as one undo entry.
    if (input.anyItemActive) return;
    // The state after this frame is where the next gesture starts from; unless something changed,
    // the pending snapshot already is that state.
    if (!pendingSnapshotIsCurrent(gesture, revision)) capturePending(gesture, capture, revision);
    gesture.pendingSnapshotPushed = false;
}

} // namespace kavro_engine
