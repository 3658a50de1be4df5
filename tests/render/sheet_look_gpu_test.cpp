// Draws a small scene through the renderer's own pipelines into an offscreen image and reads it
// back: the warm sheet, a red fill in a square and pencil edges around it. Checks that the whole
// 160-byte draw block reaches the shaders (fill progress sits past byte 128).

#include "render/kavro_renderer.hpp"
#include "render/vertex_formats.hpp"

#include "headless_gpu.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

using namespace kavro_engine;
using kavro_engine::test::checkVk;
using kavro_engine::test::HeadlessGpu;
using kavro_engine::test::testShaderDirectory;

namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 192;
constexpr VkFormat kFormat = VK_FORMAT_R8G8B8A8_UNORM;

struct Image {
    VkImage image = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    VkImageView view = VK_NULL_HANDLE;
};

Image createAttachment(KavroRenderer& renderer, VkFormat format, VkImageUsageFlags usage, VkImageAspectFlags aspect)
{
    Image result;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {kWidth, kHeight, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    VmaAllocationCreateInfo allocation{};
    allocation.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    checkVk(vmaCreateImage(renderer.allocator, &info, &allocation, &result.image, &result.allocation, nullptr),
            "vmaCreateImage");
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = result.image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format;
    viewInfo.subresourceRange = {aspect, 0, 1, 0, 1};
    checkVk(vkCreateImageView(renderer.device, &viewInfo, nullptr, &result.view), "vkCreateImageView");
    return result;
}

void destroyAttachment(KavroRenderer& renderer, Image& image)
{
    vkDestroyImageView(renderer.device, image.view, nullptr);
    vmaDestroyImage(renderer.allocator, image.image, image.allocation);
}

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
DrawPushConstants previewBlock()
{
    DrawPushConstants block;
    block.viewportWidth = kWidth;
    block.viewportHeight = kHeight;
    block.pixelsPerUnit = 0.36f * kHeight;
    block.halfWidth = kWidth / 2.0f;
    block.halfHeight = kHeight / 2.0f;
    block.drawProgress = 1.0f;
    block.edgeCount = FLT_MAX;
    block.strokeWidth = 0.03f;
    block.scaleZ = 1.0f;
    block.packedPositionZ = 1.25f;
    block.packedFillProgress = packFillProgress(1.0f, 1.0f, 0);
    block.depthScale = 0.99f + 2.0f;
    return block;
}

struct Pixel {
    uint8_t r, g, b, a;
};

} // namespace

