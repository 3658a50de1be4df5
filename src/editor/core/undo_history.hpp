#pragma once

// Undo by whole-document snapshots: a bounded stack of states before edits and a stack of undone
// states for redo.

#include "editor/core/editor_document_state.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace kavro_engine {

struct EditorSnapshot {
    Project project;
    ProceduralDefinitionCache proceduralDefinitions;
    ProceduralPresetCache presets;
    std::optional<ProceduralAssetDefinition> draftDefinition;
    std::filesystem::path draftPresetPath;
};

// Both stacks together never hold more than 64 snapshots.
struct UndoHistory {
    std::vector<EditorSnapshot> undoStack; // oldest first
    std::vector<EditorSnapshot> redoStack; // most recently undone last

    // Drops the oldest entry at the limit and clears redo.
    void push(const EditorSnapshot& snapshot);
    // False, changing nothing, when there is nothing to undo (redo).
    bool undo(const EditorSnapshot& current, EditorSnapshot& out);
    bool redo(const EditorSnapshot& current, EditorSnapshot& out);
};

} // namespace kavro_engine
