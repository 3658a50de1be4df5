// The maths of the preview rotation links: the pencil model's reference orientation and the
// mapping of the preview's pose onto the drawing hand.

#include "editor/inspector/rotation_links.hpp"

#include "assets/mesh_orientation.hpp"
#include "document/rotation_math.hpp"
#include "editor/core/editor_constants.hpp"
#include "mesh/mesh_bounds.hpp"
#include "mesh/preview_mesh.hpp"
#include "render/pencil_frame.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

// A pencil whose length runs along z is turned upright by a quarter turn about x.
constexpr float kPencilZAxisBaseTurn = 1.5707964f;
// The hand-pencil link: viewport pixels per scene unit are this share of the viewport's short side
// (times the zooms); the preview's zoom counts within these limits.
constexpr float kHandLinkViewportFraction = 0.36f;
constexpr float kPreviewZoomMin = 1.0f;
constexpr float kPreviewZoomMax = 8.0f;

// The axis the pencil's length runs along: the hand's choice, or with auto the longest extent of
// the vertex bounds (ties go to x, then y).
PencilModelAxis pencilLongAxis(const SceneHand& hand, const PreviewMesh& mesh)
{
    if (hand.pencilModelAxis != PencilModelAxis::Auto) return hand.pencilModelAxis;
    const Vec3 extent = boundsExtent(vertexBounds(mesh.vertices));
    if (extent.x >= extent.y && extent.x >= extent.z) return PencilModelAxis::X;
    if (extent.y >= extent.z) return PencilModelAxis::Y;
    return PencilModelAxis::Z;
}

// Conjugate over the squared norm; the identity for a quaternion without length.
Quat inverseQuat(const Quat& q)
{
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(norm > 0.0f)) return {};
    return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

} // namespace

Vec3 pencilModelBaseRotation(const SceneHand& hand, const AssetRecord* modelAsset, const PreviewMesh* modelMesh)
{
    if (modelAsset == nullptr || modelMesh == nullptr || modelMesh->vertices.empty()) return {};
    const float ySign = meshIsYDown(*modelAsset) ? -1.0f : 1.0f;
    const PencilFrame frame = computePencilFrame(*modelMesh, modelAsset->pencilCalibration, ySign);
    if (modelAsset->pencilCalibration.enabled && frame.valid) return frame.rotation;
    if (pencilLongAxis(hand, *modelMesh) == PencilModelAxis::Z) return {kPencilZAxisBaseTurn, 0.0f, 0.0f};
    return {};
}

float handPencilLinkPixelsPerUnit(const HandPencilLinkView& view)
{
    const float width = std::max(view.viewportWidth, 1.0f);
    const float height = std::max(view.viewportHeight, 1.0f);
    const float pixels = std::min(width, height) * kHandLinkViewportFraction * std::max(view.cameraZoom, 0.001f) *
                         std::max(view.viewportZoom, 0.001f);
    return std::max(pixels, 0.001f);
}

Transform handPencilLinkPlacement(const HandPencilLinkView& view, const Vec3& basePosition, const Vec3& baseScale,
                                  float panX, float panY, float imageWidth, float imageHeight, float previewZoom)
{
    const float width = std::max(view.viewportWidth, 1.0f);
    const float height = std::max(view.viewportHeight, 1.0f);
    const float k = handPencilLinkPixelsPerUnit(view);
    const float gx = panX / std::max(imageWidth, 1.0f) * width / k;
    const float gy = panY / std::max(imageHeight, 1.0f) * height / k;
    const float c = std::cos(view.cameraAngle);
    const float s = std::sin(view.cameraAngle);
    const float zoom = std::clamp(previewZoom, kPreviewZoomMin, kPreviewZoomMax);

    Transform placement;
    placement.position = {basePosition.x + c * gx - s * gy, basePosition.y + c * gy + s * gx, basePosition.z};
    placement.scale = {zoom * baseScale.x, zoom * baseScale.y, zoom * baseScale.z};
    placement.rotation = {};
    return placement;
}

Vec3 handPencilPreviewRotation(const Vec3& handRotation, const Vec3& tilt, const Vec3& baseRotation,
                               const Vec3& defaultRotation)
{
    const Vec3 tilted{handRotation.x + tilt.x, handRotation.y + tilt.y, handRotation.z};
    const Quat q = multiplyQuat(quatFromEuler(tilted), quatFromEuler(baseRotation));
    const Vec3 r = eulerFromQuat(q, tilted);
    return {r.x - defaultRotation.x, r.y - defaultRotation.y, r.z - defaultRotation.z};
}

Vec3 handRotationFromPencilPreview(const Vec3& previewRotation, const Vec3& defaultRotation, const Vec3& baseRotation,
                                   const Vec3& tilt, const Vec3& reference)
{
    const Vec3 shown{defaultRotation.x + previewRotation.x, defaultRotation.y + previewRotation.y,
                     defaultRotation.z + previewRotation.z};
    const Quat q = multiplyQuat(quatFromEuler(shown), inverseQuat(quatFromEuler(baseRotation)));
    const Vec3 r = eulerFromQuat(q, reference);
    return {r.x - tilt.x, r.y - tilt.y, r.z};
}

} // namespace kavro_engine
