// States, keys, identities and definitions of the editor's procedural previews.

#include "editor/procedural/procedural_workflow.hpp"

#include "assets/assets_constants.hpp"
#include "document/fnv1a.hpp"
#include "document/project_layout.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/core/editor_constants.hpp"
#include "procedural/procedural_constants.hpp"

#include <nlohmann/json.hpp>

#include <system_error>
#include <utility>

namespace kavro_engine {
namespace {

constexpr std::string_view kPreviewPictureFileName = "thumbnail.png";
// Part of the identity that presetPreviewPicturePath hashes into a folder name, so changing this
// text sends every preset to a new folder and pictures already on disk are no longer found.
constexpr std::string_view kPresetThumbnailVersion = ":thumbnail-v11";
// Appended for text presets only, so changing it renews their pictures and leaves those of other
// presets in use.
constexpr std::string_view kTextPresetThumbnailMarker = ":screen-y-v1";
constexpr std::string_view kStageReady = "Ready";
constexpr std::string_view kStageCached = "Cached";

// In every preset thumbnail identity, so pictures drawn while trees and text were mirrored are not reused.
constexpr std::string_view kUprightThumbnailMarker = ":upright";

} // namespace

// Of the functions here that change a state, this alone writes jobId; progress reports and the
// final result leave it as it was set at queueing.
void markGenerationQueued(ProceduralGenerationState& state, const std::string& jobId)
{
    state.jobId = jobId;
    state.running = true;
    state.fraction = 0.0f;
    state.stage = std::string(kStageQueued);
    state.error.clear();
}

// Sets running whatever the state was before, so a late report applied after finishGeneration
// would make a finished job look active again. The caller must first check that the job still owns
// the state.
void applyGenerationProgress(ProceduralGenerationState& state, const GenerationProgress& progress, bool clearError)
{
    state.running = true;
    state.indeterminate = progress.indeterminate;
    state.fraction = progress.fraction;
    state.stage = progress.stage;
    state.detail = progress.detail;
    if (clearError) state.error.clear();
}

void finishGeneration(ProceduralGenerationState& state, const ProceduralGenerationResult& result)
{
    const bool ok = result.succeeded();
    state.running = false;
    // A failed job keeps the fraction of its last report: one that stopped at 0.4 stays at 0.4
    // with the failed stage.
    if (ok) state.fraction = 1.0f;
    state.stage = std::string(ok ? kStageReady : kStageFailed);
    // Assigned on both outcomes, so an error left from an earlier run does not outlive this
    // result.
    state.error = result.error;
}

// The stage stays empty here, unlike after finishGeneration, so a reader that wants to catch both
// kinds of failure has to look at error and not at the stage.
ProceduralGenerationState generationErrorState(std::string error)
{
    ProceduralGenerationState state;
    state.error = std::move(error);
    return state;
}

// No job ran for this mesh, so jobId stays empty and running stays false.
ProceduralGenerationState cachedGenerationState()
{
    ProceduralGenerationState state;
    state.fraction = 1.0f;
    state.stage = std::string(kStageCached);
    return state;
}

// Mesh, names, flipY and outdated are not part of a state; they keep what the caller put in the
// record.
void copyGenerationProgress(PresetBrowserPreview& preview, const ProceduralGenerationState& state,
                            bool overwriteEmptyError)
{
    preview.running = state.running;
    preview.indeterminate = state.indeterminate;
    preview.fraction = state.fraction;
    preview.stage = state.stage;
    preview.detail = state.detail;
    // With overwriteEmptyError false, an error already in the preview survives a state that has
    // none; with true, the empty text wipes it.
    if (overwriteEmptyError || !state.error.empty()) preview.error = state.error;
}

void markPresetPreviewWaiting(PresetBrowserPreview& preview)
{
    preview.running = true;
    preview.indeterminate = true;
    preview.stage = std::string(kStageQueued);
}

// The result is at most 20 digits, so any key, even one with slashes or colons, becomes a valid
// folder name.
std::string previewHash(std::string_view text)
{
    return std::to_string(fnv1a64(text));
}

std::string presetKeyOf(const std::filesystem::path& projectDirectory, const std::filesystem::path& preset)
{
    // With project /work/demo, "presets/../presets/oak.json" becomes
    // "/work/demo/presets/oak.json". Normalizing is purely textual: the file need not exist, and
    // links are not resolved, so two links to one file give two keys. The key is absolute only if
    // projectDirectory is.
    const std::filesystem::path absolute = preset.is_absolute() ? preset : projectDirectory / preset;
    return pathToUtf8(absolute.lexically_normal());
}

std::string presetThumbnailIdentity(const std::string& presetKey, bool textPreset,
                                    const std::filesystem::path& presetFile, uint64_t revision)
{
    // The error_code overloads keep a missing or locked file from throwing; fixed values take the
    // place of what could not be read.
    std::error_code error;
    uint64_t size = std::filesystem::file_size(presetFile, error);
    if (error) size = kUnreadableFileSize;
    error.clear();
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(presetFile, error);
    // The file clock's epoch and tick differ between platforms, so the number serves only to
    // notice a change, not as a date.
    const long long writeTime = error ? 0 : static_cast<long long>(written.time_since_epoch().count());

    // For a text preset with key "/p/a.json", size 120, write time 5 and revision 2 the result is
    // "/p/a.json:thumbnail-v11:upright:screen-y-v1:120:5:2".
    std::string identity = presetKey;
    identity += kPresetThumbnailVersion;
    identity += kUprightThumbnailMarker;
    if (textPreset) identity += kTextPresetThumbnailMarker;
    // Appended piece by piece: GCC 12 misreads ":" + a temporary at -O3 as an overlapping memcpy.
    for (const std::string& part : {std::to_string(size), std::to_string(writeTime), std::to_string(revision)}) {
        identity += ':';
        identity += part;
    }
    return identity;
}

std::filesystem::path presetPreviewPicturePath(const std::filesystem::path& projectDirectory,
                                               const std::string& thumbnailIdentity)
{
    return projectCacheFolder(projectDirectory) / kPresetPreviewCacheFolder / previewHash(thumbnailIdentity) /
           kPreviewPictureFileName;
}

std::filesystem::path draftPreviewPicturePath(const std::filesystem::path& projectDirectory,
                                              const std::string& draftKey)
{
    return projectCacheFolder(projectDirectory) / kDraftPreviewCacheFolder / previewHash(draftKey) /
           kPreviewPictureFileName;
}

std::string draftPreviewKey(const ProceduralAssetDefinition& draft)
{
    // nlohmann::json keeps object members sorted by name, so the order in which parameters were
    // set does not change the key.
    const nlohmann::json inputs = {{"generator", draft.generatorId},
                                   {"parameters", draft.parameters},
                                   {"quality", draft.quality},
                                   {"seed", draft.seed}};
    // Replacing invalid UTF-8 keeps a hand-edited parameter from throwing; valid text is unchanged.
    const std::string text = inputs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::string(kDraftPreviewKeyPrefix) + previewHash(text);
}

std::string presetPreviewGenerationKey(const std::string& presetKey, uint64_t revision)
{
    return std::string(kPresetPreviewKeyPrefix) + presetKey + ":" + std::to_string(revision);
}

// Compares the same four fields that draftPreviewKey hashes. A field added to one must be added to
// the other, or a draft could count as changed while its key stays the same.
bool draftPreviewInputsDiffer(const ProceduralAssetDefinition& a, const ProceduralAssetDefinition& b)
{
    return a.generatorId != b.generatorId || a.seed != b.seed || a.quality != b.quality || a.parameters != b.parameters;
}

ProceduralAssetDefinition draftFromPreset(const ProceduralPresetDefinition& preset,
                                          const std::filesystem::path& presetPath)
{
    ProceduralAssetDefinition draft;
    draft.generatorId = preset.generatorId;
    // The version recorded in the preset, whereas presetPreviewDefinition takes it from its
    // caller.
    draft.generatorVersion = preset.generatorVersion;
    draft.displayName = preset.displayName.empty() ? preset.id : preset.displayName;
    draft.seed = preset.seed;
    draft.quality = std::string(kProceduralQualityPreview);
    draft.preset.id = preset.id;
    draft.preset.path = presetPath;
    draft.preset.revision = preset.revision;
    // The snapshot holds the preset's parameters as they were at this revision, apart from the
    // draft's own copy below, which edits may change.
    draft.presetSnapshot.revision = preset.revision;
    draft.presetSnapshot.parameters = preset.parameters;
    draft.parameters = jsonObjectOrEmpty(nlohmann::json(preset.parameters));
    // A default nlohmann::json is null, so the empty object has to be set explicitly.
    draft.overrides = nlohmann::json::object();
    return draft;
}

// Carries no preset reference or snapshot, and an empty display name stays empty instead of
// falling back to the id as in draftFromPreset.
ProceduralAssetDefinition presetPreviewDefinition(const ProceduralPresetDefinition& preset, uint32_t generatorVersion)
{
    ProceduralAssetDefinition definition;
    definition.generatorId = preset.generatorId;
    definition.generatorVersion = generatorVersion;
    definition.displayName = preset.displayName;
    definition.seed = preset.seed;
    definition.quality = std::string(kProceduralQualityPreview);
    definition.parameters = jsonObjectOrEmpty(nlohmann::json(preset.parameters));
    return definition;
}

ProceduralGenerationContext previewGenerationContext(const ProceduralAssetDefinition& definition,
                                                     const std::filesystem::path& projectDirectory,
                                                     std::string_view cacheKind, const std::string& folderKey,
                                                     std::string generationKey)
{
    ProceduralGenerationContext context = makeProceduralGenerationContext(definition, projectDirectory, {});
    // Replaces the folder chosen by the asset context. folderKey alone decides the folder and
    // generationKey is only passed along, so two generation keys can share one folder. The
    // temporary folder is derived from this path and must be set after it.
    context.cacheDirectory = projectCacheFolder(projectDirectory) / cacheKind / previewHash(folderKey);
    context.temporaryDirectory = context.cacheDirectory / kProceduralTemporaryFolder;
    context.final = false; // previews are never final, whatever quality the definition names
    context.generationKey = std::move(generationKey);
    return context;
}

} // namespace kavro_engine
