// The scene layer: its render pass, images, framebuffer and texture, and its pass.

#include "render/scene_layer.hpp"

#include "render/offscreen_target.hpp"
#include "render/renderer_result.hpp"

#include <stdexcept>
#include <vector>

namespace kavro_engine {

namespace {

VkAttachmentDescription attachment(VkFormat format, uint32_t samples, VkAttachmentLoadOp load,
                                   VkAttachmentStoreOp store, VkImageLayout finalLayout)
{
    VkAttachmentDescription description{};
    description.format = format;
    description.samples = static_cast<VkSampleCountFlagBits>(samples);
    description.loadOp = load;
    description.storeOp = store;
    description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    description.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    description.finalLayout = finalLayout;
    return description;
}

// Attachments, references, sample counts and the dependency as the window's main pass has them, so
// the renderer's pipelines are compatible; the picture ends as a colour attachment and the barrier
// after the pass makes it a texture.
void createLayerRenderPass(SceneLayer& layer, VkDevice device, VkFormat depthFormat)
{
    const bool multisampled = layer.sampleCount > 1;
    std::vector<VkAttachmentDescription> attachments;
    if (multisampled) {
        attachments.push_back(attachment(layer.colorFormat, layer.sampleCount, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                         VK_ATTACHMENT_STORE_OP_DONT_CARE, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
        attachments.push_back(attachment(layer.colorFormat, 1, VK_ATTACHMENT_LOAD_OP_DONT_CARE,
                                         VK_ATTACHMENT_STORE_OP_STORE, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
    } else {
        attachments.push_back(attachment(layer.colorFormat, 1, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                         VK_ATTACHMENT_STORE_OP_STORE, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
    }
    attachments.push_back(attachment(depthFormat, layer.sampleCount, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                     VK_ATTACHMENT_STORE_OP_DONT_CARE,
                                     VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL));

    const VkAttachmentReference colorReference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference resolveReference{1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference depthReference{static_cast<uint32_t>(attachments.size() - 1),
                                               VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorReference;
    subpass.pResolveAttachments = multisampled ? &resolveReference : nullptr;
    subpass.pDepthStencilAttachment = &depthReference;

    // The main pass's one dependency: render passes are compatible only with identical dependencies.
    // The barriers around the pass order it against the frames before and after.
    VkSubpassDependency dependency{};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstStageMask =
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependency.srcAccessMask = 0;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;

    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;
    checkRendererResult(vkCreateRenderPass(device, &info, nullptr, &layer.renderPass),
                        "vkCreateRenderPass scene layer");
}

void createSampledView(SceneLayer& layer, VkDevice device, VkImage picture)
{
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = picture;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = layer.colorFormat;
    // The scene's alpha is no coverage: the GUI shows the picture opaque, as the window showed it.
    info.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_ONE};
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    checkRendererResult(vkCreateImageView(device, &info, nullptr, &layer.sampledView),
                        "vkCreateImageView scene layer texture");
}

void createTextureObjects(SceneLayer& layer, const SceneLayerSpec& spec)
{
    if (layer.sampler == VK_NULL_HANDLE) {
        VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        info.magFilter = VK_FILTER_NEAREST;
        info.minFilter = VK_FILTER_NEAREST;
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
        checkRendererResult(vkCreateSampler(spec.device, &info, nullptr, &layer.sampler),
                            "vkCreateSampler scene layer");
    }
    if (layer.descriptorPool == VK_NULL_HANDLE) {
        const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};
        VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        info.maxSets = 1;
        info.poolSizeCount = 1;
        info.pPoolSizes = &size;
        checkRendererResult(vkCreateDescriptorPool(spec.device, &info, nullptr, &layer.descriptorPool),
                            "vkCreateDescriptorPool scene layer");
    }
    if (layer.descriptorSet == VK_NULL_HANDLE) {
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = layer.descriptorPool;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &spec.textureLayout;
        checkRendererResult(vkAllocateDescriptorSets(spec.device, &info, &layer.descriptorSet),
                            "vkAllocateDescriptorSets scene layer");
    }
    const VkDescriptorImageInfo image{layer.sampler, layer.sampledView, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = layer.descriptorSet;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(spec.device, 1, &write, 0, nullptr);
}

void buildImages(SceneLayer& layer, const SceneLayerSpec& spec, VkFormat depthFormat)
{
    const bool multisampled = layer.sampleCount > 1;
    const VkImageUsageFlags pictureUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    const char* const imageLabel = "vmaCreateImage scene layer";
    const char* const viewLabel = "vkCreateImageView scene layer";
    createTargetImage(spec.allocator, layer.colorFormat, layer.sampleCount,
                      multisampled ? VkImageUsageFlags{VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT} : pictureUsage, layer.width,
                      layer.height, imageLabel, layer.colorImage, layer.colorAllocation);
    createTargetView(spec.device, layer.colorImage, layer.colorFormat, VK_IMAGE_ASPECT_COLOR_BIT, viewLabel,
                     layer.colorView);
    if (multisampled) {
        createTargetImage(spec.allocator, layer.colorFormat, 1, pictureUsage, layer.width, layer.height, imageLabel,
                          layer.resolveImage, layer.resolveAllocation);
        createTargetView(spec.device, layer.resolveImage, layer.colorFormat, VK_IMAGE_ASPECT_COLOR_BIT, viewLabel,
                         layer.resolveView);
    }
    createTargetImage(spec.allocator, depthFormat, layer.sampleCount, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                      layer.width, layer.height, imageLabel, layer.depthImage, layer.depthAllocation);
    createTargetView(spec.device, layer.depthImage, depthFormat, VK_IMAGE_ASPECT_DEPTH_BIT, viewLabel, layer.depthView);
    createSampledView(layer, spec.device, multisampled ? layer.resolveImage : layer.colorImage);

    createLayerRenderPass(layer, spec.device, depthFormat);
    const VkImageView withResolve[3] = {layer.colorView, layer.resolveView, layer.depthView};
    const VkImageView plain[2] = {layer.colorView, layer.depthView};
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = layer.renderPass;
    info.attachmentCount = multisampled ? 3u : 2u;
    info.pAttachments = multisampled ? withResolve : plain;
    info.width = layer.width;
    info.height = layer.height;
    info.layers = 1;
    checkRendererResult(vkCreateFramebuffer(spec.device, &info, nullptr, &layer.framebuffer),
                        "vkCreateFramebuffer scene layer");
}

// The images, views, pass and framebuffer; sampler, pool and set stay.
void destroyLayerImages(SceneLayer& layer, VkDevice device, VmaAllocator allocator)
{
    if (device != VK_NULL_HANDLE) {
        if (layer.framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device, layer.framebuffer, nullptr);
        if (layer.renderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device, layer.renderPass, nullptr);
        for (VkImageView view : {layer.sampledView, layer.colorView, layer.resolveView, layer.depthView})
            if (view != VK_NULL_HANDLE) vkDestroyImageView(device, view, nullptr);
    }
    if (allocator != nullptr) {
        if (layer.colorImage != VK_NULL_HANDLE) vmaDestroyImage(allocator, layer.colorImage, layer.colorAllocation);
        if (layer.resolveImage != VK_NULL_HANDLE)
            vmaDestroyImage(allocator, layer.resolveImage, layer.resolveAllocation);
        if (layer.depthImage != VK_NULL_HANDLE) vmaDestroyImage(allocator, layer.depthImage, layer.depthAllocation);
    }
    layer.framebuffer = VK_NULL_HANDLE;
    layer.renderPass = VK_NULL_HANDLE;
    layer.sampledView = layer.colorView = layer.resolveView = layer.depthView = VK_NULL_HANDLE;
    layer.colorImage = layer.resolveImage = layer.depthImage = VK_NULL_HANDLE;
    layer.colorAllocation = layer.resolveAllocation = layer.depthAllocation = nullptr;
    layer.width = 0;
    layer.height = 0;
    layer.holdsPicture = false;
}

} // namespace

bool sceneLayerMatches(const SceneLayer& layer, const SceneLayerSpec& spec, uint32_t width, uint32_t height)
{
    return layer.framebuffer != VK_NULL_HANDLE && layer.width == width && layer.height == height &&
           layer.colorFormat == spec.colorFormat && layer.sampleCount == spec.sampleCount;
}

void buildSceneLayer(SceneLayer& layer, const SceneLayerSpec& spec, uint32_t width, uint32_t height)
{
    destroyLayerImages(layer, spec.device, spec.allocator);
    const VkFormat depthFormat = findOffscreenDepthFormat(spec.physicalDevice);
    if (depthFormat == VK_FORMAT_UNDEFINED) throw std::runtime_error("No supported Vulkan depth format for the scene");
    layer.colorFormat = spec.colorFormat;
    layer.sampleCount = spec.sampleCount;
    layer.width = width;
    layer.height = height;
    try {
        buildImages(layer, spec, depthFormat);
        createTextureObjects(layer, spec);
    } catch (...) {
        destroyLayerImages(layer, spec.device, spec.allocator);
        throw;
    }
}

void destroySceneLayer(SceneLayer& layer, VkDevice device, VmaAllocator allocator)
{
    destroyLayerImages(layer, device, allocator);
    if (device != VK_NULL_HANDLE) {
        // The set goes with its pool.
        if (layer.descriptorPool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device, layer.descriptorPool, nullptr);
        if (layer.sampler != VK_NULL_HANDLE) vkDestroySampler(device, layer.sampler, nullptr);
    }
    layer = SceneLayer{};
}

void beginSceneLayerPass(VkCommandBuffer commandBuffer, const SceneLayer& layer)
{
    // The previous frame's GUI may still sample the picture, and its scene wrote the same colour and
    // depth images: both finish before this pass clears them.
    VkMemoryBarrier before{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    before.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    before.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                           VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    vkCmdPipelineBarrier(commandBuffer,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                             VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                             VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
                         0, 1, &before, 0, nullptr, 0, nullptr);

    VkClearValue clears[3]{};
    const bool multisampled = layer.resolveImage != VK_NULL_HANDLE;
    for (VkClearValue& clear : clears)
        clear.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
    clears[multisampled ? 2 : 1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = layer.renderPass;
    begin.framebuffer = layer.framebuffer;
    begin.renderArea = {{0, 0}, {layer.width, layer.height}};
    begin.clearValueCount = multisampled ? 3u : 2u;
    begin.pClearValues = clears;
    vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
}

void endSceneLayerPass(VkCommandBuffer commandBuffer, SceneLayer& layer)
{
    vkCmdEndRenderPass(commandBuffer);
    VkImageMemoryBarrier toTexture{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    toTexture.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    toTexture.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    toTexture.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    toTexture.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    toTexture.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTexture.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTexture.image = layer.resolveImage != VK_NULL_HANDLE ? layer.resolveImage : layer.colorImage;
    toTexture.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1, &toTexture);
    layer.holdsPicture = true;
}

} // namespace kavro_engine
