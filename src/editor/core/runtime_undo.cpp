// Undo snapshots of the runtime and the Inspector's gesture commit.

#include "editor/core/runtime.hpp"

namespace kavro_engine {

EditorSnapshot EditorApp::Runtime::captureEditorSnapshot() const
{
    EditorDocumentSnapshot documentPart = captureDocument();
    return {std::move(documentPart.project), std::move(documentPart.proceduralDefinitions),
            std::move(documentPart.presets), draftDefinition, draftPresetPath};
}

void EditorApp::Runtime::pushUndoSnapshot()
{
    undoHistory.push(captureEditorSnapshot());
}

void EditorApp::Runtime::commitPendingUndoSnapshot()
{
    if (pendingSnapshotPushed || !pendingInspectorSnapshot) return;
    undoHistory.push(*pendingInspectorSnapshot);
    pendingSnapshotPushed = true;
}

} // namespace kavro_engine
