// The scene draw, the frame preparation and screenshots on lavapipe through the shared window
// fixture: one square OBJ object on the sheet, drawn on screen and offscreen, and what the draw and
// the preload do with buffers and pictures past the device's limits.

#include "render/kavro_renderer.hpp"

#include "animation/scene_evaluation.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/project_records.hpp"
#include "renderer_gpu_fixture.hpp"
#include "support/depth_fixture.hpp"
#include "support/png_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace kavro_engine;
using kavro_engine::test::FrameReadback;
using kavro_engine::test::RendererGpuTest;

namespace {

// The sheet colour on a UNORM target, and how far the paper grain moves it.
constexpr int kSheet[3] = {237, 232, 218};
constexpr int kGrainTolerance = 16;

bool isSheet(const uint8_t* pixel)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - kSheet[c]) > kGrainTolerance) return false;
    return true;
}

class SceneDrawGpu : public RendererGpuTest {
protected:
    void SetUp() override
    {
        RendererGpuTest::SetUp();
        initializeRenderer(renderer);

        test::writeFileText(dir / "square.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n");
        AssetRecord square;
        square.id = "square";
        square.name = "Square";
        square.type = AssetKind::Obj;
        square.source = "square.obj";
        project.assets.push_back(square);
        project.scenes.resize(1);
        Scene& scene = project.scenes[0];
        scene.content.camera.enabled = false; // the view stays put while the drawing moves
        SceneObject object;
        object.id = "object-square";
        object.assetId = "square";
        object.draw.fillMode = "after_edges";
        object.drawOverrides = {"fill_mode"};
        scene.objects.push_back(object);
    }

    void TearDown() override
    {
        if (gpu != nullptr) gpu->window.waitIdle(); // null when the window could not open
        renderer.shutdown();
        RendererGpuTest::TearDown();
    }

    SceneEvaluation evaluate(float seconds) { return evaluateScene(project, 0, seconds, seconds); }

    // The message the preload of the scene ends with, or an empty text when it succeeds.
    std::string preloadFailure()
    {
        std::string message;
        recordFrame([&](VkCommandBuffer cmd) {
            renderer.beginFrameSlot(0);
            try {
                renderer.preload(cmd, project, dir.path(), {0}, meshCache, 0);
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
        });
        return message;
    }

    // A raster asset of a picture written for the test.
    void addPicture(const std::string& id, const std::string& name, int width, int height)
    {
        test::writePngFixture(dir / (id + ".png"), test::RgbaPicture(width, height, test::kBlack));
        AssetRecord picture;
        picture.id = id;
        picture.name = name;
        picture.type = AssetKind::Raster;
        picture.source = id + ".png";
        project.assets.push_back(picture);
    }

    // The background and the hand (with its alpha picture) drawn from pictures of 40000 x 4 pixels,
    // past lavapipe's 16384: the text each is refused with.
    std::string useStripPictures()
    {
        addPicture("paper", "Paper", 40000, 4);
        addPicture("hand", "Hand", 40000, 4);
        addPicture("hand-alpha", "Hand alpha", 2, 2);
        SceneContent& content = project.scenes[0].content;
        content.background.assetId = "paper";
        content.hand.handAssetId = "hand";
        content.hand.handAlphaAssetId = "hand-alpha";
        EXPECT_LT(renderer.deviceLimits.maxImageDimension2D, 40000u);
        return "picture of 40000 x 4 pixels passes the device's maxImageDimension2D of " +
               std::to_string(renderer.deviceLimits.maxImageDimension2D) + " pixels";
    }

    // One on-screen frame: preparation before the pass, the scene draw inside it.
    FrameReadback drawFrame(SceneEvaluation& evaluation, const ViewportRect& viewport, int frameIndex = 0)
    {
        return gpu->readBackFrame(
            [&](VkCommandBuffer cmd) {
                renderer.drawScene(
                    {cmd, viewport, project, dir.path(), evaluation, meshCache, static_cast<uint32_t>(frameIndex)});
            },
            [&](VkCommandBuffer cmd) {
                renderer.beginFrameSlot(static_cast<uint32_t>(frameIndex) % renderer.frameSlotCount);
                renderer.prepareFrame(cmd, project, dir.path(), evaluation, meshCache,
                                      static_cast<uint32_t>(frameIndex));
            });
    }

    ViewportRect fullView() const { return {0, 0, 320, 240, true}; }

    test::TempDir dir;
    Project project;
    PreviewMeshCache meshCache;
    KavroRenderer renderer;
};

} // namespace

