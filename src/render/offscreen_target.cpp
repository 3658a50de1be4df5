// Creation, destruction and readback recording of offscreen targets.

#include "render/offscreen_target.hpp"

#include "render/renderer_result.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

void createTargetImage(VmaAllocator allocator, VkFormat format, uint32_t samples, VkImageUsageFlags usage,
                       uint32_t width, uint32_t height, const char* label, VkImage& image, VmaAllocation& allocation)
{
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = static_cast<VkSampleCountFlagBits>(samples);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    checkRendererResult(vmaCreateImage(allocator, &info, &allocationInfo, &image, &allocation, nullptr), label);
}

void createTargetView(VkDevice device, VkImage image, VkFormat format, VkImageAspectFlags aspect, const char* label,
                      VkImageView& view)
{
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    info.subresourceRange = {aspect, 0, 1, 0, 1};
    checkRendererResult(vkCreateImageView(device, &info, nullptr, &view), label);
}

void createReadbackBuffer(VmaAllocator allocator, VkDeviceSize size, const char* label, VkBuffer& buffer,
                          VmaAllocation& allocation, void*& mapped)
{
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = size;
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT;
    allocationInfo.usage = VMA_MEMORY_USAGE_GPU_TO_CPU;
    VmaAllocationInfo info{};
    checkRendererResult(vmaCreateBuffer(allocator, &bufferInfo, &allocationInfo, &buffer, &allocation, &info), label);
    mapped = info.pMappedData;
}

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

namespace {

void buildTarget(OffscreenTarget& target, const OffscreenTargetSpec& spec, VkFormat depthFormat, uint32_t width,
                 uint32_t height)
{
    const bool multisampled = spec.sampleCount > 1;
    const VkImageUsageFlags singleUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    createTargetImage(spec.allocator, spec.colorFormat, spec.sampleCount,
                      multisampled ? VkImageUsageFlags{VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT} : singleUsage, width,
                      height, spec.imageLabel, target.colorImage, target.colorAllocation);
    createTargetView(spec.device, target.colorImage, spec.colorFormat, VK_IMAGE_ASPECT_COLOR_BIT, spec.viewLabel,
                     target.colorView);
    if (multisampled) {
        createTargetImage(spec.allocator, spec.colorFormat, 1, singleUsage, width, height, spec.imageLabel,
                          target.resolveImage, target.resolveAllocation);
        createTargetView(spec.device, target.resolveImage, spec.colorFormat, VK_IMAGE_ASPECT_COLOR_BIT, spec.viewLabel,
                         target.resolveView);
    }
    createTargetImage(spec.allocator, depthFormat, spec.sampleCount, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, width,
                      height, spec.imageLabel, target.depthImage, target.depthAllocation);
    createTargetView(spec.device, target.depthImage, depthFormat, VK_IMAGE_ASPECT_DEPTH_BIT, spec.viewLabel,
                     target.depthView);
    createReadbackBuffer(spec.allocator, static_cast<VkDeviceSize>(width) * height * spec.bytesPerPixel,
                         spec.readbackLabel, target.readbackBuffer, target.readbackAllocation, target.readbackMapped);

    VkImageView withResolve[3] = {target.colorView, target.resolveView, target.depthView};
    VkImageView plain[2] = {target.colorView, target.depthView};
    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = spec.renderPass;
    framebufferInfo.attachmentCount = multisampled ? 3u : 2u;
    framebufferInfo.pAttachments = multisampled ? withResolve : plain;
    framebufferInfo.width = width;
    framebufferInfo.height = height;
    framebufferInfo.layers = 1;
    checkRendererResult(vkCreateFramebuffer(spec.device, &framebufferInfo, nullptr, &target.framebuffer),
                        spec.framebufferLabel);
    target.width = width;
    target.height = height;
}

} // namespace

VkFormat findOffscreenDepthFormat(VkPhysicalDevice physicalDevice)
{
    for (VkFormat candidate : {VK_FORMAT_D32_SFLOAT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D16_UNORM}) {
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(physicalDevice, candidate, &properties);
        if (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) return candidate;
    }
    return VK_FORMAT_UNDEFINED;
}

void createOffscreenTarget(OffscreenTarget& target, const OffscreenTargetSpec& spec, uint32_t width, uint32_t height)
{
    destroyOffscreenTarget(target, spec.device, spec.allocator);
    if (spec.renderPass == VK_NULL_HANDLE || spec.colorFormat == VK_FORMAT_UNDEFINED)
        throw std::runtime_error(spec.noRenderPassMessage);
    const VkFormat depthFormat = findOffscreenDepthFormat(spec.physicalDevice);
    if (depthFormat == VK_FORMAT_UNDEFINED) throw std::runtime_error(spec.noDepthFormatMessage);
    try {
        buildTarget(target, spec, depthFormat, width, height);
    } catch (...) {
        destroyOffscreenTarget(target, spec.device, spec.allocator);
        throw;
    }
}

void destroyOffscreenTarget(OffscreenTarget& target, VkDevice device, VmaAllocator allocator)
{
    if (device != VK_NULL_HANDLE) {
        if (target.framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device, target.framebuffer, nullptr);
        for (VkImageView view : {target.colorView, target.resolveView, target.depthView})
            if (view != VK_NULL_HANDLE) vkDestroyImageView(device, view, nullptr);
    }
    if (allocator != nullptr) {
        if (target.colorImage != VK_NULL_HANDLE) vmaDestroyImage(allocator, target.colorImage, target.colorAllocation);
        if (target.resolveImage != VK_NULL_HANDLE)
            vmaDestroyImage(allocator, target.resolveImage, target.resolveAllocation);
        if (target.depthImage != VK_NULL_HANDLE) vmaDestroyImage(allocator, target.depthImage, target.depthAllocation);
        if (target.readbackBuffer != VK_NULL_HANDLE)
            vmaDestroyBuffer(allocator, target.readbackBuffer, target.readbackAllocation);
    }
    target = OffscreenTarget{};
}

void recordOffscreenReadback(VkCommandBuffer commandBuffer, const OffscreenTarget& target)
{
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
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {target.width, target.height, 1};
    vkCmdCopyImageToBuffer(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.readbackBuffer, 1,
                           &region);
    recordHostReadBarrier(commandBuffer, target.readbackBuffer);
}

void beginOffscreenPass(VkCommandBuffer commandBuffer, VkRenderPass renderPass, const OffscreenTarget& target)
{
    // Colour (and resolve) cleared to transparent black, depth to 1.
    VkClearValue clears[3]{};
    const bool multisampled = target.resolveImage != VK_NULL_HANDLE;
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
    vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
    const VkRect2D scissor{{0, 0}, {target.width, target.height}};
    vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
}

} // namespace kavro_engine
