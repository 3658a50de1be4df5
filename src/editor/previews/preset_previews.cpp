// The preset previews' record and the functions that change it.

#include "editor/previews/preset_previews.hpp"

#include <algorithm>
#include <utility>

namespace kavro_engine {

// Looks up and changes preview entries held by key in one unordered map. The readers use a lookup
// that never inserts, while the functions that keep, store, request, reload, set or forget index
// the map with operator[] and so create a default entry for a new key. A texture load passes
// through textureRequested: a request sets it, the key list reports it, and setting the texture
// clears it.
const PresetPreviewEntry* findPresetPreview(const PresetPreviews& previews, const std::string& key)
{
    const auto entry = previews.byKey.find(key);
    return entry == previews.byKey.end() ? nullptr : &entry->second;
}

uint64_t presetPreviewRevision(const PresetPreviews& previews, const std::string& key)
{
    const PresetPreviewEntry* entry = findPresetPreview(previews, key);
    return entry ? entry->revision : 0;
}

std::vector<std::string> requestedPresetPreviewTextures(const PresetPreviews& previews)
{
    std::vector<std::string> keys;
    for (const auto& [key, entry] : previews.byKey)
        if (entry.textureRequested) keys.push_back(key);
    // The map's iteration order is unspecified, so sorting makes the same set of keys come out in
    // the same order.
    std::sort(keys.begin(), keys.end());
    return keys;
}

const ProceduralPresetDefinition& keepPresetPreviewDefinition(PresetPreviews& previews, const std::string& key,
                                                              ProceduralPresetDefinition definition)
{
    return previews.byKey[key].definition.emplace(std::move(definition));
}

void storePresetPreviewResult(PresetPreviews& previews, const std::string& key, ProceduralGenerationResult result)
{
    previews.byKey[key].result = std::move(result);
}

void requestPresetPreviewTexture(PresetPreviews& previews, const std::string& key)
{
    previews.byKey[key].textureRequested = true;
}

void reloadPresetPreviewTexture(PresetPreviews& previews, const std::string& key)
{
    PresetPreviewEntry& entry = previews.byKey[key];
    entry.texture = 0;
    entry.textureRequested = true;
}

void setPresetPreviewTexture(PresetPreviews& previews, const std::string& key, uint64_t texture)
{
    PresetPreviewEntry& entry = previews.byKey[key];
    entry.texture = texture;
    entry.textureRequested = false;
}

void forgetPresetPreview(PresetPreviews& previews, const std::string& key)
{
    // For a key not seen before, operator[] creates an entry with revision 0, so forgetting it
    // leaves an entry with revision 1.
    PresetPreviewEntry& entry = previews.byKey[key];
    entry = PresetPreviewEntry{.revision = entry.revision + 1};
}

void clearPresetPreviews(PresetPreviews& previews)
{
    for (auto& [key, entry] : previews.byKey)
        entry = PresetPreviewEntry{.revision = entry.revision};
}

} // namespace kavro_engine