TEST_F(SceneDrawGpu, ScreenshotOfADrawnSquareHasTheSheetAtTheCornerAndTheSquareInTheMiddle)
{
    SceneEvaluation evaluation = evaluate(10.0f);
    evaluation.showCurrentStrokePoint = true;
    evaluation.gizmoVisible = true;
    evaluation.gizmoMode = 1;
    const std::filesystem::path output = dir / "shots" / "scene.png";
    ASSERT_TRUE(renderer.requestScreenshot(output, fullView()));
    EXPECT_FALSE(renderer.requestScreenshot(dir / "second.png", fullView())); // one pending at most

    gpu->readBackFrame({}, [&](VkCommandBuffer cmd) {
        renderer.prepareFrame(cmd, project, dir.path(), evaluation, meshCache, 0);
        EXPECT_TRUE(renderer.recordScreenshot(cmd, project, dir.path(), evaluation, meshCache, 0));
    });
    EXPECT_TRUE(evaluation.showCurrentStrokePoint); // the overlay flags come back after the draw
    EXPECT_TRUE(evaluation.gizmoVisible);
    ASSERT_TRUE(renderer.finishScreenshot());
    EXPECT_FALSE(renderer.screenshotRequest.has_value());
    EXPECT_EQ(renderer.screenshotTarget.framebuffer, VK_NULL_HANDLE);

    int width = 0, height = 0, channels = 0;
    std::ifstream file(output, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    stbi_uc* png = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                         &width, &height, &channels, 4);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    EXPECT_TRUE(isSheet(png + (2 * 320 + 2) * 4));
    EXPECT_EQ(png[(2 * 320 + 2) * 4 + 3], 255);
    EXPECT_FALSE(isSheet(png + (120 * 320 + 160) * 4));
    // Without the gizmo the pixels around its centre cross are the drawing's, not white.
    stbi_image_free(png);
}

TEST_F(SceneDrawGpu, TinyViewportRecordsNothingAndIsRefusedAsScreenshot)
{
    SceneEvaluation evaluation = evaluate(10.0f);
    const SceneEvaluation before = evaluation;
    const FrameReadback frame = drawFrame(evaluation, {0, 0, 1, 1, true});
    EXPECT_EQ(evaluation, before);
    EXPECT_EQ(renderer.frameVertexBuffers[0].buffer, VK_NULL_HANDLE);
    // The window's own clear colour is all the frame shows.
    EXPECT_FALSE(isSheet(frame.pixel(160, 120).data()));

    EXPECT_FALSE(renderer.requestScreenshot(dir / "tiny.png", {0, 0, 1, 1, true}));
    EXPECT_FALSE(renderer.requestScreenshot(dir / "flat.png", {0, 0, 320, 1, true}));
    EXPECT_TRUE(renderer.requestScreenshot(dir / "thin.png", {0, 0, 1.5f, 240, true}));
    gpu->readBackFrame({}, [&](VkCommandBuffer cmd) {
        EXPECT_TRUE(renderer.recordScreenshot(cmd, project, dir.path(), evaluation, meshCache, 0));
    });
    EXPECT_EQ(renderer.screenshotTarget.width, 1u);
    EXPECT_TRUE(renderer.finishScreenshot());
}

TEST_F(SceneDrawGpu, EmptySceneDrawsTheSheetAndSetsTheDrawnCamera)
{
    project.scenes[0].objects.clear();
    SceneEvaluation evaluation = evaluate(0.0f);
    const FrameReadback frame = drawFrame(evaluation, fullView());
    EXPECT_TRUE(evaluation.cameraViewValid);
    const int points[3][2] = {{0, 0}, {160, 120}, {319, 239}};
    for (const auto& point : points)
        EXPECT_TRUE(isSheet(frame.pixel(point[0], point[1]).data())) << point[0] << "," << point[1];
}

