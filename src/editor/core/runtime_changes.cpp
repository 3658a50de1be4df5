// The log and the one call that every edit of the document ends in.

#include "editor/core/runtime.hpp"

namespace kavro_engine {

void EditorApp::Runtime::appendLog(LogSeverity severity, std::string text)
{
    appendLog(LogMessage{severity, std::move(text)});
}

void EditorApp::Runtime::appendLog(LogMessage message)
{
    document.logLines.push_back(std::move(message));
    if (document.logLines.size() > kLogLineLimit) document.logLines.erase(document.logLines.begin());
}

void EditorApp::Runtime::markProjectChanged(const char* message, bool log)
{
    // The gesture's snapshot goes first, before anything can observe the change; the evaluation
    // runs last so that it sees the finished edit.
    if (trackingUndoGesture()) commitPendingUndoSnapshot();
    noteDocumentChanged();
    document.hasUnsavedChanges = true;
    if (log) appendLog(LogSeverity::Info, message ? message : "");
    if (hasValidSceneSelection()) refreshEvaluation();
}

bool EditorApp::Runtime::hasValidSceneSelection() const
{
    return selection.selectedScene >= 0 &&
           static_cast<std::size_t>(selection.selectedScene) < document.project.scenes.size();
}

void EditorApp::Runtime::dropPendingVulkanAssetPreview()
{
    pendingVulkanAssetPreview.reset();
    pendingVulkanAssetPreviewDrawList = nullptr;
}

} // namespace kavro_engine
