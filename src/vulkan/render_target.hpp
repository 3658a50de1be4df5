#pragma once

// A render target on a render pass: colour image (with the pass's samples), with multisampling a
// single-sampled resolve image, a depth image, their views and the framebuffer, and when asked a
// persistently mapped host buffer the picture is read back into. The thumbnail, screenshot,
// preview-pick and scene-layer targets are all this record.

#include "vulkan/vulkan_result.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>

namespace kavro_engine {

struct RenderTarget {
    VkImage colorImage = VK_NULL_HANDLE; // with the pass's samples
    VmaAllocation colorAllocation = nullptr;
    VkImageView colorView = VK_NULL_HANDLE;
    VkImage resolveImage = VK_NULL_HANDLE; // only with multisampling
    VmaAllocation resolveAllocation = nullptr;
    VkImageView resolveView = VK_NULL_HANDLE;
    VkImage depthImage = VK_NULL_HANDLE;
    VmaAllocation depthAllocation = nullptr;
    VkImageView depthView = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkBuffer readbackBuffer = VK_NULL_HANDLE; // only when the setup asks for read-back bytes
    VmaAllocation readbackAllocation = nullptr;
    void* readbackMapped = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

// What a target is built for, and the check and labels of its failures.
struct RenderTargetSetup {
    VkDevice device = VK_NULL_HANDLE;
    VmaAllocator allocator = nullptr;
    VkRenderPass renderPass = VK_NULL_HANDLE; // attachments [colour, resolve if multisampled, depth]
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    uint32_t sampleCount = 1;
    // Usage of the single-sampled picture besides colour attachment: a transfer source to read it
    // back, sampled to show it as a texture.
    VkImageUsageFlags pictureUsage = 0;
    VkDeviceSize readbackBytes = 0; // 0: no read-back buffer
    VkResultCheck check = checkRendererResult;
    const char* imageLabel = "";
    const char* viewLabel = "";
    const char* readbackLabel = "";
    const char* framebufferLabel = "";
};

// True when the target exists at this size.
bool renderTargetMatches(const RenderTarget& target, uint32_t width, uint32_t height);

// Destroys what the target holds, then builds it at width x height; any failure destroys what was
// built and passes the error on.
void createRenderTarget(RenderTarget& target, const RenderTargetSetup& setup, uint32_t width, uint32_t height);

// Destroys whatever exists and zeroes every member; safe to call twice.
void destroyRenderTarget(RenderTarget& target, VkDevice device, VmaAllocator allocator);

// The pieces of targets, and the images and views of sampled textures; each fails through check
// with its label. Images are 2D, one mip level and layer, optimal tiling, in
// device-local memory (dedicated blocks when allocationFlags say so).
void createTargetImage(VmaAllocator allocator, VkFormat format, uint32_t samples, VkImageUsageFlags usage,
                       uint32_t width, uint32_t height, VkResultCheck check, const char* label, VkImage& image,
                       VmaAllocation& allocation, VmaAllocationCreateFlags allocationFlags = 0);
void createTargetView(VkDevice device, VkImage image, VkFormat format, VkImageAspectFlags aspect, VkResultCheck check,
                      const char* label, VkImageView& view);

} // namespace kavro_engine
