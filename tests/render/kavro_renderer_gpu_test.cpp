// KavroRenderer on a real device: initialisation, MSAA rebuild, repeated shutdown, a missing
// shader, the mesh caches with their frame-slot retirement, and an allocation the device refuses.

#include "render/kavro_renderer.hpp"

#include "renderer_gpu_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace kavro_engine;
using kavro_engine::test::RendererGpuTest;
using kavro_engine::test::testShaderDirectory;

namespace {

std::vector<VkPipeline> allPipelines(const KavroRenderer& r)
{
    return {r.canvasPipeline,          r.fillPipeline, r.fillPipelineCulled, r.modelFillPipeline,
            r.modelFillPipelineCulled, r.edgePipeline, r.gizmoPipeline,      r.texturePipeline,
            r.depthContourPipeline,    r.pickPipeline, r.pickPipelineCulled};
}

PreviewMesh squareMesh()
{
    PreviewMesh mesh;
    mesh.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.generation = 1;
    return mesh;
}

} // namespace

TEST_F(RendererGpuTest, InitialiseRebuildWithFourSamplesAndShutDownTwice)
{
    KavroRenderer renderer;
    renderer.shutdown(); // never initialised: nothing happens
    initializeRenderer(renderer);

    for (VkPipeline pipeline : allPipelines(renderer))
        EXPECT_NE(pipeline, VK_NULL_HANDLE);
    EXPECT_NE(renderer.pickRenderPass, VK_NULL_HANDLE);
    EXPECT_NE(renderer.pickDepthFormat, VK_FORMAT_UNDEFINED);
    // One per-frame buffer per frame slot of the window, not a fixed three.
    EXPECT_EQ(renderer.frameVertexBuffers.size(), gpu->window.imguiWindow.ImageCount);
    EXPECT_NE(renderer.textureCache.descriptorSetLayout, VK_NULL_HANDLE);

    // The MSAA switch: the window makes a 4-sample render pass, the renderer rebuilds for it.
    gpu->window.waitIdle();
    gpu->window.changeMsaa(MsaaMode::X4, gpu->logger());
    ASSERT_EQ(gpu->window.msaaSamples, 4);
    renderer.rebuildPipelines(gpu->window.imguiWindow.RenderPass, gpu->window.imguiWindow.SurfaceFormat.format, 4);
    EXPECT_EQ(renderer.sampleCount, 4u);
    for (VkPipeline pipeline : allPipelines(renderer))
        EXPECT_NE(pipeline, VK_NULL_HANDLE);
    EXPECT_TRUE(gpu->presentFrame(
        [&](VkCommandBuffer cb) { vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.canvasPipeline); }));
    gpu->window.waitIdle();

    renderer.shutdown();
    EXPECT_EQ(renderer.device, VK_NULL_HANDLE);
    EXPECT_EQ(renderer.allocator, nullptr);
    for (VkPipeline pipeline : allPipelines(renderer))
        EXPECT_EQ(pipeline, VK_NULL_HANDLE);
    EXPECT_FALSE(renderer.frameVertexBuffers.empty());
    renderer.shutdown();
    renderer.rebuildPipelines(VK_NULL_HANDLE, VK_FORMAT_B8G8R8A8_UNORM, 1); // without a device: nothing
}

TEST_F(RendererGpuTest, MissingPickShaderFailsAfterEveryOtherPipeline)
{
    kavro_engine::test::TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(testShaderDirectory())) {
        if (entry.path().filename() != "kavro_pick.frag.spv")
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
    }
    KavroRenderer renderer;
    try {
        initializeRenderer(renderer, dir.path());
        FAIL() << "initialize succeeded without kavro_pick.frag.spv";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "KavroRenderer shader not found: " + (dir.path() / "kavro_pick.frag.spv").string());
    }
    EXPECT_NE(renderer.modelFillPipelineCulled, VK_NULL_HANDLE);
    EXPECT_NE(renderer.pickRenderPass, VK_NULL_HANDLE);
    EXPECT_EQ(renderer.pickPipeline, VK_NULL_HANDLE);
    renderer.shutdown(); // releases the partly built renderer
    EXPECT_EQ(renderer.device, VK_NULL_HANDLE);
}

