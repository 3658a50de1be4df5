#pragma once

// The editor's side of procedural generation as plain records and functions: the progress state of
// one generation, what the panels are told about a preset's or the draft's preview, and the keys,
// identities and folders by which presets and drafts name their previews. The runtime's request,
// result and draft operations build on these.

#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

struct PreviewMesh;

// How far one procedural generation has come, as the interface shows it: one per asset, one per
// preset preview and one for the draft. ProceduralGenerationTracker keeps them: the worker's progress
// reports write them there, and the main thread reads copies.
struct ProceduralGenerationState {
    std::string jobId; // the job that last changed the state; empty when none
    bool running = false;
    bool indeterminate = false;
    float fraction = 0.0f; // 0..1
    std::string stage;     // "Queued", a generator's stage, "Ready", "Failed" or "Cached"
    std::string detail;
    std::string error;
};

// What the panels are told about a preset's (or the draft's) preview: its mesh once generated, the
// progress of the job making it, and the names it is shown with.
struct PresetBrowserPreview {
    const PreviewMesh* mesh = nullptr; // the stored result, valid within the frame; null when none
    bool running = false;              // a preview job is queued or running
    bool indeterminate = false;        // the job reports no fraction
    float fraction = 0.0f;             // 0..1
    std::string stage;
    std::string detail;
    std::string error; // empty when none
    std::string displayName;
    std::string generatorId;
    bool flipY = false;    // y-down meshes (generatorMeshIsYDown) are shown flipped
    bool outdated = false; // the draft's preview no longer matches the draft; never set for a preset
};

// --- States ---

// A request was accepted: running, "Queued", no error; indeterminate and detail wait for the first report.
void markGenerationQueued(ProceduralGenerationState& state, const std::string& jobId);
// A progress report of the worker; clearError empties the error as preset and draft reports do.
void applyGenerationProgress(ProceduralGenerationState& state, const GenerationProgress& progress, bool clearError);
// A collected result: "Ready" with fraction 1 when it succeeded, else "Failed" with its error.
void finishGeneration(ProceduralGenerationState& state, const ProceduralGenerationResult& result);
// A request that could not start: nothing running, no stage, the error.
ProceduralGenerationState generationErrorState(std::string error);
// A mesh installed from its cache file.
ProceduralGenerationState cachedGenerationState();
// The state's progress copied into a preview record; the error only when overwriteEmptyError or non-empty.
void copyGenerationProgress(PresetBrowserPreview& preview, const ProceduralGenerationState& state,
                            bool overwriteEmptyError);

// A preset preview that waits for another to finish before its job is queued: running, indeterminate, "Queued".
void markPresetPreviewWaiting(PresetBrowserPreview& preview);

// --- Keys, identities and folders ---

// h(): 64-bit FNV-1a of the text's bytes, in unsigned decimal. Preview folders are named by it.
std::string previewHash(std::string_view text);

// The text form of a preset path that keys every per-preset map: absolute (relative paths are taken
// below the project folder), lexically normal, forward slashes.
std::string presetKeyOf(const std::filesystem::path& projectDirectory, const std::filesystem::path& preset);

// What a preset's picture depends on: key, picture version, the text marker (text presets are drawn
// with the vertical axis flipped), the file's size and write time (fixed values when they cannot be
// read) and the invalidation counter. presetFile is the path as given, not the key.
std::string presetThumbnailIdentity(const std::string& presetKey, bool textPreset,
                                    const std::filesystem::path& presetFile, uint64_t revision);

// <project>/cache/preset-previews/h(identity)/thumbnail.png
std::filesystem::path presetPreviewPicturePath(const std::filesystem::path& projectDirectory,
                                               const std::string& thumbnailIdentity);
// <project>/cache/draft-previews/h(key)/thumbnail.png
std::filesystem::path draftPreviewPicturePath(const std::filesystem::path& projectDirectory,
                                              const std::string& draftKey);

// "draft-preview:" + h of the compact JSON {"generator","parameters","quality","seed"}: drafts that agree
// in those four share one preview.
std::string draftPreviewKey(const ProceduralAssetDefinition& draft);
// The generation key of a preset preview: "preset-preview:" + key + ":" + the invalidation counter.
std::string presetPreviewGenerationKey(const std::string& presetKey, uint64_t revision);

// True when generator, seed, quality or parameters differ; names, overrides and references do not count.
bool draftPreviewInputsDiffer(const ProceduralAssetDefinition& a, const ProceduralAssetDefinition& b);

// --- Definitions and contexts ---

// The draft opened from a preset; presetPath is the lexically normal path it was read from.
ProceduralAssetDefinition draftFromPreset(const ProceduralPresetDefinition& preset,
                                          const std::filesystem::path& presetPath);
// What a preset preview generates: the preset at preview quality and the generator's current version.
ProceduralAssetDefinition presetPreviewDefinition(const ProceduralPresetDefinition& preset, uint32_t generatorVersion);

// The context of a preset or draft preview: the asset context of the definition with its folders below
// <project>/cache/<cacheKind>/h(folderKey), never final.
ProceduralGenerationContext previewGenerationContext(const ProceduralAssetDefinition& definition,
                                                     const std::filesystem::path& projectDirectory,
                                                     std::string_view cacheKind, const std::string& folderKey,
                                                     std::string generationKey);

} // namespace kavro_engine