TEST_F(SceneDrawGpu, DrawProgressChangesOnlyThePixelsOfTheStrokes)
{
    project.scenes[0].objects[0].draw.fillMode = "stroke";
    SceneEvaluation partial = evaluate(0.25f);
    SceneEvaluation full = evaluate(10.0f);
    ASSERT_NEAR(partial.objects[0].drawProgress, 0.25f, 1e-4f);
    const FrameReadback a = drawFrame(partial, fullView(), 0);
    const FrameReadback b = drawFrame(full, fullView(), 1);

    // Every changed pixel lies on one of the mesh's edges (the view is fixed: centre 0, zoom 1).
    const PreviewMesh* mesh = meshCache.getOrLoad(project.assets[0], dir.path());
    ASSERT_NE(mesh, nullptr);
    const float pixelsPerUnit = 0.36f * 240.0f;
    const auto toScreen = [&](const Vec3& v) {
        return Vec2{160.0f + v.x * pixelsPerUnit, 120.0f - v.y * pixelsPerUnit};
    };
    const auto nearAnEdge = [&](float x, float y) {
        for (const MeshEdge& edge : mesh->edges) {
            const Vec2 a = toScreen(mesh->vertices[edge[0]]);
            const Vec2 b = toScreen(mesh->vertices[edge[1]]);
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            if (std::hypot(a.x + t * dx - x, a.y + t * dy - y) <= 5.0f) return true;
        }
        return false;
    };
    int changed = 0;
    int strayChanges = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            ++changed;
            if (!nearAnEdge(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) ++strayChanges;
        }
    }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(strayChanges, 0);
}

TEST_F(SceneDrawGpu, ConsecutiveFramesWriteDifferentVertexSlots)
{
    SceneEvaluation evaluation = evaluate(10.0f);
    drawFrame(evaluation, fullView(), 0);
    drawFrame(evaluation, fullView(), 1);
    ASSERT_GE(renderer.frameVertexBuffers.size(), 2u);
    EXPECT_NE(renderer.frameVertexBuffers[0].buffer, VK_NULL_HANDLE);
    EXPECT_NE(renderer.frameVertexBuffers[1].buffer, VK_NULL_HANDLE);
    EXPECT_NE(renderer.frameVertexBuffers[0].buffer, renderer.frameVertexBuffers[1].buffer);
    for (size_t slot = 2; slot < renderer.frameVertexBuffers.size(); ++slot)
        EXPECT_EQ(renderer.frameVertexBuffers[slot].buffer, VK_NULL_HANDLE);
}

TEST_F(SceneDrawGpu, ScreenshotLeavesTheOnScreenFramesVertexSlotAlone)
{
    SceneEvaluation evaluation = evaluate(10.0f);
    drawFrame(evaluation, fullView(), 0);
    const GpuBuffer slot = renderer.frameVertexBuffers[0];
    ASSERT_NE(slot.mapped, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(slot.mapped);
    const std::vector<uint8_t> before(bytes, bytes + slot.capacity);

    // A screenshot of another size in the same frame slot, recorded while that frame is in flight.
    ASSERT_TRUE(renderer.requestScreenshot(dir / "big.png", {0, 0, 640, 480, true}));
    gpu->readBackFrame({}, [&](VkCommandBuffer cmd) {
        EXPECT_TRUE(renderer.recordScreenshot(cmd, project, dir.path(), evaluation, meshCache, 0));
    });
    EXPECT_TRUE(renderer.finishScreenshot());
    EXPECT_EQ(renderer.frameVertexBuffers[0].buffer, slot.buffer);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + slot.capacity), before);
    EXPECT_NE(renderer.screenshotVertexBuffer.buffer, VK_NULL_HANDLE);
}

TEST_F(SceneDrawGpu, MeshPastTheDevicesLimitIsNotDrawnAndNamedOnceWhileTheFrameGoesOn)
{
    // Read from the device (lavapipe offers maintenance4, so its maxBufferSize too), then lowered so
    // that the square's edges pass it and its fill does not.
    EXPECT_LT(renderer.deviceLimits.maxMemoryAllocationSize, UINT64_MAX);
    EXPECT_LT(renderer.deviceLimits.maxBufferSize, UINT64_MAX);
    const PreviewMesh* mesh = meshCache.getOrLoad(project.assets[0], dir.path());
    ASSERT_NE(mesh, nullptr);
    const uint64_t edgeBytes = mesh->edges.size() * 6 * sizeof(EdgeVertex);
    ASSERT_LT(mesh->triangles.size() * 3 * sizeof(FillVertex), edgeBytes);
    renderer.deviceLimits.maxMemoryAllocationSize = edgeBytes - 1;

    SceneEvaluation evaluation = evaluate(10.0f);
    drawFrame(evaluation, fullView(), 0);
    const FrameReadback frame = drawFrame(evaluation, fullView(), 1);

    const std::string refusal = "edge buffer of " + std::to_string(edgeBytes) +
                                " bytes passes the device's maxMemoryAllocationSize of " +
                                std::to_string(edgeBytes - 1) + " bytes";
    EXPECT_EQ(takeRendererProblems(renderer.problems),
              std::vector<std::string>{"Cannot draw mesh asset 'Square': " + refusal});
    EXPECT_EQ(renderer.meshRefusal("square", *mesh), refusal);
    EXPECT_EQ(renderer.edgeMeshes.at("square").buffer.buffer, VK_NULL_HANDLE);
    // The fill is drawn around the missing edges.
    EXPECT_TRUE(isSheet(frame.pixel(2, 2).data()));
    EXPECT_FALSE(isSheet(frame.pixel(160, 120).data()));
}

