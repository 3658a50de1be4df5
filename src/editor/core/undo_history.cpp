// The two snapshot stacks of undo and redo.

#include "editor/core/undo_history.hpp"

#include "editor/core/editor_constants.hpp"

namespace kavro_engine {

void UndoHistory::push(const EditorSnapshot& snapshot)
{
    if (undoStack.size() >= kUndoLimit) undoStack.erase(undoStack.begin());
    undoStack.push_back(snapshot);
    redoStack.clear();
}

bool UndoHistory::undo(const EditorSnapshot& current, EditorSnapshot& out)
{
    if (undoStack.empty()) return false;
    redoStack.push_back(current);
    out = std::move(undoStack.back());
    undoStack.pop_back();
    return true;
}

bool UndoHistory::redo(const EditorSnapshot& current, EditorSnapshot& out)
{
    if (redoStack.empty()) return false;
    undoStack.push_back(current);
    out = std::move(redoStack.back());
    redoStack.pop_back();
    return true;
}

} // namespace kavro_engine
