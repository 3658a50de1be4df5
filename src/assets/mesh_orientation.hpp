#pragma once

// Which preview meshes arrive with their y axis pointing down the picture. Every view that draws,
// projects or picks a mesh (scene draw, hand and pencil, thumbnails, asset previews, calibration,
// preset cards, the Viewport) asks these two functions and flips y by -1 when they say so; none keeps
// a list of its own.

#include "document/asset_records.hpp"

#include <string_view>

namespace kavro_engine {

// True when the mesh of `asset` is y-down: SVG drawings (SVG pixel units, y growing downwards) and
// the tree generator's meshes (the tree grows towards negative y). OBJ, glTF and GLB models, traced
// pictures and generated text are y-up. Kinds without a mesh answer false.
bool meshIsYDown(const AssetRecord& asset);

// The same answer for a procedural mesh known only by its generator id (drafts and preset cards).
bool generatorMeshIsYDown(std::string_view generatorId);

} // namespace kavro_engine
