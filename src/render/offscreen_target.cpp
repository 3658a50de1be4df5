// The pass and read-back recording of offscreen targets.

#include "render/offscreen_target.hpp"

namespace kavro_engine {

// Records the two ends of an offscreen draw into a command buffer. The read-back has to come after
// the pass has ended, because it starts from the image layout the pass leaves behind. Its barriers
// chain the steps: colour writes finish before the copy reads the image, and the copy finishes
// before the host reads the buffer. The host must still wait for the submitted work, for example
// on a fence, before it reads the bytes.
void recordHostReadBarrier(VkCommandBuffer commandBuffer, VkBuffer buffer)
{
    VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer;
    barrier.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                         &barrier, 0, nullptr);
}

void recordOffscreenReadback(VkCommandBuffer commandBuffer, const RenderTarget& target)
{
    // vkCmdCopyImageToBuffer accepts only single-sampled images, so a multisampled colour image
    // cannot be the source.
    const VkImage image = target.resolveImage != VK_NULL_HANDLE ? target.resolveImage : target.colorImage;
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR; // the main render pass's final layout
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         0, 0, nullptr, 0, nullptr, 1, &barrier);
    // Row length and image height stay 0, which means tightly packed rows: the bytes hold no
    // padding between them.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {target.width, target.height, 1};
    vkCmdCopyImageToBuffer(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.readbackBuffer, 1,
                           &region);
    recordHostReadBarrier(commandBuffer, target.readbackBuffer);
}

void beginOffscreenPass(VkCommandBuffer commandBuffer, VkRenderPass renderPass, const RenderTarget& target)
{
    // Colour (and resolve) cleared to transparent black, depth to 1.
    VkClearValue clears[3]{};
    const bool multisampled = target.resolveImage != VK_NULL_HANDLE;
    // Clear values are matched by attachment index. Depth is attachment 1 after the colour image,
    // but moves to 2 when the resolve image sits between them.
    clears[multisampled ? 2 : 1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = renderPass;
    begin.framebuffer = target.framebuffer;
    begin.renderArea = {{0, 0}, {target.width, target.height}};
    begin.clearValueCount = multisampled ? 3u : 2u;
    begin.pClearValues = clears;
    vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(target.width), static_cast<float>(target.height),
                              0.0f, 1.0f};
    // Pipelines with dynamic viewport and scissor take both from the command buffer, so they must
    // be set before the first draw.
    vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
    const VkRect2D scissor{{0, 0}, {target.width, target.height}};
    vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
}

} // namespace kavro_engine
