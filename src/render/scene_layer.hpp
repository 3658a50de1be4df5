#pragma once

// The picture the scene is drawn into each frame before the GUI. It is as large as the window's
// framebuffer and has the main render pass's formats and sample count, so the scene lands on the
// same pixels as it would on the window; the GUI then shows the part under the Viewport's image as
// a texture, and whatever the GUI draws later (menus, popups, tooltips, floating windows, a modal's
// dimming) lies above the scene.
//
// The layer's own render pass is compatible with the main pass (the renderer's pipelines draw in
// it); barriers around it order one frame's drawing after the previous frame's sampling and leave
// the single-sampled picture ready for sampling. The descriptor set and sampler outlive rebuilds,
// so the texture the GUI names stays the same while the window is resized.

#include "vulkan/render_target.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>

namespace kavro_engine {

struct SceneLayer {
    // The picture is sampled, not read back: no read-back buffer.
    RenderTarget target;
    VkImageView sampledView = VK_NULL_HANDLE; // the single-sampled picture, its alpha read as 1
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE; // nearest: the picture is shown texel for pixel
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkDescriptorSet descriptorSet = VK_NULL_HANDLE; // binding 0: sampler and sampledView
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    uint32_t sampleCount = 1;
    // The picture is in the shader-read layout: a frame may show it without drawing it first.
    bool holdsPicture = false;
};

// What a layer is built for.
struct SceneLayerSpec {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VmaAllocator allocator = nullptr;
    VkDescriptorSetLayout textureLayout = VK_NULL_HANDLE; // one combined image sampler, as the GUI's
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    uint32_t sampleCount = 1;
};

// True when the layer exists with this size, format and sample count.
bool sceneLayerMatches(const SceneLayer& layer, const SceneLayerSpec& spec, uint32_t width, uint32_t height);

// Builds (or rebuilds) the layer at width x height; the device must not be using the old one. On a
// failure the images built so far are destroyed and the error is thrown.
void buildSceneLayer(SceneLayer& layer, const SceneLayerSpec& spec, uint32_t width, uint32_t height);

// Destroys everything and zeroes every member; safe to call twice.
void destroySceneLayer(SceneLayer& layer, VkDevice device, VmaAllocator allocator);

// Begins the layer's pass on the whole picture, cleared to opaque black (the Viewport's own fill
// behind its image) with depth 1.
void beginSceneLayerPass(VkCommandBuffer commandBuffer, const SceneLayer& layer);

// Ends the pass; the picture is then ready for the GUI to sample.
void endSceneLayerPass(VkCommandBuffer commandBuffer, SceneLayer& layer);

} // namespace kavro_engine