TEST_F(SceneDrawGpu, PreloadOfAMeshPastTheDevicesLimitFailsNamingTheAsset)
{
    renderer.deviceLimits.maxMemoryAllocationSize = 64;
    const std::string message = preloadFailure();
    const PreviewMesh* mesh = meshCache.getOrLoad(project.assets[0], dir.path());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(message, "Cannot preload mesh asset 'Square': edge buffer of " +
                           std::to_string(mesh->edges.size() * 6 * sizeof(EdgeVertex)) +
                           " bytes passes the device's maxMemoryAllocationSize of 64 bytes");
}

TEST_F(SceneDrawGpu, FrameListsPastTheLimitAreLeftOutWhileTheSheetIsDrawn)
{
    project.scenes[0].objects.clear();
    renderer.deviceLimits.maxBufferSize = 6 * sizeof(CanvasVertex); // the sheet's quad and no more
    SceneEvaluation evaluation = evaluate(0.0f);
    evaluation.gizmoVisible = true;
    evaluation.gizmoMode = 1;
    // The kept geometry and the plain path leave out the same list.
    for (const bool reuse : {true, false}) {
        renderer.reuseFrameGeometry = reuse;
        const FrameReadback frame = drawFrame(evaluation, fullView(), reuse ? 0 : 1);
        EXPECT_TRUE(isSheet(frame.pixel(160, 120).data())) << reuse;
    }
    EXPECT_EQ(takeRendererProblems(renderer.problems),
              std::vector<std::string>{"Left out of the frame: the scene's overlays would pass the device's "
                                       "maxBufferSize of " +
                                       std::to_string(6 * sizeof(CanvasVertex)) + " bytes"});
}

TEST_F(SceneDrawGpu, PicturesPastTheDevicesImageLimitAreNotDrawnAndNamedOnce)
{
    const std::string refusal = useStripPictures();
    // The frame asks for the hand's picture whenever the hand is enabled and visible.
    SceneEvaluation evaluation = evaluate(10.0f);
    drawFrame(evaluation, fullView(), 0);
    const FrameReadback frame = drawFrame(evaluation, fullView(), 1);

    EXPECT_EQ(renderer.backgroundTexture, nullptr);
    EXPECT_EQ(renderer.handTexture, nullptr);
    EXPECT_EQ(takeRendererProblems(renderer.problems),
              (std::vector<std::string>{"Cannot draw raster asset 'Paper': " + refusal,
                                        "Cannot draw raster asset 'Hand': " + refusal}));
    EXPECT_EQ(renderer.pictureRefusal(project.assets[1]), refusal);
    EXPECT_EQ(renderer.pictureRefusal(project.assets[0]), ""); // the square is no picture
    // The sheet and the square are drawn as before.
    EXPECT_TRUE(isSheet(frame.pixel(2, 2).data()));
    EXPECT_FALSE(isSheet(frame.pixel(160, 120).data()));
}

TEST_F(SceneDrawGpu, PreloadOfAPicturePastTheDevicesImageLimitFailsNamingTheAsset)
{
    const std::string refusal = useStripPictures();
    const std::string message = preloadFailure();
    // The dependencies are checked by id in order: "hand" comes first.
    EXPECT_EQ(message, "Cannot preload raster asset 'Hand': " + refusal);
}

