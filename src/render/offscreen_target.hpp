#pragma once

// An offscreen colour target on the window's main render pass with a host-visible readback
// buffer: the picture of a thumbnail or a screenshot is drawn into it, resolved when the pass is
// multisampled, and copied into the buffer for the CPU.

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>

namespace kavro_engine {

struct OffscreenTarget {
    VkImage colorImage = VK_NULL_HANDLE;
    VmaAllocation colorAllocation = nullptr;
    VkImageView colorView = VK_NULL_HANDLE;
    VkImage resolveImage = VK_NULL_HANDLE; // only with multisampling
    VmaAllocation resolveAllocation = nullptr;
    VkImageView resolveView = VK_NULL_HANDLE;
    VkImage depthImage = VK_NULL_HANDLE;
    VmaAllocation depthAllocation = nullptr;
    VkImageView depthView = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkBuffer readbackBuffer = VK_NULL_HANDLE;
    VmaAllocation readbackAllocation = nullptr;
    void* readbackMapped = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The device and pass a target is built for, and the labels of its failures.
struct OffscreenTargetSpec {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VmaAllocator allocator = nullptr;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    uint32_t sampleCount = 1;
    uint32_t bytesPerPixel = 4;
    const char* noRenderPassMessage = "";
    const char* noDepthFormatMessage = "";
    const char* imageLabel = "";
    const char* viewLabel = "";
    const char* readbackLabel = "";
    const char* framebufferLabel = "";
};

// The first of D32_SFLOAT, D24_UNORM_S8_UINT and D16_UNORM usable as an optimal-tiling depth
// attachment, or VK_FORMAT_UNDEFINED.
VkFormat findOffscreenDepthFormat(VkPhysicalDevice physicalDevice);

// Builds a width x height target; any failure destroys what was built and throws.
void createOffscreenTarget(OffscreenTarget& target, const OffscreenTargetSpec& spec, uint32_t width, uint32_t height);
// Destroys whatever exists and zeroes every member.
void destroyOffscreenTarget(OffscreenTarget& target, VkDevice device, VmaAllocator allocator);

// The pieces of offscreen targets; each throws its label followed by " failed". Images are 2D,
// one mip level and layer, optimal tiling, in device-local memory; the readback buffer is a
// persistently mapped transfer destination in host memory.
void createTargetImage(VmaAllocator allocator, VkFormat format, uint32_t samples, VkImageUsageFlags usage,
                       uint32_t width, uint32_t height, const char* label, VkImage& image, VmaAllocation& allocation);
void createTargetView(VkDevice device, VkImage image, VkFormat format, VkImageAspectFlags aspect, const char* label,
                      VkImageView& view);
void createReadbackBuffer(VmaAllocator allocator, VkDeviceSize size, const char* label, VkBuffer& buffer,
                          VmaAllocation& allocation, void*& mapped);
// Makes a copy into the buffer visible to host reads once the work has completed.
void recordHostReadBarrier(VkCommandBuffer commandBuffer, VkBuffer buffer);

// Begins the main render pass on the whole target (colour cleared to transparent black, depth to
// 1) and sets the viewport and scissor to the whole target.
void beginOffscreenPass(VkCommandBuffer commandBuffer, VkRenderPass renderPass, const OffscreenTarget& target);

// After the pass: makes the single-sampled image (the colour image, or the resolve image with
// multisampling) a transfer source and copies it into the readback buffer.
void recordOffscreenReadback(VkCommandBuffer commandBuffer, const OffscreenTarget& target);

} // namespace kavro_engine
