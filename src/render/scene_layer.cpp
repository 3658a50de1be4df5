// The scene layer: its render pass, images, framebuffer and texture, and its pass.

#include "render/scene_layer.hpp"

#include "vulkan/depth_format.hpp"
#include "vulkan/main_render_pass.hpp"
#include "vulkan/vulkan_result.hpp"

#include <stdexcept>

namespace kavro_engine {

namespace {

// The main pass's description, so the renderer's pipelines are compatible; the picture ends as a
// colour attachment and the barrier after the pass makes it a texture.
void createLayerRenderPass(SceneLayer& layer, VkDevice device, VkFormat depthFormat)
{
    // The format and sample count are read from the layer, not from a setup, so buildSceneLayer
    // has to store both before this runs.
    const MainRenderPassDescription description = describeMainRenderPass(
        layer.colorFormat, depthFormat, layer.sampleCount, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    layer.renderPass = createMainRenderPass(device, description, checkRendererResult, "vkCreateRenderPass scene layer");
}

// The view takes the picture that holds one sample per pixel, chosen by buildImages, and its
// format must be the one that image was created with, which is why it comes from the layer.
void createSampledView(SceneLayer& layer, VkDevice device, VkImage picture)
{
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = picture;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = layer.colorFormat;
    // The scene's alpha is no coverage: the GUI shows the picture opaque, as the window showed it.
    info.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_ONE};
    // Only colour, with one mip level and one array layer: base level 0, count 1, base layer 0,
    // count 1.
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    checkRendererResult(vkCreateImageView(device, &info, nullptr, &layer.sampledView),
                        "vkCreateImageView scene layer texture");
}

// The sampler, pool and set are each made only while their handle is null, so after the first
// build they are reused. The write at the end runs on every build, because a rebuild has destroyed
// the view the set pointed to. Updating the set in place also requires that no pending command
// buffer still uses it.
void createTextureObjects(SceneLayer& layer, const SceneLayerSpec& setup)
{
    if (layer.sampler == VK_NULL_HANDLE) {
        VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        // Nearest filtering keeps texels unblended when the picture is shown at its own size;
        // linear filtering would blur it at any subpixel offset.
        info.magFilter = VK_FILTER_NEAREST;
        info.minFilter = VK_FILTER_NEAREST;
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
        checkRendererResult(vkCreateSampler(setup.device, &info, nullptr, &layer.sampler),
                            "vkCreateSampler scene layer");
    }
    if (layer.descriptorPool == VK_NULL_HANDLE) {
        // Room for exactly one set with one combined image sampler. A second allocation is not
        // provided for, so the null check on the set below matters on a rebuild.
        const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};
        VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        info.maxSets = 1;
        info.poolSizeCount = 1;
        info.pPoolSizes = &size;
        checkRendererResult(vkCreateDescriptorPool(setup.device, &info, nullptr, &layer.descriptorPool),
                            "vkCreateDescriptorPool scene layer");
    }
    if (layer.descriptorSet == VK_NULL_HANDLE) {
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = layer.descriptorPool;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &setup.textureLayout;
        checkRendererResult(vkAllocateDescriptorSets(setup.device, &info, &layer.descriptorSet),
                            "vkAllocateDescriptorSets scene layer");
    }
    // The layout named here must be the one the image is in when it is sampled, which is the
    // newLayout of the barrier in endSceneLayerPass. Change both together.
    const VkDescriptorImageInfo image{layer.sampler, layer.sampledView, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = layer.descriptorSet;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(setup.device, 1, &write, 0, nullptr);
}

// The steps depend on each other: the framebuffer is created against the render pass, and the
// sampled view needs the image that the render target creates. A throw midway leaves partial
// results in the layer, which buildSceneLayer cleans up.
void buildImages(SceneLayer& layer, const SceneLayerSpec& setup, VkFormat depthFormat, uint32_t width, uint32_t height)
{
    createLayerRenderPass(layer, setup.device, depthFormat);
    RenderTargetSetup targetSpec;
    targetSpec.device = setup.device;
    targetSpec.allocator = setup.allocator;
    targetSpec.renderPass = layer.renderPass;
    targetSpec.colorFormat = layer.colorFormat;
    targetSpec.depthFormat = depthFormat;
    targetSpec.sampleCount = layer.sampleCount;
    // Without the sampled usage the picture could not be bound through the combined image sampler
    // descriptor.
    targetSpec.pictureUsage = VK_IMAGE_USAGE_SAMPLED_BIT;
    targetSpec.imageLabel = "vmaCreateImage scene layer";
    targetSpec.viewLabel = "vkCreateImageView scene layer";
    targetSpec.framebufferLabel = "vkCreateFramebuffer scene layer";
    createRenderTarget(layer.target, targetSpec, width, height);
    const RenderTarget& target = layer.target;
    // With multisampling the resolve image is the single-sampled picture; without it there is no
    // resolve image and the colour image itself is sampled. endSceneLayerPass makes the same
    // choice for its barrier.
    createSampledView(layer, setup.device,
                      target.resolveImage != VK_NULL_HANDLE ? target.resolveImage : target.colorImage);
}

// The images, views, pass and framebuffer; sampler, pool and set stay.
void destroyLayerImages(SceneLayer& layer, VkDevice device, VmaAllocator allocator)
{
    if (device != VK_NULL_HANDLE) {
        // The view goes before the render target, since it refers to an image the target owns.
        if (layer.sampledView != VK_NULL_HANDLE) vkDestroyImageView(device, layer.sampledView, nullptr);
        if (layer.renderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device, layer.renderPass, nullptr);
    }
    destroyRenderTarget(layer.target, device, allocator);
    layer.sampledView = VK_NULL_HANDLE;
    layer.renderPass = VK_NULL_HANDLE;
    // New images start without contents, so a rebuilt layer must be drawn once before it may be
    // shown.
    layer.holdsPicture = false;
}

} // namespace

bool sceneLayerMatches(const SceneLayer& layer, const SceneLayerSpec& setup, uint32_t width, uint32_t height)
{
    return renderTargetMatches(layer.target, width, height) && layer.colorFormat == setup.colorFormat &&
           layer.sampleCount == setup.sampleCount;
}

void buildSceneLayer(SceneLayer& layer, const SceneLayerSpec& setup, uint32_t width, uint32_t height)
{
    // The old images go first, so a failure further down leaves the layer without a picture rather
    // than with the previous one.
    destroyLayerImages(layer, setup.device, setup.allocator);
    const VkFormat depthFormat = findDepthFormat(setup.physicalDevice);
    if (depthFormat == VK_FORMAT_UNDEFINED) throw std::runtime_error("No supported Vulkan depth format for the scene");
    // Stored before buildImages, whose helpers read the format and sample count from the layer.
    // sceneLayerMatches later compares the same two fields with the wanted setup.
    layer.colorFormat = setup.colorFormat;
    layer.sampleCount = setup.sampleCount;
    try {
        buildImages(layer, setup, depthFormat, width, height);
        createTextureObjects(layer, setup);
    } catch (...) {
        // Only the size-dependent objects are undone. A sampler, pool or set that was already made
        // stays in the layer, and the null checks in createTextureObjects let the next build carry
        // on from there.
        destroyLayerImages(layer, setup.device, setup.allocator);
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
    // Resetting the handles, including the set freed with its pool, is what makes a second call
    // find nothing left to destroy.
    layer = SceneLayer{};
}

void beginSceneLayerPass(VkCommandBuffer commandBuffer, const SceneLayer& layer)
{
    // The previous frame's GUI may still sample the picture, and its scene wrote the same colour and
    // depth images: both finish before this pass clears them.
    VkMemoryBarrier before{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    // The fragment shader stage in the source has no matching read access here: waiting for
    // earlier sampling to finish is enough before overwriting, while earlier colour and depth
    // writes must also be made available.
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
    const RenderTarget& target = layer.target;
    const bool multisampled = target.resolveImage != VK_NULL_HANDLE;
    for (VkClearValue& clear : clears)
        clear.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
    // The depth attachment comes last: index 2 of three when multisampled, index 1 of two
    // otherwise. VkClearValue is a union, so this replaces the colour the loop put there and has
    // to come after it. The index must follow the attachment order of the main render pass.
    clears[multisampled ? 2 : 1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = layer.renderPass;
    begin.framebuffer = target.framebuffer;
    begin.renderArea = {{0, 0}, {target.width, target.height}};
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
    // This must equal the final layout that createLayerRenderPass gave the pass, or the transition
    // would start from a wrong layout.
    toTexture.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    toTexture.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    toTexture.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTexture.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTexture.image = layer.target.resolveImage != VK_NULL_HANDLE ? layer.target.resolveImage : layer.target.colorImage;
    toTexture.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Fragment shaders recorded later wait for the colour output, which includes the multisample
    // resolve, so they sample the finished picture.
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1, &toTexture);
    // Set when the commands are recorded, not when the GPU has run them; the barrier above orders
    // later sampling on the same queue.
    layer.holdsPicture = true;
}

} // namespace kavro_engine
