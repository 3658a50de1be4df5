#pragma once

// The Asset Library: the project's assets with import, rescan and procedural creation, filter
// chips, and per asset its visibility, caption, context menu (rename, locate, delete), "Add to
// scene", generation status and a hover preview. It writes only an asset's enabled flag and name
// itself; everything else goes through the context's callbacks, the selection and the UI state.

namespace kavro_engine {

struct AssetLibraryContext;

void drawAssetLibraryPanel(AssetLibraryContext& context);

// A square button of 1.35 frame heights with a drawn glyph: a plus for import, a circular arrow
// for rescan. `label` is a hidden label ("##..."). True when clicked.
bool drawAssetToolbarButton(const char* label, bool rescan);

} // namespace kavro_engine
