#pragma once

// The drawing hand and its pencil while something is drawn: flat hand and pencil sprites, or a lit
// 3-D pencil model whose tip touches the drawing tip, optionally calibrated and aimed from a
// corner of the view or from the viewer. The pose is smoothed across draws, leans into the stroke,
// lags by the follow delay and trembles with the jitter.

#include "animation/scene_evaluation_records.hpp"
#include "render/drawing_tip.hpp"
#include "render/follow_states.hpp"
#include "render/object_geometry.hpp"
#include "render/vertex_formats.hpp"
#include "render/view_transform.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct Project;

struct SpriteTextureSize {
    bool present = false; // the frame has this texture
    int width = 0;        // pixels
    int height = 0;
};

struct HandPencilInputs {
    const Project* project = nullptr;
    MeshLookup meshLookup;
    DrawView view;
    DrawingTipSearch tip; // after the second search: active tip, direction and drawingActive
    float dt = 0.0f;      // the draw's time step (camera step)
    SpriteTextureSize handTexture;
    SpriteTextureSize pencilTexture;
};

// The renderer's follow states of the hand and pencil.
struct HandPencilStates {
    PencilFollowState& follow;
    PencilAimState& aim;
    ModelTipFollowState& tipFollow;
};

// How the scene draw places the 3-D pencil model this draw (its mesh draw record is built from it).
struct PencilModelPlacement {
    bool placed = false;
    std::string_view assetId; // the project's asset record's id
    const PreviewMesh* mesh = nullptr;
    Vec2 position;
    float positionZ = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
    Vec3 rotation; // Euler radians of the whole model
    float alpha = 1.0f;
    float ySign = 1.0f;
    float meshCenterZ = 0.0f;
    uint32_t idHash = 0; // low 32 bits of the FNV-1a hash of the asset id
};

// Places the hand and pencil: appends to the hand and pencil sprite lists or returns the pencil
// model placement, and writes pencilModelTransform, pencilModelTransformValid and
// pencilModelAssetId into the evaluation.
PencilModelPlacement placeHandAndPencil(SceneEvaluation& evaluation, const HandPencilInputs& inputs,
                                        HandPencilStates states, std::vector<CanvasVertex>& handList,
                                        std::vector<CanvasVertex>& pencilList);

} // namespace kavro_engine