TEST_F(SceneDrawGpu, DepthFramesPastTheDevicesImageLimitLeaveTheLayerOutAndEndThePreload)
{
    // The depth reader keeps fields within 1024 pixels, inside any device's limit (Vulkan asks for
    // 4096 at least): the limit is lowered below the fixture's 8 x 8 field.
    test::writeBundle(dir / "walk", test::BundleFixture{});
    AssetRecord sequence;
    sequence.id = "walk";
    sequence.name = "Walk";
    sequence.type = AssetKind::DepthSequence;
    sequence.source = "walk/sequence.kavrodepth.json";
    project.assets.push_back(sequence);
    SceneVisualLayer layer;
    layer.id = "layer-walk";
    layer.assetId = sequence.id;
    project.scenes[0].visualLayers.push_back(layer);
    renderer.deviceLimits.maxImageDimension2D = 4;
    const std::string refusal = "picture of 8 x 8 pixels passes the device's maxImageDimension2D of 4 pixels";

    SceneEvaluation evaluation = evaluate(1.0f); // inside the layer's five seconds
    drawFrame(evaluation, fullView(), 0);
    drawFrame(evaluation, fullView(), 1);
    EXPECT_TRUE(renderer.depthLayerFrames.empty());
    EXPECT_EQ(takeRendererProblems(renderer.problems),
              std::vector<std::string>{"Depth layer left out of the frame: layer-walk: " + refusal});

    EXPECT_EQ(preloadFailure(), "Cannot preload depth sequence asset 'Walk': " + refusal);
}

namespace {

// A depth-sequence asset naming `source` and a depth-contour layer of its own showing it.
void addDepthLayer(Project& project, const std::string& id, const std::string& name, const std::string& source)
{
    AssetRecord sequence;
    sequence.id = id;
    sequence.name = name;
    sequence.type = AssetKind::DepthSequence;
    sequence.source = source;
    project.assets.push_back(sequence);
    SceneVisualLayer layer;
    layer.id = "layer-" + id;
    layer.assetId = id;
    project.scenes[0].visualLayers.push_back(layer);
}

} // namespace

TEST_F(SceneDrawGpu, AssetsNamingOneManifestPreloadItsFramesAndTexturesOnce)
{
    test::writeBundle(dir / "walk", test::fullBundleFixture());
    addDepthLayer(project, "walk-a", "Walk A", "walk/sequence.kavrodepth.json");
    addDepthLayer(project, "walk-b", "Walk B", "walk/./sequence.kavrodepth.json");
    const size_t texturesBefore = renderer.textureCache.textureCount();

    ASSERT_EQ(preloadFailure(), "");
    EXPECT_EQ(renderer.depthSequences.streamCount(), 1u);
    EXPECT_EQ(renderer.depthSequences.residentFrameCount(), 3u);
    // One field and one colour texture per frame of the one sequence, not per asset.
    EXPECT_EQ(renderer.textureCache.textureCount() - texturesBefore, 6u);

    // Both layers draw from the same textures, and the frame finds every one of them preloaded.
    SceneEvaluation evaluation = evaluate(1.0f);
    drawFrame(evaluation, fullView(), 1);
    ASSERT_EQ(renderer.depthLayerFrames.size(), 2u);
    EXPECT_EQ(renderer.depthLayerFrames[0].fieldSet, renderer.depthLayerFrames[1].fieldSet);
    EXPECT_EQ(renderer.depthLayerFrames[0].colorSet, renderer.depthLayerFrames[1].colorSet);
    EXPECT_EQ(renderer.depthLayerFrames[0].frame, renderer.depthLayerFrames[1].frame);
    EXPECT_TRUE(renderer.depthLayerFrames[0].hasColor);
    EXPECT_EQ(renderer.textureCache.textureCount() - texturesBefore, 6u);
    EXPECT_TRUE(takeRendererProblems(renderer.problems).empty());
}

TEST_F(SceneDrawGpu, DepthPreloadPastTheLoadBudgetRefusesTheAssetNamingTheTotal)
{
    // Two sequences of some 6.6 MB preloaded each (10 frames of 256 x 256 samples, with their field
    // textures and staging copies); the budget holds one of them.
    test::BundleFixture bundle;
    bundle.field.frameCount = 10;
    bundle.field.width = 256;
    bundle.field.height = 256;
    test::writeBundle(dir / "walk", bundle);
    test::writeBundle(dir / "run", bundle);
    addDepthLayer(project, "walk-a", "Walk A", "walk/sequence.kavrodepth.json");
    addDepthLayer(project, "walk-b", "Walk B", "walk/sequence.kavrodepth.json"); // shared: counted once
    addDepthLayer(project, "run", "Run", "run/sequence.kavrodepth.json");
    renderer.loadMemoryBudget = 10'000'000;

    EXPECT_EQ(preloadFailure(), "Cannot preload depth sequence asset 'Run': the preload's depth sequences need 14 MB "
                                "of memory with it, more than the load budget of 10 MB");
    // The refused sequence was weighed before any of its frames was read; the one before it stays.
    EXPECT_EQ(renderer.depthSequences.streamCount(), 2u);
    EXPECT_EQ(renderer.depthSequences.residentFrameCount(), 10u);
}
