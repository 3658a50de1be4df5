// EditorApp::Runtime's labels of the Scene Browser's object rows, with the per-asset cache that
// spares reading a procedural definition and its preset every frame.

#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"

#include "document/utf8_path.hpp"
#include "procedural/procedural_constants.hpp"
#include "editor/scene_browser/scene_browser_labels.hpp"

#include <exception>
#include <system_error>

namespace kavro_engine {

namespace {

// A row's label comes either straight from names in the document or, for procedural assets, from a
// cached entry that is checked on each call. The entry carries the asset fields and file stamps it
// was made from, so a changed file or renamed asset is noticed by comparison, with no explicit
// invalidation here. A stale or absent entry is rebuilt from the definition and stored unless
// unsaved data took part in it.
constexpr const char* kPresetChangedSuffix = " [preset changed]";

bool isTextAsset(const AssetRecord& asset)
{
    return asset.generatorId == kTextGeneratorId;
}

// The name takes part because the caption falls back to it.
bool entryMatchesAsset(const AssetLabelEntry& entry, const AssetRecord& asset)
{
    return entry.source == pathToUtf8(asset.source) && entry.generatorId == asset.generatorId &&
           entry.name == asset.name;
}

} // namespace

// The pointer leads into the vector, so it must not be kept across a change to the list.
const AssetRecord* findAsset(const std::vector<AssetRecord>& assets, const std::string& assetId)
{
    for (const AssetRecord& asset : assets) {
        if (asset.id == assetId) return &asset;
    }
    return nullptr;
}

SceneObjectLabel EditorApp::Runtime::sceneObjectLabel(const SceneObject& object, const AssetRecord* asset)
{
    SceneObjectLabel label;
    label.caption = object.name;
    if (asset && asset->type != AssetKind::Procedural && isTextAsset(*asset)) label.caption = asset->name;
    if (!asset || asset->type != AssetKind::Procedural) {
        label.text = label.caption;
        return label;
    }

    // Definitions and presets held in the unsaved caches change without their files: never kept.
    const std::filesystem::path definitionFile = projectDirectory() / asset->source;
    const bool cacheable = !document.proceduralDefinitions.contains(asset->id);
    auto cached = assetLabelCache.entries.find(asset->id);
    // The order matters: the iterator is tested before it is used, and the file stamps are read
    // only after the cheaper comparisons pass. Two empty stamps compare equal, so a file that
    // stays unreadable does not outdate its entry.
    const bool fresh = cacheable && cached != assetLabelCache.entries.end() &&
                       entryMatchesAsset(cached->second, *asset) &&
                       cached->second.definitionStamp == readFileStamp(definitionFile) &&
                       (cached->second.presetKey.empty() ||
                        (!document.presets.contains(cached->second.presetKey) &&
                         cached->second.presetStamp == readFileStamp(pathFromUtf8(cached->second.presetKey))));

    AssetLabelEntry entry;
    if (fresh) {
        entry = cached->second;
    } else {
        entry.source = pathToUtf8(asset->source);
        entry.generatorId = asset->generatorId;
        entry.name = asset->name;
        // The stamp is taken before the definition is read. If the file changes in between, the
        // entry holds the older stamp and is rebuilt on the next call.
        entry.definitionStamp = readFileStamp(definitionFile);
        entry.caption = asset->name;
        try {
            const ProceduralAssetDefinition definition = proceduralDefinition(*asset);
            if (isTextAsset(*asset)) entry.caption = textParameterCaption(definition.parameters);
            entry.presetChanged = definition.presetChanged;
            if (!definition.preset.id.empty() && !definition.preset.path.empty()) {
                // The preset path is taken relative to the definition file's folder, not to the
                // project folder.
                entry.presetKey = resolveProjectPath(definitionFile.parent_path() / definition.preset.path);
                entry.presetStamp = readFileStamp(pathFromUtf8(entry.presetKey));
            }
        } catch (const std::exception&) {
            // An unreadable definition shows the asset's name without a mark.
        }
        // Entries from a failed read are stored too, so a broken definition is not parsed again
        // until its stamp or the asset changes.
        if (cacheable && (entry.presetKey.empty() || !document.presets.contains(entry.presetKey)))
            assetLabelCache.entries.insert_or_assign(asset->id, entry);
    }
    // Other procedural assets keep the object's own name as caption; from their entry only the
    // preset mark is used.
    if (isTextAsset(*asset)) label.caption = entry.caption;
    label.text = label.caption;
    if (entry.presetChanged) label.text += kPresetChangedSuffix;
    return label;
}

} // namespace kavro_engine
