// Thumbnails, preview picks and the asset preview draw on lavapipe through the shared window
// fixture, with a unit quad as the previewed mesh.

#include "render/kavro_renderer.hpp"

#include "document/utf8_path.hpp"
#include "render/asset_preview_request.hpp"
#include "renderer_gpu_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kavro_engine;
using kavro_engine::test::RendererGpuTest;

namespace {

// Exercises the renderer's offscreen work on a device, with a two-unit square as the mesh. A
// thumbnail is requested, recorded into a frame's command buffer and then finished, which writes
// the PNG that the tests decode. A pick is recorded the same way and its answer read back once.
// The fixture holds the renderer, the mesh and a temporary folder, and the tests look straight
// into the renderer's queue, buffers and limits to check each stage.
PreviewMesh quadMesh()
{
    PreviewMesh mesh;
    mesh.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Both triangles share the diagonal from vertex 0 to vertex 2, which passes through the centre
    // of the quad.
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    mesh.materials = {PreviewMaterial{"paper", "Paper", {0.8f, 0.3f, 0.2f, 1.0f}}};
    // One material index per triangle, so this list must stay as long as the triangle list.
    mesh.triangleMaterials = {0, 0};
    // The bounds are written by hand and must follow the vertices: 1 - (-1) = 2 on both axes.
    mesh.boundsWidth = 2.0f;
    mesh.boundsHeight = 2.0f;
    mesh.generation = 1;
    return mesh;
}

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Alpha is the fourth byte of a pixel: (512, 384) in an image 1024 wide is byte (384 x 1024 +
    // 512) x 4 + 3 = 1574915. Nothing checks the range, so assert the image size first.
    uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};

// Asks for four channels whatever the file stores, which is what the alpha offset relies on. If
// decoding fails, the pixel list stays empty.
DecodedPng decodePng(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DecodedPng png;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &png.width, &png.height, &channels, 4);
    if (pixels == nullptr) return png;
    png.rgba.assign(pixels, pixels + static_cast<size_t>(png.width) * png.height * 4);
    stbi_image_free(pixels);
    return png;
}

class ThumbnailGpu : public RendererGpuTest {
protected:
    void SetUp() override
    {
        RendererGpuTest::SetUp();
        initializeRenderer(renderer);
    }

    void TearDown() override
    {
        if (gpu != nullptr) gpu->window.waitIdle(); // null when the window could not open
        // The renderer shuts down once the device is idle, so no running frame still uses its
        // resources, and before the base fixture takes down the window.
        renderer.shutdown();
        RendererGpuTest::TearDown();
    }

    // Records one frame with the thumbnail before the pass; whether a thumbnail was recorded.
    bool recordThumbnailFrame()
    {
        bool recorded = false;
        recordFrame([&](VkCommandBuffer cmd) { recorded = renderer.recordThumbnail(cmd, 0); });
        return recorded;
    }

    // The pick position is relative to a 300 x 200 rectangle, so (150, 100) is its centre. The
    // request points at the fixture's mesh and must not outlive the test.
    AssetPreviewVulkanRequest pickRequest(float x, float y)
    {
        AssetPreviewVulkanRequest request;
        request.mesh = &mesh;
        request.key = "asset-quad";
        request.rectWidth = 300.0f;
        request.rectHeight = 200.0f;
        request.pickRequested = true;
        request.pickMode = 1;
        request.pickX = x;
        request.pickY = y;
        return request;
    }

    std::optional<PreviewPick> pickAt(float x, float y)
    {
        const AssetPreviewVulkanRequest request = pickRequest(x, y);
        bool recorded = false;
        recordFrame([&](VkCommandBuffer cmd) { recorded = renderer.recordPreviewPick(cmd, request); });
        // EXPECT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(recorded);
        return renderer.readPreviewPick();
    }

    KavroRenderer renderer;
    PreviewMesh mesh = quadMesh();
    test::TempDir dir;
};

} // namespace

