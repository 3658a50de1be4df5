#pragma once

// Undo by whole-document snapshots: the project, both write-back caches of procedural files and the
// open procedural draft are copied before an edit and swapped back on undo. The Inspector groups its
// edits by gesture: one snapshot taken before the gesture, pushed the first time the gesture changes
// something.

#include "editor/core/editor_document_state.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

struct EditorSnapshot {
    Project project;
    ProceduralDefinitionCache proceduralDefinitions;
    ProceduralPresetCache presets;
    std::optional<ProceduralAssetDefinition> draftDefinition; // empty: no draft open
    std::filesystem::path draftPresetPath;
};

// Both stacks together never hold more than kUndoLimit snapshots: a push leaves at most that
// many undo entries and an empty redo stack; undo and redo move one entry across.
struct UndoHistory {
    std::vector<EditorSnapshot> undoStack; // oldest first
    std::vector<EditorSnapshot> redoStack; // most recently undone last

    void push(const EditorSnapshot& snapshot);
    // The same, filling the new entry in place: a full history hands its oldest entry over, whose
    // lists keep their storage, so a push costs one copy of the document and no allocation.
    void push(const std::function<void(EditorSnapshot&)>& capture);
    // Both return false and change nothing when their stack is empty; otherwise `current` is kept on
    // the other stack and the restored state is moved into `out`.
    bool undo(const EditorSnapshot& current, EditorSnapshot& out);
    bool redo(const EditorSnapshot& current, EditorSnapshot& out);
};

// The definitions and presets a restore touches: the cache keys of the restored state and of the
// state it replaces. An asset whose first edit is undone has no entry in the restored state, yet its
// mesh and its preset's preview were made from that edit and must be made again.
struct SnapshotCacheKeys {
    std::set<std::string> assetIds;
    std::set<std::string> presetKeys;
};

SnapshotCacheKeys snapshotCacheKeys(const EditorSnapshot& restored, const ProceduralDefinitionCache& currentDefinitions,
                                    const ProceduralPresetCache& currentPresets);
// True when the restored draft differs from the open one: by definition (compared as JSON, no draft
// as null) or, with equal definitions, by the preset path it came from.
bool draftDiffers(const EditorSnapshot& restored, const std::optional<ProceduralAssetDefinition>& currentDraft,
                  const std::filesystem::path& currentPresetPath);

// Fills a snapshot with the current state. Assigning into an existing snapshot lets its strings and
// lists keep their storage, so the Inspector's snapshot after a changing frame allocates little.
using EditorSnapshotCapture = std::function<void(EditorSnapshot&)>;

// What the interface reports for the frame in which the Inspector is drawn.
struct InspectorGestureInput {
    bool anyItemActive = false; // a drag or a text edit goes on
    bool mouseClicked = false;  // the left or the right button was clicked this frame
    uint32_t activeItem = 0;    // the active item's GUI id while one is active
};

// The document's change revision: it moves with every change of what a snapshot holds, so a snapshot
// taken at one revision is still the current state for as long as the revision stays.
using DocumentRevision = uint64_t;

// The Inspector's gesture: the state before it and whether that state is already on the history.
struct InspectorUndoGesture {
    std::optional<EditorSnapshot> pendingInspectorSnapshot;
    bool pendingSnapshotPushed = false;
    bool inspectorEditTracking = false; // the Inspector is being drawn; changes now belong to the gesture
    // The revision the pending snapshot was taken at; empty when the caller tells none.
    std::optional<DocumentRevision> pendingRevision;
    uint32_t activeItem = 0; // the item active when the gesture was last seen; another one starts a new gesture
};

// `revision` is the document's revision now. With one, the snapshot after a frame is taken again only
// when the revision moved since the pending snapshot was taken, so a frame that changes nothing copies
// nothing; without one, every frame in which no item stays active takes it again. A click always takes
// a fresh snapshot: it starts a gesture, as does an item that becomes active in place of another.
// A gesture that has pushed nothing yet takes its snapshot again when an edit elsewhere moved the
// revision: its snapshot is committed only for its own edits, never for one made outside it.
void beginInspectorGesture(InspectorUndoGesture& gesture, const InspectorGestureInput& input,
                           const EditorSnapshotCapture& capture, std::optional<DocumentRevision> revision = {});
// Pushes the pending snapshot at most once per gesture.
void commitInspectorGesture(InspectorUndoGesture& gesture, UndoHistory& history);
void endInspectorGesture(InspectorUndoGesture& gesture, const InspectorGestureInput& input,
                         const EditorSnapshotCapture& capture, std::optional<DocumentRevision> revision = {});

// A snapshot without a cache entry for a definition or a preset stands for its file as the file was
// when the snapshot was taken. Before a save writes over files, every snapshot of the history and every
// gesture's pending snapshot that stands for one of them takes its contents as they stand (`replaced`,
// keyed as the caches are), so that undo and redo still give back what the save replaces.
void keepReplacedFiles(UndoHistory& history, std::initializer_list<InspectorUndoGesture*> gestures,
                       const ProceduralDefinitionCache& replacedDefinitions,
                       const ProceduralPresetCache& replacedPresets);

} // namespace kavro_engine
