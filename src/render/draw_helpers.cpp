// Depth scale, outline test and wobble hash shared by the renderer's drawing code.

#include "render/draw_helpers.hpp"

#include "document/rotation_math.hpp"
#include "document/text_utils.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

// previewDepthScale: the deepest rotated point lands at this depth, within these bounds.
constexpr float kPreviewDepthTarget = 0.45f;
constexpr float kPreviewDepthMinScale = 0.0001f;
constexpr float kPreviewDepthMaxScale = 0.99f;
constexpr std::string_view kOutlineMaterialWord = "outline";

} // namespace

float previewDepthScale(const PreviewMesh& mesh, const Vec3& rotation, float ySign, const Vec3& scale, float centerZ)
{
    float deepest = 0.0f;
    const Quat turn = quatFromEuler(rotation); // once per mesh, not per vertex
    for (const Vec3& v : mesh.vertices) {
        const Vec3 turned = rotateVector(turn, Vec3{v.x, ySign * v.y, v.z - centerZ});
        deepest = std::max(deepest, std::fabs(turned.z * scale.z));
    }
    return std::clamp(kPreviewDepthTarget / std::max(deepest, kPreviewDepthMinScale), kPreviewDepthMinScale,
                      kPreviewDepthMaxScale);
}

bool isOutlineMaterial(const PreviewMesh& mesh, uint32_t materialIndex)
{
    if (materialIndex >= mesh.materials.size()) return false;
    return asciiLowercase(mesh.materials[materialIndex].name).find(kOutlineMaterialWord) != std::string::npos;
}

float lowbias32Signed(uint32_t x)
{
    x ^= x >> 16u;
    x *= 0x7feb352du;
    x ^= x >> 15u;
    x *= 0x846ca68bu;
    x ^= x >> 16u;
    return static_cast<float>(x) * 0x1p-32f * 2.0f - 1.0f;
}

} // namespace kavro_engine
