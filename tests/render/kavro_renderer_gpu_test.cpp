// KavroRenderer on a real device: initialisation, MSAA rebuild, repeated shutdown, a missing
// shader, and the mesh caches with their frame-slot retirement.

#include "render/kavro_renderer.hpp"

#include "headless_gpu.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace kavro_engine;
using kavro_engine::test::HeadlessGpu;
using kavro_engine::test::testShaderDirectory;

namespace {

constexpr VkFormat kColorFormat = VK_FORMAT_R8G8B8A8_UNORM;

void initializeRenderer(KavroRenderer& renderer, HeadlessGpu& gpu, const std::filesystem::path& shaders,
                        uint32_t slots = 3)
{
    renderer.initialize(gpu.instance, gpu.physicalDevice, gpu.device, gpu.createRenderPass(kColorFormat, 1),
                        kColorFormat, shaders, 1, slots);
}

std::vector<VkPipeline> allPipelines(const KavroRenderer& r)
{
    return {r.canvasPipeline,       r.fillPipeline,        r.fillPipelineCulled, r.modelFillPipeline,
            r.modelFillPipelineCulled, r.edgePipeline,     r.gizmoPipeline,      r.texturePipeline,
            r.depthContourPipeline, r.pickPipeline,        r.pickPipelineCulled};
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

TEST(KavroRendererGpu, InitialiseRebuildWithFourSamplesAndShutDownTwice)
{
    HeadlessGpu gpu;
    KavroRenderer renderer;
    renderer.shutdown(); // never initialised: nothing happens
    initializeRenderer(renderer, gpu, testShaderDirectory());

    for (VkPipeline pipeline : allPipelines(renderer)) EXPECT_NE(pipeline, VK_NULL_HANDLE);
    EXPECT_NE(renderer.pickRenderPass, VK_NULL_HANDLE);
    EXPECT_NE(renderer.pickDepthFormat, VK_FORMAT_UNDEFINED);
    EXPECT_EQ(renderer.frameVertexBuffers.size(), 3u);
    EXPECT_NE(renderer.textureCache.descriptorSetLayout, VK_NULL_HANDLE);

    const VkPipeline oldFill = renderer.fillPipeline;
    renderer.rebuildPipelines(gpu.createRenderPass(kColorFormat, 4), kColorFormat, 4);
    EXPECT_EQ(renderer.sampleCount, 4u);
    for (VkPipeline pipeline : allPipelines(renderer)) EXPECT_NE(pipeline, VK_NULL_HANDLE);
    (void)oldFill; // handles may be reused by the driver; the rebuild's success is what matters

    renderer.shutdown();
    EXPECT_EQ(renderer.device, VK_NULL_HANDLE);
    EXPECT_EQ(renderer.allocator, nullptr);
    for (VkPipeline pipeline : allPipelines(renderer)) EXPECT_EQ(pipeline, VK_NULL_HANDLE);
    EXPECT_EQ(renderer.frameVertexBuffers.size(), 3u);
    renderer.shutdown();
    renderer.rebuildPipelines(VK_NULL_HANDLE, kColorFormat, 1); // without a device: nothing
}

TEST(KavroRendererGpu, MissingPickShaderFailsAfterEveryOtherPipeline)
{
    HeadlessGpu gpu;
    kavro_engine::test::TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(testShaderDirectory())) {
        if (entry.path().filename() != "kavro_pick.frag.spv")
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
    }
    KavroRenderer renderer;
    try {
        initializeRenderer(renderer, gpu, dir.path());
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

TEST(KavroRendererGpu, MeshCachesRebuildOnlyOnChangeAndRetireByFrameSlot)
{
    HeadlessGpu gpu;
    KavroRenderer renderer;
    initializeRenderer(renderer, gpu, testShaderDirectory(), 4);
    renderer.beginFrameSlot(3);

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
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(3), 0u);

    // A new generation rebuilds; the old buffers wait for slot 3 to come round (not slot 0).
    mesh.generation = 2;
    renderer.uploadEdgeMesh("square", mesh);
    renderer.uploadFillMesh("square", mesh);
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(3), 2u);
    renderer.beginFrameSlot(0);
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(3), 2u);
    renderer.beginFrameSlot(3);
    EXPECT_EQ(renderer.retiredBuffers.pendingCount(3), 0u);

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

    vkDeviceWaitIdle(gpu.device);
    renderer.shutdown();
}
