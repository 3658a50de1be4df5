// The playback preload: every resource the sequence draws is checked and made resident in one
// frame before playback starts.

#include "editor/core/runtime.hpp"

#include "animation/sequence_evaluation.hpp"
#include "render/preload_dependencies.hpp"

#include <iostream>

namespace kavro_engine {

namespace {

constexpr std::string_view kPreloadNoScenes = "No enabled sequence scenes";
constexpr std::string_view kPreloadDonePrefix = "Resident resources prepared for ";
constexpr std::string_view kPreloadDoneSuffix = " sequence scenes";

} // namespace

void EditorApp::Runtime::preloadSequenceResources()
{
    const std::vector<int32_t> order = sequenceSceneOrder(document.project);
    if (order.empty()) {
        appendLog(LogSeverity::Preload, std::string(kPreloadNoScenes));
        return;
    }
    checkPreloadDependencies(document.project, projectDirectory(), order, previewMeshCache);
    // What the checked meshes draw without is named before playback starts; playback shows no Log.
    for (std::string& note : previewMeshCache.takeNotes()) {
        LogMessage message{LogSeverity::Preload, std::move(note)};
        std::cerr << logLineText(message) << '\n';
        appendLog(std::move(message));
    }
    uploadPreloadFrame(order);
    appendLog(LogSeverity::Preload,
              std::string(kPreloadDonePrefix) + std::to_string(order.size()) + std::string(kPreloadDoneSuffix));
}

} // namespace kavro_engine
