#pragma once

// The maths of the rotation links between the Inspector's mesh preview and the scene: the pencil
// model's reference orientation, the preview's pan and zoom carried over to the hand, and the
// rotations passed between the preview and the hand. Pure functions; the runtime's link
// operations (runtime_rotation_links.cpp) call them.

#include "document/asset_records.hpp"
#include "document/scene_content_records.hpp"
#include "document/value_types.hpp"

namespace kavro_engine {

struct PreviewMesh;

// The rotation that brings the pencil model into its reference orientation: zero without an asset
// or a mesh with vertices; the calibrated frame's rotation when the asset's calibration is enabled
// and valid; else a quarter turn about x when the pencil's long axis is z (the hand's axis, or with
// auto the longest vertex extent, ties going to x, then y).
Vec3 pencilModelBaseRotation(const SceneHand& hand, const AssetRecord* modelAsset, const PreviewMesh* modelMesh);

// The Viewport as the hand-pencil link sees it: its size in pixels and zoom, and the evaluated
// camera's zoom and rotation about z (radians).
struct HandPencilLinkView {
    float viewportWidth = 1;
    float viewportHeight = 1;
    float viewportZoom = 1;
    float cameraZoom = 1;
    float cameraAngle = 0;
};

// Viewport pixels per scene unit (never below 0.001).
float handPencilLinkPixelsPerUnit(const HandPencilLinkView& view);

// The hand's position and scale for a preview pan (pixels of an imageWidth x imageHeight picture)
// and zoom (used within 1..8), measured from the pose captured when the link was made. The pan
// moves the hand along the camera's turned axes; the rotation is left zero.
Transform handPencilLinkPlacement(const HandPencilLinkView& view, const Vec3& basePosition, const Vec3& baseScale,
                                  float panX, float panY, float imageWidth, float imageHeight, float previewZoom);

// The preview rotation that shows the pencil as the hand holds it: the hand's rotation with the
// model tilt (x and y) composed with the base rotation, less the preview's default rotation.
Vec3 handPencilPreviewRotation(const Vec3& handRotation, const Vec3& tilt, const Vec3& baseRotation,
                               const Vec3& defaultRotation);

// The inverse: the hand rotation for a preview rotation, its angles kept near the reference.
Vec3 handRotationFromPencilPreview(const Vec3& previewRotation, const Vec3& defaultRotation, const Vec3& baseRotation,
                                   const Vec3& tilt, const Vec3& reference);

} // namespace kavro_engine