TEST_F(ThumbnailGpu, QuadThumbnailIsATransparentCorneredPngWithAnOpaqueCentre)
{
    // Only the address matters: it tells requesters apart and comes back after finishing.
    int context = 0;
    const std::filesystem::path output = dir / "cache/previews/asset-quad/thumbnail.png";
    // The test creates none of these nested folders, so finishing must make them for the file to
    // appear.
    ASSERT_TRUE(renderer.requestThumbnail({.key = "asset-quad", .output = output, .context = &context}, mesh));
    // Within 1e-4 of the queued pose: the same request, nothing new is queued.
    ASSERT_TRUE(renderer.requestThumbnail({.key = "asset-quad",
                                           .output = output,
                                           .flipY = true,
                                           .edges = false,
                                           .poseX = 0.00005f,
                                           .poseZ = -0.00009f,
                                           .context = &context},
                                          mesh));
    // One entry means the second call was folded into the first, along with its own flipY and
    // edges settings.
    EXPECT_EQ(renderer.thumbnailQueue.size(), 1u);

    ASSERT_TRUE(recordThumbnailFrame());
    // While recorded, the same request is still pending and the target is not recorded twice.
    EXPECT_TRUE(renderer.requestThumbnail({.key = "asset-quad", .output = output, .context = &context}, mesh));
    // Recording took the request off the queue, so the repeat was matched against the one in
    // flight.
    EXPECT_TRUE(renderer.thumbnailQueue.empty());
    ASSERT_TRUE(renderer.finishThumbnail());
    EXPECT_EQ(renderer.lastThumbnailKey, "asset-quad");
    EXPECT_EQ(renderer.lastThumbnailContext, &context);
    EXPECT_FALSE(recordThumbnailFrame()); // nothing left to render
    EXPECT_FALSE(renderer.finishThumbnail());

    const DecodedPng png = decodePng(output);
    // Sizes are asserted, not just expected, because the alpha reads below would run past a
    // smaller image.
    ASSERT_EQ(png.width, 1024);
    ASSERT_EQ(png.height, 768);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1023, 0}, std::pair{0, 767}, std::pair{1023, 767}})
        EXPECT_EQ(png.alpha(x, y), 0) << x << "," << y;
    EXPECT_GT(png.alpha(512, 384), 128);
    // The quad fills 168/192 of the height, centred: rows just inside its edge are covered.
    EXPECT_GT(png.alpha(512, 384 - 330), 0);
    // 168/192 of 768 rows is 672, or 336 on each side of row 384. The quad's top edge is therefore
    // near row 48: row 54 is inside it and row 34 is above it.
    EXPECT_EQ(png.alpha(512, 384 - 350), 0);
}

TEST_F(ThumbnailGpu, RefusesMeshesWithoutTrianglesAndEmptyOutputs)
{
    // The vertices and edges stay, so the missing triangles alone cause the refusal.
    PreviewMesh edgesOnly = mesh;
    edgesOnly.triangles.clear();
    EXPECT_FALSE(renderer.requestThumbnail({.key = "a", .output = dir / "a.png"}, edgesOnly));
    EXPECT_FALSE(renderer.requestThumbnail({.key = "a", .output = dir / "a.png"}, PreviewMesh{}));
    EXPECT_FALSE(renderer.requestThumbnail({.key = "a", .output = ""}, mesh));
    EXPECT_TRUE(renderer.thumbnailQueue.empty());
    // A pose differing by 1e-4 on one axis is a second request; an empty key takes the output path.
    EXPECT_TRUE(renderer.requestThumbnail({.output = dir / "b.png"}, mesh));
    // Both requests share output and derived key, so only poseY keeps them apart.
    EXPECT_TRUE(renderer.requestThumbnail({.output = dir / "b.png", .poseY = 0.0001f}, mesh));
    ASSERT_EQ(renderer.thumbnailQueue.size(), 2u);
    EXPECT_EQ(renderer.thumbnailQueue.front().key, pathToUtf8((dir / "b.png").lexically_normal()));
}

