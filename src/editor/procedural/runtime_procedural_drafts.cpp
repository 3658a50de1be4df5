// EditorApp::Runtime's procedural draft: an unsaved definition opened from a preset, previewed in the
// background while the author adjusts it, then saved as an asset or discarded. At most one is open.

#include "assets/mesh_orientation.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"
#include "procedural/procedural_constants.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace kavro_engine {

namespace {

constexpr std::string_view kCannotCreateDraftLog = "Cannot create procedural asset draft: ";

} // namespace

// The draft's preview job is cancelled (its late result is then dropped), its state reset and its
// last result dropped.
void EditorApp::Runtime::dropDraftPreviewResult()
{
    generationTracker->dropDraftJob();
    generationTracker->resetDraftState();
    // The Vulkan preview slot may point at the mesh of the result being dropped.
    dropPendingVulkanAssetPreview();
    draftResult.reset();
}

// Every preview member of the draft back to "none"; the definition and its preset path stay.
void EditorApp::Runtime::resetDraftPreviewState()
{
    dropDraftPreviewResult();
    draftPreviewOutdated = false;
    draftPreviewPath.clear();
    draftTexture = 0;
    draftTextureRequested = false;
}

void EditorApp::Runtime::beginDraftFromPreset(const std::filesystem::path& presetPath)
{
    if (!isEditorMode()) return;
    try {
        generationTracker->cancelDraftJob();
        const std::filesystem::path normalPath = std::filesystem::absolute(presetPath).lexically_normal();
        const ProceduralPresetDefinition source = preset(normalPath);
        if (source.generatorId.empty()) throw std::runtime_error(std::string(kPresetGeneratorIdEmptyError));
        draftDefinition = draftFromPreset(source, normalPath);
        draftPresetPath = normalPath;
        noteDocumentChanged();
        resetDraftPreviewState();
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kCannotCreateDraftLog) + error.what());
        return;
    }
    selection.selectedScene = -1;
    selection.selectedObject = -1;
    selection.selectedVisualLayer = -1;
    selection.selectedAsset = -1;
    selection.sceneContentSelected = false;
    selection.assetInspector = false;
    selection.selectedPreset.clear();
}

void EditorApp::Runtime::updateProceduralDraft(ProceduralAssetDefinition definition)
{
    if (!draftDefinition) return;
    const bool changed = draftPreviewInputsDiffer(*draftDefinition, definition);
    if (changed) {
        generationTracker->dropDraftJob();
        generationTracker->resetDraftState();
        draftPreviewOutdated = true;
    }
    draftDefinition = std::move(definition);
    noteDocumentChanged();
    if (changed && ui.autoRegenerateProceduralPreview) regenerateDraftPreview();
}

void EditorApp::Runtime::regenerateDraftPreview()
{
    if (!draftDefinition) return;
    generationTracker->dropDraftJob();
    if (!draftPresetPath.empty()) resetPreviewPose(presetKey(draftPresetPath));
    const std::string key = draftPreviewKey(*draftDefinition);
    draftPreviewOutdated = true;
    queueProceduralAssetDraftPreview(key, *draftDefinition);
}

void EditorApp::Runtime::closeProceduralDraft()
{
    draftDefinition.reset();
    draftPresetPath.clear();
    noteDocumentChanged();
    resetDraftPreviewState();
}

// Undo or redo replaced the draft: its preview starts over.
void EditorApp::Runtime::resetDraftAfterRestore()
{
    dropDraftPreviewResult();
    draftPreviewOutdated = draftDefinition.has_value();
    if (ui.autoRegenerateProceduralPreview && draftDefinition) regenerateDraftPreview();
}

std::optional<ProceduralAssetDefinition> EditorApp::Runtime::proceduralDraft() const
{
    return draftDefinition;
}

PresetBrowserPreview EditorApp::Runtime::draftPreview()
{
    PresetBrowserPreview preview;
    if (!draftDefinition) return preview;
    if (draftResult && draftResult->succeeded()) {
        preview.mesh = &draftResult->mesh;
    } else if (!draftPresetPath.empty()) {
        preview = presetPreview(draftPresetPath);
    }
    preview.displayName = draftDefinition->displayName;
    preview.generatorId = draftDefinition->generatorId;
    preview.flipY = generatorMeshIsYDown(preview.generatorId);
    // An empty draft error lets the preset's error show through.
    if (const std::optional<ProceduralGenerationState> state = generationTracker->activeDraftState()) {
        copyGenerationProgress(preview, *state, false);
    }
    preview.outdated = draftPreviewOutdated;
    return preview;
}

uint64_t EditorApp::Runtime::draftPreviewTexture()
{
    if (draftTexture != 0) return draftTexture;
    std::error_code error;
    if (!draftPreviewPath.empty() && std::filesystem::exists(draftPreviewPath, error) && !error) {
        draftTextureRequested = true;
    }
    return 0;
}

} // namespace kavro_engine
