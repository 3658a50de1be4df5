// The CPU scene geometry drawn through the renderer's canvas pipeline and read back from the
// window: pencil strokes of a traced picture over the sheet, the tip marker and the move gizmo.

#include "render/editor_overlays.hpp"
#include "render/hand_drawn_strokes.hpp"
#include "render/kavro_renderer.hpp"

#include "renderer_gpu_fixture.hpp"
#include "support/png_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kavro_engine;
using kavro_engine::test::FrameReadback;
using kavro_engine::test::RendererGpuTest;

namespace {

// A traced wave across the middle of the sheet and a closed loop below it.
PreviewMesh tracedDrawing()
{
    PreviewMesh mesh;
    mesh.rasterWidth = 1;
    mesh.rasterHeight = 1;
    mesh.rasterPixels = {0xffffffffu};
    Polyline wave;
    for (int i = 0; i <= 40; ++i) {
        const float x = -1.6f + 0.08f * static_cast<float>(i);
        wave.push_back({x, 0.25f * std::sin(x * 3.0f)});
    }
    Polyline loop;
    for (int i = 0; i <= 32; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 32.0f;
        loop.push_back({0.6f * std::cos(a), -0.8f + 0.3f * std::sin(a)});
    }
    mesh.polylines = {wave, loop};
    return mesh;
}

std::vector<CanvasVertex> sheetQuad(float w, float h)
{
    const CanvasVertex paper{0, 0, 0.929f, 0.91f, 0.855f, 1.0f, 0, 0, 0};
    std::vector<CanvasVertex> sheet(6, paper);
    const float corners[6][2] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
    for (size_t i = 0; i < 6; ++i) {
        sheet[i].x = corners[i][0];
        sheet[i].y = corners[i][1];
    }
    return sheet;
}

int brightness(const std::array<uint8_t, 4>& p)
{
    return p[0] + p[1] + p[2];
}

} // namespace

TEST_F(RendererGpuTest, StrokesTipMarkerAndGizmoReachTheImage)
{
    KavroRenderer renderer;
    initializeRenderer(renderer);
    renderer.beginFrameSlot(0);
    const float w = static_cast<float>(gpu->window.imguiWindow.Width);
    const float h = static_cast<float>(gpu->window.imguiWindow.Height);

    ViewportRect rect;
    rect.width = w;
    rect.height = h;
    rect.valid = true;
    const DrawView view{makeViewConstants(rect), {}};

    const PreviewMesh mesh = tracedDrawing();
    RenderObjectSnapshot snapshot;
    snapshot.id = "object-drawing";
    snapshot.drawProgress = 0.8f;
    snapshot.draw.strokeWidth = 0.006f;
    snapshot.draw.jitter = 0.002f;
    SceneEvaluation evaluation;
    evaluation.showCurrentStrokePoint = true;
    evaluation.gizmoVisible = true;
    evaluation.gizmoMode = 1;
    evaluation.gizmoPosition = {1.2f, 0.6f};

    std::vector<CanvasVertex> vertices = sheetQuad(w, h);
    const StrokeContext context = makeStrokeContext(snapshot, mesh, 1.0f, &view);
    DrawingTipSearch tip;
    emitRasterTraceStrokes(vertices, context, evaluation, tip);
    ASSERT_TRUE(tip.drawingActive);
    writeDrawingTip(evaluation, tip);
    emitEditorOverlays(vertices, evaluation, view);

    GpuBuffer& buffer = renderer.frameVertexBuffers[0];
    const size_t bytes = vertices.size() * sizeof(CanvasVertex);
    renderer.createBuffer(buffer, bytes);
    std::memcpy(buffer.mapped, vertices.data(), bytes);
    vmaFlushAllocation(renderer.allocator, buffer.allocation, 0, bytes);

    const FrameReadback frame = gpu->readBackFrame([&](VkCommandBuffer cb) {
        const VkViewport viewport{0, 0, w, h, 0, 1};
        const VkRect2D scissor{{0, 0}, {static_cast<uint32_t>(w), static_cast<uint32_t>(h)}};
        vkCmdSetViewport(cb, 0, 1, &viewport);
        vkCmdSetScissor(cb, 0, 1, &scissor);
        const float size[2] = {w, h};
        const VkDeviceSize offset = 0;
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.canvasPipeline);
        vkCmdPushConstants(cb, renderer.canvasLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(size), size);
        vkCmdBindVertexBuffers(cb, 0, 1, &buffer.buffer, &offset);
        vkCmdDraw(cb, static_cast<uint32_t>(vertices.size()), 1, 0, 0);
    });

    const auto at = [&](Vec2 world) {
        const Vec2 p = worldToScreen(view, world);
        return frame.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    const auto paper = frame.pixel(3, static_cast<int>(h) - 3);
    // Graphite darkens the start of the wave, which is drawn; its far end is not drawn yet.
    const float startX = -1.6f + 0.08f * 2.0f;
    EXPECT_LT(brightness(at({startX, 0.25f * std::sin(startX * 3.0f)})), brightness(paper) - 60);
    EXPECT_EQ(brightness(at({1.6f, 0.25f * std::sin(1.6f * 3.0f)})), brightness(paper));
    // The gizmo's x handle is red halfway along, its centre cross white.
    const Vec2 origin = worldToScreen(view, evaluation.gizmoPosition);
    const auto handle = frame.pixel(static_cast<int>(origin.x + 48.0f), static_cast<int>(origin.y));
    EXPECT_GT(handle[0], handle[1] + 100);
    // The tip marker's core is cyan.
    const Vec2 tipPixel = worldToScreen(view, tip.activeTip);
    const auto marker = frame.pixel(static_cast<int>(tipPixel.x), static_cast<int>(tipPixel.y));
    EXPECT_GT(marker[2], marker[0] + 100);

    if (::testing::Test::HasFailure() || std::filesystem::exists("scene_geometry_keep")) {
        // Kept for a look when the test fails (or when asked for with a marker file).
        test::RgbaPicture picture(frame.width, frame.height, test::kWhite);
        picture.pixels = frame.rgba;
        test::writePngFixture("scene_geometry.png", picture);
    }
    gpu->window.waitIdle();
    renderer.shutdown();
}