TEST(SheetLookGpu, SheetFillAndEdgesReachTheImage)
{
    HeadlessGpu& gpu = kavro_engine::test::sharedGpu();
    KavroRenderer renderer;
    const VkRenderPass pass = gpu.createRenderPass(kFormat, 1);
    renderer.initialize(gpu.instance, gpu.physicalDevice, gpu.device, pass, kFormat, testShaderDirectory(), 1, 3);
    renderer.beginFrameSlot(0);

    Image color = createAttachment(renderer, kFormat,
                                   VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                                   VK_IMAGE_ASPECT_COLOR_BIT);
    Image depth = createAttachment(renderer, VK_FORMAT_D32_SFLOAT, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                   VK_IMAGE_ASPECT_DEPTH_BIT);
    const VkImageView views[] = {color.view, depth.view};
    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = pass;
    framebufferInfo.attachmentCount = 2;
    framebufferInfo.pAttachments = views;
    framebufferInfo.width = kWidth;
    framebufferInfo.height = kHeight;
    framebufferInfo.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    checkVk(vkCreateFramebuffer(gpu.device, &framebufferInfo, nullptr, &framebuffer), "vkCreateFramebuffer");

    // The sheet: two triangles over the target in the paper colour.
    const float w = kWidth;
    const float h = kHeight;
    const CanvasVertex sheet[6] = {{0, 0, 0.929f, 0.91f, 0.855f, 1, 0, 0, 0}, {w, 0, 0.929f, 0.91f, 0.855f, 1, 0, 0, 0},
                                   {w, h, 0.929f, 0.91f, 0.855f, 1, 0, 0, 0}, {0, 0, 0.929f, 0.91f, 0.855f, 1, 0, 0, 0},
                                   {w, h, 0.929f, 0.91f, 0.855f, 1, 0, 0, 0}, {0, h, 0.929f, 0.91f, 0.855f, 1, 0, 0, 0}};
    GpuBuffer& canvas = renderer.frameVertexBuffers[0];
    renderer.createBuffer(canvas, sizeof(sheet));
    std::memcpy(canvas.mapped, sheet, sizeof(sheet));
    vmaFlushAllocation(renderer.allocator, canvas.allocation, 0, sizeof(sheet));

    const PreviewMesh mesh = redSquare();
    FillMeshBuffers& fills = renderer.uploadFillMesh("square", mesh);
    EdgeMeshBuffers& edges = renderer.uploadEdgeMesh("square", mesh);
    const DrawPushConstants block = previewBlock();

    GpuBuffer readback;
    VkBufferCreateInfo readbackInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    readbackInfo.size = kWidth * kHeight * 4;
    readbackInfo.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VmaAllocationCreateInfo readbackAllocation{};
    readbackAllocation.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT;
    readbackAllocation.usage = VMA_MEMORY_USAGE_GPU_TO_CPU;
    VmaAllocationInfo mapped{};
    checkVk(vmaCreateBuffer(renderer.allocator, &readbackInfo, &readbackAllocation, &readback.buffer,
                            &readback.allocation, &mapped),
            "vmaCreateBuffer");

    gpu.submit([&](VkCommandBuffer cb) {
        VkClearValue clears[2]{};
        clears[1].depthStencil = {1.0f, 0};
        VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
        begin.renderPass = pass;
        begin.framebuffer = framebuffer;
        begin.renderArea = {{0, 0}, {kWidth, kHeight}};
        begin.clearValueCount = 2;
        begin.pClearValues = clears;
        vkCmdBeginRenderPass(cb, &begin, VK_SUBPASS_CONTENTS_INLINE);
        const VkViewport viewport{0, 0, w, h, 0, 1};
        const VkRect2D scissor{{0, 0}, {kWidth, kHeight}};
        vkCmdSetViewport(cb, 0, 1, &viewport);
        vkCmdSetScissor(cb, 0, 1, &scissor);
        const VkDeviceSize offset = 0;

        const float size[2] = {w, h};
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.canvasPipeline);
        vkCmdPushConstants(cb, renderer.canvasLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(size), size);
        vkCmdBindVertexBuffers(cb, 0, 1, &canvas.buffer, &offset);
        vkCmdDraw(cb, 6, 1, 0, 0);

        const VkShaderStageFlags stages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.fillPipeline);
        vkCmdPushConstants(cb, renderer.fillLayout, stages, 0, sizeof(block), &block);
        vkCmdBindVertexBuffers(cb, 0, 1, &fills.buffer.buffer, &offset);
        for (const FillBatch& batch : fills.batches)
            vkCmdDraw(cb, static_cast<uint32_t>(batch.vertexCount), 1, static_cast<uint32_t>(batch.firstVertex), 0);

        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.edgePipeline);
        vkCmdPushConstants(cb, renderer.edgeLayout, stages, 0, sizeof(block), &block);
        vkCmdBindVertexBuffers(cb, 0, 1, &edges.buffer.buffer, &offset);
        vkCmdDraw(cb, static_cast<uint32_t>(edges.vertexCount), 1, 0, 0);
        vkCmdEndRenderPass(cb);

        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {kWidth, kHeight, 1};
        vkCmdCopyImageToBuffer(cb, color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &region);
    });
    vmaInvalidateAllocation(renderer.allocator, readback.allocation, 0, VK_WHOLE_SIZE);
    const auto* pixels = static_cast<const Pixel*>(mapped.pMappedData);
    auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kWidth + x]; };

    // Paper: warm (red over green over blue), light.
    const Pixel corner = at(5, 5);
    EXPECT_GT(corner.r, 200);
    EXPECT_GT(corner.r, corner.b + 10);
    EXPECT_GE(corner.g, corner.b);
    // Fill: the red material over the paper in the middle of the square.
    const Pixel middle = at(kWidth / 2 + 10, kHeight / 2 + 7);
    EXPECT_GT(middle.r, middle.g + 60);
    // Edges: the square's left side runs at x = 128 - 69; graphite darkens the paper there.
    int darkest = 255;
    for (uint32_t x = 54; x < 64; ++x) darkest = std::min<int>(darkest, at(x, kHeight / 2 + 20).g);
    EXPECT_LT(darkest, corner.g - 40);

    if (::testing::Test::HasFailure() || std::filesystem::exists("sheet_look_keep")) {
        // Kept for a look when the test fails (or when asked for with a marker file).
        FILE* out = std::fopen("sheet_look.ppm", "wb");
        if (out) {
            std::fprintf(out, "P6 %u %u 255\n", kWidth, kHeight);
            for (uint32_t i = 0; i < kWidth * kHeight; ++i) std::fwrite(&pixels[i], 1, 3, out);
            std::fclose(out);
        }
    }

    vmaDestroyBuffer(renderer.allocator, readback.buffer, readback.allocation);
    vkDestroyFramebuffer(gpu.device, framebuffer, nullptr);
    destroyAttachment(renderer, color);
    destroyAttachment(renderer, depth);
    renderer.shutdown();
}
