#pragma once

// The preset previews the editor keeps between frames, by preset key: the preset as read for its
// preview, the generated mesh, the picture's GUI texture and whether it must load again, and the
// invalidation counter that names the picture's file. The jobs that generate the meshes and their
// progress stay with the generation tracker, whose worker writes them. Every change goes through the
// functions below; the runtime owns the one record.

#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

struct PresetPreviewEntry {
    std::optional<ProceduralPresetDefinition> definition; // read once, when the preview is first asked for
    std::optional<ProceduralGenerationResult> result;     // a finished generation that succeeded
    uint64_t texture = 0;                                 // the picture's GUI texture; 0 while none is loaded
    bool textureRequested = false;                        // the picture loads from its file once it can
    uint64_t revision = 0;                                // raised by each invalidation, which keeps it
};

// Entries are never erased: the revision of a preset outlives everything else of its preview.
// Pointers into an entry (the result's mesh) stay valid until the entry is forgotten or cleared.
struct PresetPreviews {
    std::unordered_map<std::string, PresetPreviewEntry> byKey;
};

// The preset's entry; null when nothing was ever kept for it.
const PresetPreviewEntry* findPresetPreview(const PresetPreviews& previews, const std::string& key);
// 0 for a preset never invalidated.
uint64_t presetPreviewRevision(const PresetPreviews& previews, const std::string& key);
// The keys whose picture waits to load, in key order.
std::vector<std::string> requestedPresetPreviewTextures(const PresetPreviews& previews);

// Keeps the preset as read (or as edited) for its preview and returns the kept copy.
const ProceduralPresetDefinition& keepPresetPreviewDefinition(PresetPreviews& previews, const std::string& key,
                                                              ProceduralPresetDefinition definition);
void storePresetPreviewResult(PresetPreviews& previews, const std::string& key, ProceduralGenerationResult result);
// The picture file exists and no texture is loaded: it loads when the frame can.
void requestPresetPreviewTexture(PresetPreviews& previews, const std::string& key);
// The picture file was written again: the loaded texture is dropped and the new file loads.
void reloadPresetPreviewTexture(PresetPreviews& previews, const std::string& key);
// The picture has loaded into texture (not 0); the request is met.
void setPresetPreviewTexture(PresetPreviews& previews, const std::string& key, uint64_t texture);
// The preset changed: definition, result, texture and request go, and the revision is raised so
// that the next picture goes to a file of its own.
void forgetPresetPreview(PresetPreviews& previews, const std::string& key);
// The preview caches were deleted: every entry keeps its revision only.
void clearPresetPreviews(PresetPreviews& previews);

} // namespace kavro_engine
