// Background quad per fit mode, with parallax, tint and depth-layer shake.

#include "render/background_quad.hpp"

#include "document/document_constants.hpp"
#include "render/hand_drawn_strokes.hpp"
#include "render/plane_vector.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// Pixel size of the picture before the transform's scale.
Vec2 fittedSize(FitMode mode, float textureAspect, const ViewConstants& k)
{
    // The floor of 1 keeps a viewport of zero height from dividing by zero.
    const float viewportAspect = k.width / std::max(k.height, 1.0f);
    float w = k.width;
    float h = k.height;
    // Fit shrinks one side so the whole picture stays inside the viewport. In a 1920x1080 viewport
    // (aspect 1.78), a picture of aspect 2 gets 1920x960 and a square one gets 1080x1080.
    if (mode == FitMode::Fit) {
        if (textureAspect > viewportAspect)
            h = w / textureAspect;
        else
            w = textureAspect * h;
    } else if (mode == FitMode::Fill) {
        // Fill makes the opposite choice and enlarges one side until the viewport is covered. The
        // same picture of aspect 2 becomes 2160x1080, and its sides fall outside.
        if (textureAspect > viewportAspect)
            w = textureAspect * h;
        else
            h = w / textureAspect;
    }
    // A mode that is neither Fit nor Fill keeps the viewport's own size, which stretches the
    // picture to it.
    return {w, h};
}

} // namespace

BackgroundShake backgroundShake(const SceneEvaluation& evaluation)
{
    float strength = 0.0f;
    float t = static_cast<float>(evaluation.globalSeconds);
    for (const RenderVisualLayerSnapshot& layer : evaluation.visualLayers) {
        if (!layer.visible || layer.type != VisualLayerType::DepthContour || !layer.hole.enabled) continue;
        // The negated comparison also skips a NaN mix, and a layer that only equals the current
        // strength does not replace the earlier one.
        if (!(layer.depthContour.kavroMix > strength)) continue;
        strength = std::clamp(layer.depthContour.kavroMix, 0.0f, 1.0f);
        // The shake runs on the chosen layer's media time, so it follows that layer's playback.
        // Global time remains only when no layer qualifies, and then strength is 0 and all three
        // values vanish.
        t = layer.mediaSeconds;
    }
    BackgroundShake shake;
    // Two slow sines of unrelated frequency keep the motion from repeating visibly. At full
    // strength the amplitudes add up to at most 0.048 of the texture in u and 0.038 in v.
    shake.uShift = (std::sin(t * 0.41f + 1.7f) * 0.012f + std::sin(t * 0.17f) * 0.036f) * strength;
    shake.vShift = (std::cos(t * 0.37f - 0.9f) * 0.01f + std::cos(t * 0.13f + 0.8f) * 0.028f) * strength;
    shake.skew = std::sin(t * 0.11f) * strength * 0.008f;
    return shake;
}

void emitBackgroundQuad(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view,
                        BackgroundTextureSize texture)
{
    const SceneBackground& background = evaluation.content.background;
    const ViewConstants& k = view.constants;
    const Transform& transform = background.transform;
    // Sizes below 1 are raised to 1 because both are divisors further down.
    const float textureWidth = static_cast<float>(std::max(texture.width, 1));
    const float textureHeight = static_cast<float>(std::max(texture.height, 1));
    // The sign of the scale is dropped, so a negative scale does not mirror the picture.
    const float scaleX = std::max(std::abs(transform.scale.x), 0.001f);
    const float scaleY = std::max(std::abs(transform.scale.y), 0.001f);

    // With parallax 1 the picture's centre moves along with the camera; with 0 it stays at its own
    // place in the world.
    const Vec2 center = view.camera.center * std::clamp(background.parallax, 0.0f, 1.0f) +
                        Vec2{transform.position.x, transform.position.y};
    const float rotation = transform.rotation.z;
    const Color4 color{background.tint.r, background.tint.g, background.tint.b,
                       background.tint.a * std::clamp(background.opacity, 0.0f, 1.0f)};
    const BackgroundShake shake = backgroundShake(evaluation);

    if (background.fitMode != FitMode::Tiled) {
        const float aspect = textureWidth / textureHeight;
        const Vec2 size = fittedSize(background.fitMode, aspect, k);
        const float halfW = size.x / k.pixelsPerUnit * scaleX * 0.5f;
        const float halfH = size.y / k.pixelsPerUnit * scaleY * 0.5f;
        const auto corner = [&](float x, float y) {
            return worldToScreen(view, center + rotatePlane({x, y}, rotation));
        };
        emitTexturedQuad(list, corner(-halfW, halfH), corner(halfW, halfH), corner(halfW, -halfH),
                         corner(-halfW, -halfH), color, 1.0f, 1.0f, shake.uShift, shake.vShift, shake.skew);
        return;
    }

    // Tiled: the quad covers the viewport and the uv walk the picture's repeats in world space.
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    const auto tiledVertex = [&](Vec2 corner, float e) {
        // Each viewport corner is taken back to the world and measured from the picture's centre,
        // then turned by the inverse rotation. One repeat spans the texture size divided by
        // pixelsPerUnit: 256 pixels at 100 pixels per unit repeat every 2.56 units.
        const Vec2 p = screenToWorld(view, corner) - center;
        const float u = (p.x * c + p.y * s) / (textureWidth / k.pixelsPerUnit) +
                        0.5f * scaleX * k.width / textureWidth + shake.uShift + e;
        const float v = 0.5f * scaleY * k.height / textureHeight -
                        (p.y * c - p.x * s) / (textureHeight / k.pixelsPerUnit) + shake.vShift;
        return CanvasVertex{corner.x, corner.y, color.r, color.g, color.b, color.a, u, v, 0.0f};
    };
    // The skew has opposite signs on the two horizontal viewport edges, which shears the picture
    // sideways instead of shifting it.
    const CanvasVertex v0 = tiledVertex({0.0f, k.height}, -shake.skew);
    const CanvasVertex v1 = tiledVertex({k.width, k.height}, -shake.skew);
    const CanvasVertex v2 = tiledVertex({k.width, 0.0f}, shake.skew);
    const CanvasVertex v3 = tiledVertex({0.0f, 0.0f}, shake.skew);
    list.insert(list.end(), {v0, v1, v2, v0, v2, v3});
}

} // namespace kavro_engine