TEST_F(RendererGpuTest, MeshCachesRebuildOnlyOnChangeAndRetireByFrameSlot)
{
    KavroRenderer renderer;
    initializeRenderer(renderer);
    const uint32_t lastSlot = renderer.frameSlotCount - 1;
    renderer.beginFrameSlot(lastSlot);

    PreviewMesh mesh = squareMesh();
    EdgeMeshBuffers& edges = renderer.uploadEdgeMesh("square", mesh);
    ASSERT_EQ(edges.vertexCount, 30u);
    std::vector<EdgeVertex> expected(30);
    writeEdgeVertices(mesh, expected);
    EXPECT_EQ(std::memcmp(edges.buffer.mapped, expected.data(), 30 * sizeof(EdgeVertex)), 0);
    const VkBuffer firstEdgeBuffer = edges.buffer.buffer;

    FillMeshBuffers& fills = renderer.uploadFillMesh("square", mesh);
    EXPECT_EQ(fills.vertexCount, 6u);
    ASSERT_EQ(fills.batches.size(), 1u);
    EXPECT_EQ(fills.batches[0].vertexCount, 6u);

    // The same mesh object and generation: nothing is rebuilt or retired.
    EXPECT_EQ(renderer.uploadEdgeMesh("square", mesh).buffer.buffer, firstEdgeBuffer);
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(lastSlot), 0u);

    // A new generation rebuilds; the old buffers wait for their slot to come round again.
    mesh.generation = 2;
    renderer.uploadEdgeMesh("square", mesh);
    renderer.uploadFillMesh("square", mesh);
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(lastSlot), 2u);
    renderer.beginFrameSlot(0);
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(lastSlot), 2u);
    renderer.beginFrameSlot(lastSlot);
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(lastSlot), 0u);

    // Another mesh object under the key rebuilds too; a mesh without edges or triangles has no buffer.
    const PreviewMesh empty;
    EdgeMeshBuffers& none = renderer.uploadEdgeMesh("square", empty);
    EXPECT_EQ(none.vertexCount, 0u);
    EXPECT_EQ(none.buffer.buffer, VK_NULL_HANDLE);
    FillMeshBuffers& noFill = renderer.uploadFillMesh("square", empty);
    EXPECT_EQ(noFill.buffer.buffer, VK_NULL_HANDLE);
    EXPECT_TRUE(noFill.batches.empty());

    // Buffers grow only: a smaller request keeps the buffer, a larger one replaces it.
    GpuBuffer buffer;
    renderer.createBuffer(buffer, 256);
    const VkBuffer grown = buffer.buffer;
    renderer.createBuffer(buffer, 100);
    EXPECT_EQ(buffer.buffer, grown);
    EXPECT_EQ(buffer.capacity, 256u);
    renderer.createBuffer(buffer, 512);
    EXPECT_EQ(buffer.capacity, 512u);
    renderer.destroyBuffer(buffer);
    EXPECT_EQ(buffer.capacity, 0u);

    gpu->window.waitIdle();
    renderer.shutdown();
}

TEST_F(RendererGpuTest, BufferPastTheDevicesLimitIsRefusedAndOneTheAllocatorRefusesThrowsItsLabel)
{
    KavroRenderer renderer;
    initializeRenderer(renderer);
    GpuBuffer buffer;
    renderer.createBuffer(buffer, 256);
    const VkBuffer kept = buffer.buffer;
    // Past the device's limits: refused before anything is made, and the buffer held so far stays.
    renderer.deviceLimits.maxMemoryAllocationSize = 1024;
    try {
        renderer.createBuffer(buffer, 4096, "test buffer");
        FAIL() << "a buffer past the device's limit was created";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "test buffer of 4096 bytes passes the device's maxMemoryAllocationSize of 1024 bytes");
    }
    EXPECT_EQ(buffer.buffer, kept);
    EXPECT_EQ(buffer.capacity, 256u);

    // Within the limits but far beyond any device's memory: the allocator refuses it, and the buffer
    // is left empty.
    renderer.deviceLimits = DeviceLimits{};
    try {
        renderer.createBuffer(buffer, uint64_t{1} << 50);
        FAIL() << "a buffer of 1 PiB was created";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "vmaCreateBuffer failed");
    }
    EXPECT_EQ(buffer.buffer, VK_NULL_HANDLE);
    EXPECT_EQ(buffer.capacity, 0u);
    // The renderer goes on: the next request that fits is served.
    renderer.createBuffer(buffer, 512);
    EXPECT_EQ(buffer.capacity, 512u);
    renderer.destroyBuffer(buffer);
    gpu->window.waitIdle();
    renderer.shutdown();
}

TEST_F(RendererGpuTest, AModelsPicturePastTheImageLimitLeavesItsMaterialUntextured)
{
    KavroRenderer renderer;
    initializeRenderer(renderer);
    PreviewMesh mesh = squareMesh();
    PreviewMaterial material;
    material.textureIndex = 0;
    mesh.materials = {material, material};
    mesh.textures = {PreviewTexture{"gltf-image-0", 40000, 4, std::vector<uint8_t>(size_t{40000} * 4 * 4, 255)}};
    mesh.materials[1].textureIndex = -1;
    CachedTexture* texture = reinterpret_cast<CachedTexture*>(1);
    recordFrame([&](VkCommandBuffer cb) { texture = renderer.uploadMaterialTexture("model", mesh, 0, cb, 0); });
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(renderer.materialTextureRefusal("model", mesh, 0),
              "picture of 40000 x 4 pixels passes the device's maxImageDimension2D of " +
                  std::to_string(renderer.deviceLimits.maxImageDimension2D) + " pixels");
    EXPECT_EQ(renderer.materialTextureRefusal("model", mesh, 1), ""); // no picture
    EXPECT_EQ(renderer.materialTextureRefusal("model", mesh, 2), ""); // no material
    AssetRecord model;
    model.name = "Model";
    model.type = AssetKind::Gltf;
    EXPECT_EQ(pictureNotDrawnMessage(model, "why"), "Cannot draw a picture of mesh asset 'Model': why");
    gpu->window.waitIdle();
    renderer.shutdown();
}