TEST_F(ThumbnailGpu, MeshPastTheDevicesLimitGetsNoThumbnailAndAnEmptyPreviewAndPick)
{
    // The quad's fill (6 vertices of 56 bytes) passes the limit; its edges are not drawn here.
    renderer.deviceLimits.maxMemoryAllocationSize = 300;
    const std::string refusal = "fill buffer of 336 bytes passes the device's maxMemoryAllocationSize of 300 bytes";
    ASSERT_TRUE(renderer.requestThumbnail({.key = "asset-quad", .output = dir / "t.png", .edges = false}, mesh));
    EXPECT_FALSE(recordThumbnailFrame());
    // The refused request is dropped, neither left active nor retried as a pending target.
    EXPECT_FALSE(renderer.activeThumbnail.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "t.png"));
    // Comparing the whole list also proves that the refusal was reported just once.
    EXPECT_EQ(takeRendererProblems(renderer.problems),
              std::vector<std::string>{"Thumbnail not drawn: asset-quad: " + refusal});

    // The preview and a pick on it record nothing of the mesh, and the frames go on.
    AssetPreviewVulkanRequest request = pickRequest(150.0f, 100.0f);
    ASSERT_TRUE(gpu->presentFrame([&](VkCommandBuffer cmd) { renderer.drawAssetPreview(cmd, request, 0); }));
    recordFrame([&](VkCommandBuffer cmd) { renderer.recordPreviewPick(cmd, request); });
    const std::optional<PreviewPick> pick = renderer.readPreviewPick();
    // An answer still arrives; it says that nothing was hit, which differs from having no answer.
    ASSERT_TRUE(pick.has_value());
    EXPECT_FALSE(pick->result.valid);
    EXPECT_EQ(renderer.meshRefusal("asset-quad", mesh), refusal);
}

TEST_F(ThumbnailGpu, ThumbnailStreamsAreNotTheSceneDrawsOwn)
{
    // The scene draw keys its streams by asset id, as the thumbnail's caller does.
    const FillMeshBuffers& sceneFill = renderer.uploadFillMesh("asset-quad", mesh);
    // The handle is copied out because the map entry is looked up again after the thumbnail has
    // been recorded, and a replaced buffer must show up as a difference.
    const VkBuffer sceneBuffer = sceneFill.buffer.buffer;
    ASSERT_TRUE(renderer.requestThumbnail({.key = "asset-quad", .output = dir / "t.png"}, mesh));
    ASSERT_TRUE(recordThumbnailFrame());
    EXPECT_EQ(renderer.fillMeshes.at("asset-quad").buffer.buffer, sceneBuffer);
    EXPECT_EQ(renderer.fillMeshes.at("asset-quad").mesh, &mesh);
    EXPECT_NE(renderer.thumbnailFill.buffer.buffer, sceneBuffer);
    EXPECT_TRUE(renderer.finishThumbnail());
}

