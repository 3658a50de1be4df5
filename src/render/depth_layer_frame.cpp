// Post-process inputs of prepared depth-contour layers.

#include "render/depth_layer_frame.hpp"

#include "document/project_records.hpp"
#include "document/rotation_math.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavro_engine {

uint64_t depthContourSettingsHash(const DepthContourSettings& s)
{
    const float words[] = {s.rgbMix,
                           s.rgbBackgroundCutoff,
                           s.ambient,
                           s.contourStrength,
                           s.contourVariation,
                           s.contourBreakup,
                           s.contourEchoes,
                           s.fieldWarp,
                           s.fibers,
                           s.palettePeriod,
                           s.starFeatures ? 1.0f : 0.0f,
                           s.kavroMix,
                           s.fiberColorA.r,
                           s.fiberColorA.g,
                           s.fiberColorA.b,
                           s.fiberColorA.a,
                           s.fiberColorB.r,
                           s.fiberColorB.g,
                           s.fiberColorB.b,
                           s.fiberColorB.a,
                           s.feedback};
    uint64_t hash = 14695981039346656037ull;
    for (float word : words) {
        hash ^= std::bit_cast<uint32_t>(word);
        hash *= 1099511628211ull;
    }
    return hash;
}

namespace {

// Every value of the block that does not depend on where the hole is shown.
DepthContourParams depthContourLook(const RenderVisualLayerSnapshot& layer, const DepthLayerFrame& prepared)
{
    const VisualLayerHole& hole = layer.hole;
    const DepthContourSettings& look = layer.depthContour;
    // The caller must still set projectAspect and the hole's centre, width, height and rotation.
    DepthContourParams p;
    p.mediaSeconds = layer.mediaSeconds;
    p.hasColor = prepared.hasColor ? 1.0f : 0.0f;
    p.holeSeed = static_cast<float>(hole.seed) * kSeedScale;
    p.holeRoughness = hole.roughness;
    p.holeFineRoughness = hole.fineRoughness;
    p.holeToothAmount = hole.toothAmount;
    p.holeEdgeDepth = hole.edgeDepth;
    p.holeFeather = hole.feather;
    p.holeRimShadow = hole.rimShadow;
    p.cameraShake = look.cameraShake;
    p.rgbMix = look.rgbMix;
    p.rgbBackgroundCutoff = look.rgbBackgroundCutoff;
    p.ambient = look.ambient;
    p.contourStrength = look.contourStrength;
    p.contourVariation = look.contourVariation;
    p.contourBreakup = look.contourBreakup;
    p.contourEchoes = look.contourEchoes;
    p.fieldWarp = look.fieldWarp;
    p.fibers = look.fibers;
    p.palettePeriod = look.palettePeriod;
    p.starFeatures = look.starFeatures ? 1.0f : 0.0f;
    p.kavroMix = look.kavroMix;
    const Color4 a = look.fiberColorA;
    const Color4 b = look.fiberColorB;
    const float colorA[4] = {a.r, a.g, a.b, a.a};
    const float colorB[4] = {b.r, b.g, b.b, b.a};
    std::copy(colorA, colorA + 4, p.fiberColorA);
    std::copy(colorB, colorB + 4, p.fiberColorB);
    p.feedback = look.feedback;
    p.sourceAspect = prepared.aspect;
    // A field size of 0 counts as 1, which gives an inverse of 1 instead of a division by zero.
    p.inverseFieldWidth = 1.0f / static_cast<float>(std::max(prepared.fieldWidth, 1u));
    p.inverseFieldHeight = 1.0f / static_cast<float>(std::max(prepared.fieldHeight, 1u));
    return p;
}

// A mirrored layer, with a negative scale, gets the same hole size as an unmirrored one: -2 gives
// 2. The floor keeps a scale of 0 from shrinking the hole to nothing.
float layerScale(float scale)
{
    return std::max(std::abs(scale), kMinimumItemScale);
}

} // namespace

DepthContourLayerInput makeDepthContourLayerInput(const Project& project, const RenderVisualLayerSnapshot& layer,
                                                  const DepthLayerFrame& prepared)
{
    const VisualLayerHole& hole = layer.hole;
    const Transform& transform = layer.transform;
    DepthContourLayerInput input;
    input.layerKey = layer.id;
    input.fieldSet = prepared.fieldSet;
    input.colorSet = prepared.colorSet;
    DepthContourParams& p = input.params;
    // This replaces the whole block, so the placement values have to be written after it.
    p = depthContourLook(layer, prepared);
    p.projectAspect = static_cast<float>(std::max(project.settings.width, 1)) /
                      static_cast<float>(std::max(project.settings.height, 1));
    // The layer's position shifts the centre, but its scale and rotation do not move it; they act
    // on the hole's size and angle only.
    p.holeCenterX = hole.center.x + transform.position.x;
    p.holeCenterY = hole.center.y + transform.position.y;
    p.holeWidth = layerScale(transform.scale.x) * hole.width;
    p.holeHeight = layerScale(transform.scale.y) * hole.height;
    // The layer's rotation is in radians and the hole's own is in degrees, so only the first is
    // converted before they are added.
    p.holeRotationDegrees = transform.rotation.z * kRadiansToDegrees + hole.rotation;

    // Without a decoded frame the key is 0 and the rate below is 24, so the input can still be
    // built.
    input.sequenceKey = prepared.frame ? prepared.frame->signatureHash : 0;
    input.settingsHash = depthContourSettingsHash(layer.depthContour);
    input.palettePreset = layer.depthContour.palettePreset;
    input.mediaSeconds = static_cast<double>(layer.mediaSeconds);
    input.fps = prepared.frame ? prepared.frame->fps : 24.0f;
    input.frame = prepared.frame;
    input.previousFrame = prepared.previousFrame;
    return input;
}

// Places the hole as the view shows it: the centre goes through the full world-to-screen
// transform, while the size needs only the zoom and the rotation only the camera angle.
DepthContourParams depthContourDrawBlock(const RenderVisualLayerSnapshot& layer, const DepthLayerFrame& prepared,
                                         const DrawView& view)
{
    const VisualLayerHole& hole = layer.hole;
    const Transform& transform = layer.transform;
    const ViewConstants& c = view.constants;
    DepthContourParams p = depthContourLook(layer, prepared);
    const float height = std::max(c.height, 1.0f);
    p.projectAspect = c.width / height;
    // The hole centre lives in the post-process's units; k brings it to world units of this view.
    const float k = c.height * 0.5f / std::max(c.pixelsPerUnit, 0.001f);
    // The vertical axis is flipped on the way to world units.
    const Vec2 world{(transform.position.x + hole.center.x) * k, -(transform.position.y + hole.center.y) * k};
    const Vec2 screen = worldToScreen(view, world);
    // Back from pixels to half viewport heights, measured from the middle of the view. Both axes
    // divide by the height, so units stay square: 270 pixels to the right at height 1080 gives
    // 0.5.
    p.holeCenterX = (screen.x - c.halfWidth) * 2.0f / height;
    p.holeCenterY = (screen.y - c.halfHeight) * 2.0f / height;
    const float zoom = view.camera.zoom * c.viewZoom;
    p.holeWidth = layerScale(transform.scale.x) * hole.width * zoom;
    p.holeHeight = layerScale(transform.scale.y) * hole.height * zoom;
    // The camera angle is in radians too, so it is subtracted before the conversion to degrees.
    p.holeRotationDegrees = (transform.rotation.z - view.camera.angle) * kRadiansToDegrees + hole.rotation;
    return p;
}

} // namespace kavro_engine
