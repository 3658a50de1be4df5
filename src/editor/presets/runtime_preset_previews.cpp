// EditorApp::Runtime's preset previews: a preset file's key, the preview record and picture the panels
// show, its texture, and forgetting a preview when the preset is edited, renamed or removed.
// Previews are generated lazily, for the presets a panel actually shows.

#include "assets/mesh_orientation.hpp"
#include "document/utf8_path.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"
#include "procedural/procedural_constants.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace kavro_engine {

std::string EditorApp::Runtime::presetKey(const std::filesystem::path& presetPath) const
{
    return presetKeyOf(projectDirectory(), presetPath);
}

PresetBrowserPreview EditorApp::Runtime::presetPreview(const std::filesystem::path& presetPath)
{
    PresetBrowserPreview preview;
    const std::string key = presetKey(presetPath);
    if (const std::optional<ProceduralGenerationState> state = generationTracker->presetPreviewState(key)) {
        copyGenerationProgress(preview, *state, true);
    }
    const ProceduralGenerationResult* result = generationTracker->presetPreviewResult(key);
    if (result && result->succeeded()) preview.mesh = &result->mesh;
    try {
        auto stored = presetPreviewDefinitions.find(key);
        if (stored == presetPreviewDefinitions.end()) {
            stored = presetPreviewDefinitions.emplace(key, preset(presetPath)).first;
        }
        preview.displayName = stored->second.displayName;
        preview.generatorId = stored->second.generatorId;
        preview.flipY = generatorMeshIsYDown(preview.generatorId);
        if (!preview.mesh && !preview.running && preview.error.empty()) queuePresetPreview(presetPath);
    } catch (const std::exception& error) {
        preview.error = error.what();
    }
    return preview;
}

uint64_t EditorApp::Runtime::presetPreviewTexture(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    const auto texture = presetPreviewTextures.find(key);
    if (texture != presetPreviewTextures.end()) return texture->second;
    std::error_code error;
    if (std::filesystem::exists(presetPreviewThumbnailPath(presetPath), error) && !error) {
        requestedPresetPreviewTextures.insert(key);
    }
    return 0;
}

std::filesystem::path EditorApp::Runtime::presetPreviewThumbnailPath(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    const auto stored = presetPreviewDefinitions.find(key);
    const bool textPreset = stored != presetPreviewDefinitions.end() && stored->second.generatorId == kTextGeneratorId;
    const auto revision = presetPreviewRevisions.find(key);
    const uint64_t revisionCount = revision == presetPreviewRevisions.end() ? 0 : revision->second;
    return presetPreviewPicturePath(projectDirectory(),
                                    presetThumbnailIdentity(key, textPreset, presetPath, revisionCount));
}

void EditorApp::Runtime::invalidatePresetPreview(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    resetPreviewPose(key);
    ++presetPreviewRevisions[key];
    // The Vulkan preview slot may point at the mesh being forgotten.
    dropPendingVulkanAssetPreview();
    generationTracker->forgetPresetPreview(key);
    presetPreviewDefinitions.erase(key);
    presetPreviewTextures.erase(key);
    requestedPresetPreviewTextures.erase(key);
}

void EditorApp::Runtime::applyPreset(const std::filesystem::path& presetPath, ProceduralPresetDefinition definition)
{
    const std::string key = presetKey(presetPath);
    setPreset(presetPath, definition);
    invalidatePresetPreview(presetPath);
    presetPreviewDefinitions[key] = std::move(definition);
    if (ui.autoRegenerateProceduralPreview) queuePresetPreview(presetPath);
}

} // namespace kavro_engine
