#pragma once

// The Inspector's procedural sections: the selected procedural asset with its generation, seed,
// quality, source preset and parameters; the New Procedural Asset section of an open draft; and
// the Preset Editor of the selected preset. Each frame works on a fresh copy of the definition, draft
// or preset and hands changes back through the context; only their text fields (the document's
// procedural name and parameter text fields) last between frames, for their restore counts.

#include <filesystem>
#include <string>

namespace kavro_engine {

struct AssetRecord;
struct ProceduralSectionContext;

// Draws the section of a procedural asset; an asset whose generatorId differs from its definition's
// is corrected by being shown.
void drawProceduralAssetSection(ProceduralSectionContext& ctx, AssetRecord& asset);

// While a draft is open and nothing (scene, object, asset) is selected: draws the draft's section
// and returns true; otherwise draws nothing and returns false.
bool drawNewProceduralAssetDialog(ProceduralSectionContext& ctx);

// While a preset is selected and nothing else: draws the Preset Editor and returns true; otherwise
// draws nothing and returns false.
bool drawPresetEditor(ProceduralSectionContext& ctx);

// The pose key of a preset's preview when the context has no key callback: the path made
// lexically normal, as UTF-8.
std::string fallbackPresetPreviewKey(const std::filesystem::path& preset);

} // namespace kavro_engine
