// EditorApp::Runtime's preset previews: a preset file's key, the preview record and picture the panels
// show, its texture, and forgetting a preview when the preset is edited, renamed or removed.
// Previews are generated lazily, for the presets a panel actually shows.

#include "assets/mesh_orientation.hpp"
#include "document/utf8_path.hpp"
#include "editor/previews/preset_previews.hpp"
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

// Both the tracker's jobs and the kept preview records are looked up by this key, so the methods
// below derive it here and not from the raw path.
std::string EditorApp::Runtime::presetKey(const std::filesystem::path& presetPath) const
{
    return presetKeyOf(projectDirectory(), presetPath);
}

// Starts from the job's progress, adds the finished mesh if there is one, then reads the
// definition. The order matters because the queueing test further down looks at all three.
PresetBrowserPreview EditorApp::Runtime::presetPreview(const std::filesystem::path& presetPath)
{
    PresetBrowserPreview preview;
    const std::string key = presetKey(presetPath);
    if (const std::optional<ProceduralGenerationState> state = generationTracker->presetPreviewState(key)) {
        copyGenerationProgress(preview, *state, true);
    }
    const PresetPreviewEntry* entry = findPresetPreview(presetPreviews, key);
    // The mesh is borrowed from the kept record, not copied, so the returned preview must not be
    // used after invalidatePresetPreview for the same preset.
    if (entry && entry->result && entry->result->succeeded()) preview.mesh = &entry->result->mesh;
    try {
        // The preset is loaded only while no definition is kept for the key; later frames reuse
        // the kept one.
        const ProceduralPresetDefinition& definition =
            entry && entry->definition ? *entry->definition
                                       : keepPresetPreviewDefinition(presetPreviews, key, preset(presetPath));
        preview.displayName = definition.displayName;
        preview.generatorId = definition.generatorId;
        preview.flipY = generatorMeshIsYDown(preview.generatorId);
        // A preview that already carries an error is not queued again, so a failing preset does
        // not start a new job every frame.
        if (!preview.mesh && !preview.running && preview.error.empty()) {
            queuePresetPreview(presetPath);
            // Waiting for the preview being generated before it: shown as queued, asked again next frame.
            if (!generationTracker->hasPresetPreviewJob(key) && generationTracker->hasAnyPresetPreviewJob())
                markPresetPreviewWaiting(preview);
        }
    } catch (const std::exception& error) {
        // An unreadable preset becomes the card's error text, and the panel drawing it carries on.
        preview.error = error.what();
    }
    return preview;
}

// Returns 0 until a texture is there. The load is requested only when the picture is already on
// disk, so callers simply ask again later.
uint64_t EditorApp::Runtime::presetPreviewTexture(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    const PresetPreviewEntry* entry = findPresetPreview(presetPreviews, key);
    if (entry && entry->texture != 0) return entry->texture;
    std::error_code error;
    if (std::filesystem::exists(presetPreviewThumbnailPath(presetPath), error) && !error) {
        requestPresetPreviewTexture(presetPreviews, key);
    }
    return 0;
}

std::filesystem::path EditorApp::Runtime::presetPreviewThumbnailPath(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    const PresetPreviewEntry* entry = findPresetPreview(presetPreviews, key);
    // Only a kept definition can show that this is a text preset; until one is kept, the preset
    // counts as any other kind.
    const bool textPreset = entry && entry->definition && entry->definition->generatorId == kTextGeneratorId;
    return presetPreviewPicturePath(
        projectDirectory(),
        presetThumbnailIdentity(key, textPreset, presetPath, presetPreviewRevision(presetPreviews, key)));
}

void EditorApp::Runtime::invalidatePresetPreview(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    resetPreviewPose(key);
    // The Vulkan preview slot may point at the mesh being forgotten.
    dropPendingVulkanAssetPreview();
    generationTracker->forgetPresetPreview(key);
    forgetPresetPreview(presetPreviews, key);
}

void EditorApp::Runtime::applyPreset(const std::filesystem::path& presetPath, ProceduralPresetDefinition definition)
{
    const std::string key = presetKey(presetPath);
    setPreset(presetPath, definition);
    invalidatePresetPreview(presetPath);
    // Kept after the invalidation, which forgets the record under this same key. The definition is
    // moved here because setPreset, the earlier user, is done with it.
    keepPresetPreviewDefinition(presetPreviews, key, std::move(definition));
    if (ui.autoRegenerateProceduralPreview) queuePresetPreview(presetPath);
}

} // namespace kavro_engine
