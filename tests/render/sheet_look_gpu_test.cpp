// Draws a small scene through the renderer's own pipelines into an offscreen image and reads it
// back: the warm sheet, a red fill in a square and pencil edges around it. Checks that the whole
// 160-byte draw block reaches the shaders: its view part through the view's uniform block, the rest
// pushed with the draw (fill progress sits past byte 128).

#include "render/kavro_renderer.hpp"
#include "render/vertex_formats.hpp"

#include "renderer_gpu_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

using namespace kavro_engine;
using kavro_engine::test::FrameReadback;
using kavro_engine::test::RendererGpuTest;

namespace {

PreviewMesh redSquare()
{
    PreviewMesh mesh;
    mesh.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    PreviewMaterial red;
    red.baseColor = {0.85f, 0.2f, 0.15f, 1.0f};
    mesh.materials = {red};
    mesh.triangleMaterials = {0, 0};
    mesh.generation = 1;
    return mesh;
}

// The preview writers' block for a square of half size 1 drawn at scale 1.
DrawPushConstants previewBlock(float width, float height)
{
    DrawPushConstants block;
    block.viewportWidth = width;
    block.viewportHeight = height;
    block.pixelsPerUnit = 0.36f * std::min(width, height);
    block.halfWidth = width / 2.0f;
    block.halfHeight = height / 2.0f;
    block.drawProgress = 1.0f;
    block.edgeCount = FLT_MAX;
    block.strokeWidth = 0.03f;
    block.scaleZ = 1.0f;
    block.packedPositionZ = 1.25f;
    block.packedFillProgress = packFillProgress(1.0f, 1.0f, 0);
    block.depthScale = 0.99f + 2.0f;
    return block;
}

} // namespace

TEST_F(RendererGpuTest, SheetFillAndEdgesReachTheImage)
{
    KavroRenderer renderer;
    initializeRenderer(renderer);
    renderer.beginFrameSlot(0);
    const auto width = static_cast<uint32_t>(gpu->window.imguiWindow.Width);
    const auto height = static_cast<uint32_t>(gpu->window.imguiWindow.Height);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    // The sheet: two triangles over the target in the paper colour.
    CanvasVertex paper;
    paper.r = 0.929f;
    paper.g = 0.91f;
    paper.b = 0.855f;
    paper.a = 1.0f;
    CanvasVertex sheet[6] = {paper, paper, paper, paper, paper, paper};
    const float corners[6][2] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 6; ++i) {
        sheet[i].x = corners[i][0];
        sheet[i].y = corners[i][1];
    }
    GpuBuffer& canvas = renderer.frameVertexBuffers[0];
    renderer.createBuffer(canvas, sizeof(sheet));
    std::memcpy(canvas.mapped, sheet, sizeof(sheet));
    vmaFlushAllocation(renderer.allocator, canvas.allocation, 0, sizeof(sheet));

    const PreviewMesh mesh = redSquare();
    FillMeshBuffers& fills = renderer.uploadFillMesh("square", mesh);
    EdgeMeshBuffers& edges = renderer.uploadEdgeMesh("square", mesh);
    const DrawPushConstants block = previewBlock(w, h);
    const UniformSlice view = renderer.writeDrawView(block);

    const FrameReadback frame = gpu->readBackFrame([&](VkCommandBuffer cb) {
        const VkViewport viewport{0, 0, w, h, 0, 1};
        const VkRect2D scissor{{0, 0}, {width, height}};
        vkCmdSetViewport(cb, 0, 1, &viewport);
        vkCmdSetScissor(cb, 0, 1, &scissor);
        const VkDeviceSize offset = 0;

        const float size[2] = {w, h};
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.canvasPipeline);
        vkCmdPushConstants(cb, renderer.canvasLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(size), size);
        vkCmdBindVertexBuffers(cb, 0, 1, &canvas.buffer, &offset);
        vkCmdDraw(cb, 6, 1, 0, 0);

        renderer.bindDrawView(cb, view);
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.fillPipeline);
        renderer.pushDrawBlock(cb, renderer.fillLayout, block);
        vkCmdBindVertexBuffers(cb, 0, 1, &fills.buffer.buffer, &offset);
        for (const FillBatch& batch : fills.batches)
            vkCmdDraw(cb, static_cast<uint32_t>(batch.vertexCount), 1, static_cast<uint32_t>(batch.firstVertex), 0);

        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.edgePipeline);
        renderer.pushDrawBlock(cb, renderer.edgeLayout, block);
        vkCmdBindVertexBuffers(cb, 0, 1, &edges.buffer.buffer, &offset);
        vkCmdDraw(cb, static_cast<uint32_t>(edges.vertexCount), 1, 0, 0);
    });
    ASSERT_EQ(frame.width, static_cast<int>(width));

    // Paper: warm (red over green over blue), light.
    const auto corner = frame.pixel(5, 5);
    EXPECT_GT(corner[0], 200);
    EXPECT_GT(corner[0], corner[2] + 10);
    EXPECT_GE(corner[1], corner[2]);
    // Fill: the red material over the paper in the middle of the square.
    const auto middle = frame.pixel(static_cast<int>(width / 2 + 10), static_cast<int>(height / 2 + 7));
    EXPECT_GT(middle[0], middle[1] + 60);
    // Edges: the square's left side runs at half width minus one world unit; graphite darkens it.
    const int left = static_cast<int>(w / 2.0f - block.pixelsPerUnit);
    int darkest = 255;
    for (int x = left - 5; x <= left + 5; ++x)
        darkest = std::min<int>(darkest, frame.pixel(x, static_cast<int>(height / 2 + 20))[1]);
    EXPECT_LT(darkest, corner[1] - 40);

    if (::testing::Test::HasFailure() || std::filesystem::exists("sheet_look_keep")) {
        // Kept for a look when the test fails (or when asked for with a marker file).
        FILE* out = std::fopen("sheet_look.ppm", "wb");
        if (out) {
            std::fprintf(out, "P6 %u %u 255\n", width, height);
            for (size_t i = 0; i < frame.rgba.size(); i += 4)
                std::fwrite(&frame.rgba[i], 1, 3, out);
            std::fclose(out);
        }
    }
    gpu->window.waitIdle();
    renderer.shutdown();
}
