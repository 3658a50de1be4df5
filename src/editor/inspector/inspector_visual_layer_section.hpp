#pragma once

// The Inspector's section of a selected visual layer: visibility, timing, the torn hole cut into
// the sheet and the depth-contour look. Animatable rows carry a keyframe indicator and rewrite a key
// of their property at the playhead after an edit.

#include "document/asset_records.hpp"
#include "document/visual_layer_records.hpp"

namespace kavro_engine {

struct InspectorContext;

// `asset` is the asset whose id is the layer's asset id, or null.
void drawVisualLayerSection(InspectorContext& ctx, SceneVisualLayer& layer, const AssetRecord* asset);

} // namespace kavro_engine