TEST_F(ThumbnailGpu, PickAtTheCentreOfAQuadIsValidAndInACornerIsNot)
{
    const std::optional<PreviewPick> centre = pickAt(150.0f, 100.0f);
    ASSERT_TRUE(centre.has_value());
    EXPECT_EQ(centre->previewId, "asset-quad");
    EXPECT_EQ(centre->pickSlot, 1);
    ASSERT_TRUE(centre->result.valid);
    // The centre lies on the shared diagonal, so triangle 0 and triangle 1 are both right.
    EXPECT_LT(centre->result.triangle, 2u);
    const Vec3& w = centre->result.barycentric;
    // The three weights describe a point inside the triangle: they add up to one, give or take
    // float rounding, and each lies between 0 and 1.
    EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-5f);
    for (float weight : {w.x, w.y, w.z}) {
        EXPECT_GE(weight, 0.0f);
        EXPECT_LE(weight, 1.0f);
    }
    EXPECT_FALSE(renderer.readPreviewPick().has_value()); // answered once

    // This point is inside the rectangle but off the quad, so the pick is answered with an invalid
    // result.
    const std::optional<PreviewPick> corner = pickAt(2.0f, 2.0f);
    ASSERT_TRUE(corner.has_value());
    EXPECT_FALSE(corner->result.valid);
    EXPECT_EQ(corner->pickSlot, 1);

    AssetPreviewVulkanRequest noPick = pickRequest(150.0f, 100.0f);
    noPick.pickRequested = false;
    // Starts as true so that the false checked below has to come from the call.
    bool recorded = true;
    recordFrame([&](VkCommandBuffer cmd) { recorded = renderer.recordPreviewPick(cmd, noPick); });
    EXPECT_FALSE(recorded);
    EXPECT_FALSE(renderer.readPreviewPick().has_value());
}

TEST_F(ThumbnailGpu, AssetPreviewDrawsTheMeshInsideItsRectangleOnly)
{
    AssetPreviewVulkanRequest request = pickRequest(0, 0);
    request.pickRequested = false;
    request.rectX = 100.0f;
    request.rectY = 40.0f;
    request.rectWidth = 200.0f;
    request.rectHeight = 150.0f;
    request.edges = true;
    request.gizmoVisible = true;
    request.calibrationPointValid = {true, false, false};
    // A frame without the preview is the reference; a pixel counts as drawn when it differs from
    // this one.
    const test::FrameReadback plain = gpu->readBackFrame();
    const test::FrameReadback frame =
        gpu->readBackFrame([&](VkCommandBuffer cmd) { renderer.drawAssetPreview(cmd, request, 0); });
    const auto differs = [&](int x, int y) { return frame.pixel(x, y) != plain.pixel(x, y); };
    // The rectangle covers x from 100 to 300 and y from 40 to 190, so row 115 is its middle and
    // column 150 is halfway from its left side to its centre.
    EXPECT_TRUE(differs(150, 115)); // the quad, left of the gizmo rings
    EXPECT_FALSE(differs(50, 100)); // left of the rectangle
    EXPECT_FALSE(differs(200, 20)); // above it

    // Too small a rectangle draws nothing.
    request.rectWidth = 1.0f;
    const test::FrameReadback none =
        gpu->readBackFrame([&](VkCommandBuffer cmd) { renderer.drawAssetPreview(cmd, request, 0); });
    // Gizmo and edges are still requested here, so the whole frame must match for the size check
    // to cover them too.
    EXPECT_EQ(none.rgba, plain.rgba);
}

TEST_F(ThumbnailGpu, PipelineRebuildRecordsAThumbnailAgainInsteadOfReadingADroppedTarget)
{
    const std::filesystem::path output = dir / "rebuilt.png";
    ASSERT_TRUE(renderer.requestThumbnail({.key = "asset-quad", .output = output}, mesh));
    ASSERT_TRUE(recordThumbnailFrame());
    VulkanWindow& w = gpu->window;
    // The rebuild falls between recording and finishing, and reuses the window's current render
    // pass, format and sample count so that only the renderer's own objects change.
    renderer.rebuildPipelines(w.imguiWindow.RenderPass, w.imguiWindow.SurfaceFormat.format,
                              static_cast<uint32_t>(w.msaaSamples));
    EXPECT_FALSE(renderer.finishThumbnail());
    EXPECT_FALSE(std::filesystem::exists(output));
    // No new request is made: the interrupted one must have survived the rebuild to be recorded
    // again.
    ASSERT_TRUE(recordThumbnailFrame());
    EXPECT_TRUE(renderer.finishThumbnail());
    EXPECT_EQ(decodePng(output).width, 1024);
}
