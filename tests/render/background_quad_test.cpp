// Background quad per fit mode, with parallax, tint and depth-layer shake.

#include "render/background_quad.hpp"

#include "document/document_constants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kavro_engine {
namespace {

// A square view forces each fit mode to treat a wide picture differently, and 400 pixels a side
// keeps the expected sizes round. Leaving the camera out gives the default view.
DrawView squareView(CameraView camera = {})
{
    ViewportRect rect;
    rect.width = 400.0f;
    rect.height = 400.0f;
    rect.valid = true;
    return {makeViewConstants(rect), camera};
}

// The box starts inside out, so the first vertex replaces all four limits. With an empty list it
// stays inside out.
struct PixelBox {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
};

PixelBox boxOf(const std::vector<CanvasVertex>& list)
{
    PixelBox box;
    for (const CanvasVertex& v : list) {
        box.minX = std::min(box.minX, v.x);
        box.minY = std::min(box.minY, v.y);
        box.maxX = std::max(box.maxX, v.x);
        box.maxY = std::max(box.maxY, v.y);
    }
    return box;
}

// Only the type, mix and media time are set. The shake test relies on the remaining defaults
// leaving the layer visible with its hole enabled, and switches one of them off at a time.
RenderVisualLayerSnapshot depthLayer(float kavroMix, float mediaSeconds)
{
    RenderVisualLayerSnapshot layer;
    layer.type = VisualLayerType::DepthContour;
    layer.depthContour.kavroMix = kavroMix;
    layer.mediaSeconds = mediaSeconds;
    return layer;
}

TEST(BackgroundQuad, FitModesSizeAWidePictureInASquareView)
{
    struct Case {
        FitMode mode;
        float width, height;
    };
    // For a 200 x 100 picture, Fit takes the smaller of 400 / 200 and 400 / 100, so scale 2 gives
    // 400 x 200. Fill takes the larger, 4, giving 800 x 400 and overflowing the sides. Stretch
    // ignores the aspect ratio.
    const Case cases[] = {
        {FitMode::Fit, 400.0f, 200.0f}, {FitMode::Fill, 800.0f, 400.0f}, {FitMode::Stretch, 400.0f, 400.0f}};
    for (const Case& c : cases) {
        SceneEvaluation evaluation;
        evaluation.content.background.fitMode = c.mode;
        std::vector<CanvasVertex> list;
        emitBackgroundQuad(list, evaluation, squareView(), {200, 100});
        // This must stop the test on failure, because the corner checks below index into the list.
        ASSERT_EQ(list.size(), 6u);
        const PixelBox box = boxOf(list);
        EXPECT_NEAR(box.maxX - box.minX, c.width, 1e-3f) << fitModeName(c.mode);
        EXPECT_NEAR(box.maxY - box.minY, c.height, 1e-3f) << fitModeName(c.mode);
        EXPECT_NEAR((box.minX + box.maxX) * 0.5f, 200.0f, 1e-3f);
        // Top-left first, uv running 0..1 exactly without depth layers.
        EXPECT_FLOAT_EQ(list[0].x, box.minX);
        EXPECT_FLOAT_EQ(list[0].y, box.minY);
        EXPECT_EQ(list[0].u, 0.0f);
        EXPECT_EQ(list[0].v, 0.0f);
        // Vertex 2 is the corner opposite vertex 0, so these two alone pin the whole uv range.
        EXPECT_EQ(list[2].u, 1.0f);
        EXPECT_EQ(list[2].v, 1.0f);
    }
}

TEST(BackgroundQuad, ParallaxTintAndScale)
{
    SceneEvaluation evaluation;
    SceneBackground& background = evaluation.content.background;
    background.fitMode = FitMode::Stretch;
    background.parallax = 0.5f;
    background.transform.position = {0.5f, 0.0f, 0.0f};
    background.transform.scale = {-0.5f, 2.0f, 1.0f}; // negative scale sizes by its magnitude
    background.tint = {0.5f, 0.25f, 1.0f, 0.8f};
    background.opacity = 2.0f; // clamps to 1
    std::vector<CanvasVertex> list;
    // Camera at (2, 0): half of it carries the picture, plus its own offset of 0.5 → centre x = 1.5.
    const DrawView view = squareView({{2.0f, 0.0f}, 0.0f, 1.0f});
    emitBackgroundQuad(list, evaluation, view, {64, 64});
    const PixelBox box = boxOf(list);
    // Stretch starts from the 400 x 400 view, so a scale of -0.5 gives 200 and a scale of 2 gives
    // 800. The 64 x 64 picture size plays no part.
    EXPECT_NEAR(box.maxX - box.minX, 200.0f, 1e-3f);
    EXPECT_NEAR(box.maxY - box.minY, 800.0f, 1e-3f);
    EXPECT_NEAR((box.minX + box.maxX) * 0.5f, worldToScreen(view, {1.5f, 0.0f}).x, 1e-3f);
    for (const CanvasVertex& v : list) {
        EXPECT_EQ(v.r, 0.5f);
        EXPECT_EQ(v.g, 0.25f);
        EXPECT_EQ(v.b, 1.0f);
        // Tint alpha times the clamped opacity is 0.8 x 1; unclamped it would be 1.6. The colour
        // channels stay as given, not multiplied by alpha.
        EXPECT_FLOAT_EQ(v.a, 0.8f);
        EXPECT_EQ(v.extra, 0.0f);
    }
}

TEST(BackgroundQuad, StrongestVisibleDepthLayerShakesTheUv)
{
    SceneEvaluation evaluation;
    // The global clock differs from the layers' media times, so the expected values below show
    // that the shake follows the chosen layer's own time.
    evaluation.globalSeconds = 3.0;
    RenderVisualLayerSnapshot hidden = depthLayer(1.0f, 9.0f);
    hidden.visible = false;
    RenderVisualLayerSnapshot holeOff = depthLayer(1.0f, 9.0f);
    holeOff.hole.enabled = false;
    RenderVisualLayerSnapshot other = depthLayer(1.0f, 9.0f);
    other.type = visualLayerTypeFromName("picture");
    // Each of these four is disqualified for a different reason: hidden, hole off, another type,
    // or zero mix. Together they must give no shake at all.
    evaluation.visualLayers = {hidden, holeOff, other, depthLayer(0.0f, 9.0f)};
    const BackgroundShake none = backgroundShake(evaluation);
    EXPECT_EQ(none.uShift, 0.0f);
    EXPECT_EQ(none.vShift, 0.0f);
    EXPECT_EQ(none.skew, 0.0f);

    evaluation.visualLayers.push_back(depthLayer(0.4f, 2.0f));
    // The strongest layer sits in the middle, so picking the first or the last one would give a
    // different time and fail.
    evaluation.visualLayers.push_back(depthLayer(1.5f, 5.0f)); // the strongest, clamped to 1
    evaluation.visualLayers.push_back(depthLayer(0.9f, 7.0f));
    const BackgroundShake shake = backgroundShake(evaluation);
    const float t = 5.0f;
    // No mix factor appears because 1.5 clamps to 1. At t = 5 the shift is about -0.0069 + 0.0270
    // = 0.0202.
    EXPECT_FLOAT_EQ(shake.uShift, std::sin(t * 0.41f + 1.7f) * 0.012f + std::sin(t * 0.17f) * 0.036f);
    EXPECT_FLOAT_EQ(shake.skew, std::sin(t * 0.11f) * 0.008f);

    std::vector<CanvasVertex> list;
    emitBackgroundQuad(list, evaluation, squareView(), {200, 100});
    // Skew is added to u at the top and subtracted at the bottom, which slants the picture: about
    // 0.0244 here and 1.0160 at vertex 2. The v coordinate only shifts.
    EXPECT_FLOAT_EQ(list[0].u, shake.uShift + shake.skew);
    EXPECT_FLOAT_EQ(list[2].u, 1.0f + shake.uShift - shake.skew);
    EXPECT_FLOAT_EQ(list[2].v, 1.0f + shake.vShift);
}

TEST(BackgroundQuad, TiledCoversTheViewportAndRepeatsPerPictureSize)
{
    SceneEvaluation evaluation;
    evaluation.content.background.fitMode = FitMode::Tiled;
    std::vector<CanvasVertex> list;
    // Tiling still emits one quad the size of the viewport; the repeats come from uv running past
    // 1.
    emitBackgroundQuad(list, evaluation, squareView(), {100, 50});
    ASSERT_EQ(list.size(), 6u);
    const PixelBox box = boxOf(list);
    EXPECT_EQ(box.minX, 0.0f);
    EXPECT_EQ(box.maxX, 400.0f);
    EXPECT_EQ(box.minY, 0.0f);
    EXPECT_EQ(box.maxY, 400.0f);
    // Across the 400-pixel view a 100 x 50 picture repeats 4 times across and 8 times down, with a
    // whole repeat starting at the bottom-left corner.
    const CanvasVertex& bottomLeft = list[0];
    // The vertex order differs from the other fit modes: here vertex 0 is the bottom-left corner
    // and vertex 2 the top-right.
    const CanvasVertex& topRight = list[2];
    EXPECT_NEAR(topRight.u - bottomLeft.u, 4.0f, 1e-4f);
    // v grows downwards, from 0 at the top to 400 / 50 = 8 at the bottom.
    EXPECT_NEAR(bottomLeft.v - topRight.v, 8.0f, 1e-4f);
    EXPECT_NEAR(bottomLeft.u, 0.0f, 1e-4f);
    EXPECT_NEAR(topRight.v, 0.0f, 1e-4f);
}

} // namespace
} // namespace kavro_engine
