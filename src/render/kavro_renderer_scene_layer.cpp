// KavroRenderer's scene layer: the picture the scene is drawn into before the GUI shows it.

#include "render/kavro_renderer.hpp"

#include "render/scene_layer.hpp"

namespace kavro_engine {

void KavroRenderer::useMainRenderPass(VkRenderPass mainRenderPass)
{
    if (device == VK_NULL_HANDLE) return;
    renderPass = mainRenderPass;
}

void KavroRenderer::ensureSceneLayer(uint32_t width, uint32_t height)
{
    if (device == VK_NULL_HANDLE || width == 0 || height == 0) return;
    SceneLayerSpec spec;
    spec.physicalDevice = physicalDevice;
    spec.device = device;
    spec.allocator = allocator;
    spec.textureLayout = textureCache.descriptorSetLayout;
    spec.colorFormat = colorFormat;
    spec.sampleCount = sampleCount;
    if (sceneLayerMatches(sceneLayer, spec, width, height)) return;
    // Frames in flight draw into the old images and sample them through the set rewritten here.
    if (sceneLayer.target.framebuffer != VK_NULL_HANDLE) vkDeviceWaitIdle(device);
    buildSceneLayer(sceneLayer, spec, width, height);
}

uint64_t KavroRenderer::sceneLayerTexture() const
{
    if (sceneLayer.target.framebuffer == VK_NULL_HANDLE) return 0;
    return reinterpret_cast<uint64_t>(sceneLayer.descriptorSet);
}

void KavroRenderer::recordSceneLayer(const SceneDrawRequest& request)
{
    if (sceneLayer.target.framebuffer == VK_NULL_HANDLE) return;
    beginSceneLayerPass(request.commandBuffer, sceneLayer);
    // The pass is ended whatever the draw throws: the caller's command buffer stays usable.
    try {
        drawScene(request);
    } catch (...) {
        endSceneLayerPass(request.commandBuffer, sceneLayer);
        throw;
    }
    endSceneLayerPass(request.commandBuffer, sceneLayer);
}

void KavroRenderer::clearSceneLayer(VkCommandBuffer commandBuffer)
{
    if (sceneLayer.target.framebuffer == VK_NULL_HANDLE) return;
    beginSceneLayerPass(commandBuffer, sceneLayer);
    endSceneLayerPass(commandBuffer, sceneLayer);
}

void KavroRenderer::destroySceneLayer()
{
    kavro_engine::destroySceneLayer(sceneLayer, device, allocator);
}

} // namespace kavro_engine
