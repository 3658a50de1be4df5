// Creation and destruction of render targets and their pieces.

#include "vulkan/render_target.hpp"

#include "vulkan/mapped_buffer.hpp"
#include "vulkan/sample_count.hpp"

namespace kavro_engine {

// Builds a render target piece by piece into one record and tears it down again.
// createRenderTarget empties the record, then buildTarget fills it: images before their views, and
// views before the framebuffer that refers to them. Handles are stored in the record as the steps
// succeed, so when a later step throws, destroyRenderTarget finds what exists by looking for
// non-null handles. Width and height are stored last, and renderTargetMatches compares them only
// when there is a framebuffer.
void createTargetImage(VmaAllocator allocator, VkFormat format, uint32_t samples, VkImageUsageFlags usage,
                       uint32_t width, uint32_t height, VkResultCheck check, const char* label, VkImage& image,
                       VmaAllocation& allocation, VmaAllocationCreateFlags allocationFlags)
{
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    // Throws before anything is created when samples is not a power of two from 1 to 64.
    info.samples = sampleCountBit(samples);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The image starts without defined contents, so its first use must move it out of this layout,
    // through a render pass or a barrier.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.flags = allocationFlags;
    allocationInfo.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    // VMA creates the image, allocates its memory and binds the two in one call, which is why
    // image and allocation are later released together by vmaDestroyImage.
    check(vmaCreateImage(allocator, &info, &allocationInfo, &image, &allocation, nullptr), label);
}

void createTargetView(VkDevice device, VkImage image, VkFormat format, VkImageAspectFlags aspect, VkResultCheck check,
                      const char* label, VkImageView& view)
{
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    // Vulkan accepts only identity swizzles on a view used as a framebuffer attachment.
    info.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY};
    // Mip level 0 and layer 0, one of each: all that createTargetImage makes.
    info.subresourceRange = {aspect, 0, 1, 0, 1};
    check(vkCreateImageView(device, &info, nullptr, &view), label);
}

namespace {

// Expects an emptied record, since it overwrites handles without releasing them. On a throw it
// leaves the pieces built so far for createRenderTarget to destroy.
void buildTarget(RenderTarget& target, const RenderTargetSetup& setup, uint32_t width, uint32_t height)
{
    const bool multisampled = setup.sampleCount > 1;
    const VkImageUsageFlags pictureUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | setup.pictureUsage;
    // The caller's extra usage goes to the image that ends up holding the finished picture. With 1
    // sample that is colorImage itself; with 4 samples colorImage is only drawn into and
    // resolveImage gets pictureUsage.
    createTargetImage(setup.allocator, setup.colorFormat, setup.sampleCount,
                      multisampled ? VkImageUsageFlags{VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT} : pictureUsage, width,
                      height, setup.check, setup.imageLabel, target.colorImage, target.colorAllocation);
    createTargetView(setup.device, target.colorImage, setup.colorFormat, VK_IMAGE_ASPECT_COLOR_BIT, setup.check,
                     setup.viewLabel, target.colorView);
    if (multisampled) {
        // A resolve attachment must have one sample and the format of the colour attachment it
        // resolves.
        createTargetImage(setup.allocator, setup.colorFormat, 1, pictureUsage, width, height, setup.check,
                          setup.imageLabel, target.resolveImage, target.resolveAllocation);
        createTargetView(setup.device, target.resolveImage, setup.colorFormat, VK_IMAGE_ASPECT_COLOR_BIT, setup.check,
                         setup.viewLabel, target.resolveView);
    }
    // Depth takes the sample count of the colour image, because the two are used together in one
    // pass.
    createTargetImage(setup.allocator, setup.depthFormat, setup.sampleCount,
                      VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, width, height, setup.check, setup.imageLabel,
                      target.depthImage, target.depthAllocation);
    createTargetView(setup.device, target.depthImage, setup.depthFormat, VK_IMAGE_ASPECT_DEPTH_BIT, setup.check,
                     setup.viewLabel, target.depthView);
    if (setup.readbackBytes > 0) {
        const MappedBuffer readback =
            createMappedBuffer(setup.allocator, setup.readbackBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                               VMA_MEMORY_USAGE_GPU_TO_CPU, setup.check, setup.readbackLabel);
        // The mapped pointer belongs to this allocation and is valid only until the buffer is
        // destroyed.
        target.readbackBuffer = readback.buffer;
        target.readbackAllocation = readback.allocation;
        target.readbackMapped = readback.mapped;
    }

    // A view's position is its attachment index in the render pass: depth is index 2 with a
    // resolve view and index 1 without.
    const VkImageView withResolve[3] = {target.colorView, target.resolveView, target.depthView};
    const VkImageView plain[2] = {target.colorView, target.depthView};
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = setup.renderPass;
    info.attachmentCount = multisampled ? 3u : 2u;
    info.pAttachments = multisampled ? withResolve : plain;
    info.width = width;
    info.height = height;
    info.layers = 1;
    setup.check(vkCreateFramebuffer(setup.device, &info, nullptr, &target.framebuffer), setup.framebufferLabel);
    target.width = width;
    target.height = height;
}

} // namespace

// An emptied record matches no size, not even 0 x 0, because its framebuffer is null.
bool renderTargetMatches(const RenderTarget& target, uint32_t width, uint32_t height)
{
    return target.framebuffer != VK_NULL_HANDLE && target.width == width && target.height == height;
}

void createRenderTarget(RenderTarget& target, const RenderTargetSetup& setup, uint32_t width, uint32_t height)
{
    // The old pieces are destroyed at once, so the GPU must have finished all work that uses them.
    destroyRenderTarget(target, setup.device, setup.allocator);
    try {
        buildTarget(target, setup, width, height);
    } catch (...) {
        // The caller is left with an empty record, not the earlier target, so renderTargetMatches
        // is false until a later build succeeds.
        destroyRenderTarget(target, setup.device, setup.allocator);
        throw;
    }
}

void destroyRenderTarget(RenderTarget& target, VkDevice device, VmaAllocator allocator)
{
    if (device != VK_NULL_HANDLE) {
        // Users go before what they use: the framebuffer first, then the views, then the images.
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
    // Nulling the handles makes a second call find nothing to destroy, and it drops
    // readbackMapped, which went away with its buffer.
    target = RenderTarget{};
}

} // namespace kavro_engine
