// KavroRenderer lifecycle: initialisation in its fixed order, the pipeline rebuild of an MSAA
// switch, shutdown, frame slots and shader modules.

#include "render/kavro_renderer.hpp"

#include "vulkan/vulkan_result.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

constexpr std::string_view kRendererWithoutAllocator = "Renderer initialization needs the device's allocator";
// Texture descriptor sets per pool; a full pool is followed by another of the same size.
constexpr uint32_t kTextureDescriptorPoolSize = 8192;
// Uniform blocks of the frame slots (the draw view and the 160-byte depth-contour blocks): the
// largest block, each slot buffer's first size, and descriptor sets per slot (one live, the rest
// for buffers a slot outgrew until the slot comes round again).
constexpr uint32_t kUniformBlockBytes = 160;

} // namespace

void KavroRenderer::initialize(const RendererSetup& setup)
{
    instance = setup.instance;
    physicalDevice = setup.physicalDevice;
    device = setup.device;
    allocator = setup.allocator;
    renderPass = setup.mainRenderPass;
    colorFormat = setup.colorFormat;
    sampleCount = setup.sampleCount;
    shaderDirectory = setup.shaderDirectory;
    frameSlotCount = setup.frameSlotCount > 0 ? setup.frameSlotCount : kDefaultFrameSlotCount;
    currentFrameSlot = 0;
    retiredBuffers.reset(frameSlotCount);
    if (allocator == nullptr) throw std::runtime_error(std::string(kRendererWithoutAllocator));
    deviceLimits = readDeviceLimits(physicalDevice);
    drawUniforms.initialize(device, allocator, frameSlotCount, kUniformBlockBytes);

    frameVertexBuffers.clear();
    frameVertexBuffers.resize(frameSlotCount);
    frameStrokeBuffers.clear();
    frameStrokeBuffers.resize(frameSlotCount);
    strokeCache.clear();
    previewVertexBuffers.clear();
    previewVertexBuffers.resize(frameSlotCount);

    // The texture and contour pipelines are laid out with the texture cache's descriptor set layout.
    textureCache.initialize(device, allocator, deviceLimits, frameSlotCount, kTextureDescriptorPoolSize);
    depthContour.initialize(device, allocator, textureCache.descriptorSetLayout, textureCache.sampler, shaderDirectory,
                            frameSlotCount);
    createAllPipelines();
}

void KavroRenderer::createAllPipelines()
{
    createCanvasPipeline();
    createFillPipeline(true, true, fillPipeline);
    createFillPipeline(true, false, fillPipelineCulled);
    createEdgePipeline();
    createGizmoPipeline();
    createTexturePipeline();
    createDepthContourPipeline();
    createModelFillPipeline(true, true, modelFillPipeline);
    createModelFillPipeline(true, false, modelFillPipelineCulled);
    createPreviewPickPipeline();
}

void KavroRenderer::rebuildPipelines(VkRenderPass mainRenderPass, VkFormat format, uint32_t samples)
{
    if (device == VK_NULL_HANDLE) return;
    destroyThumbnailTarget();
    // A thumbnail recorded into the dropped target is recorded again into a new one.
    thumbnailRecorded = false;
    destroyPickTarget();
    dropPendingPick();
    dropScreenshot();
    // A new sample count redraws everything: the kept strokes start again.
    strokeCache.clear();
    destroyPipelines();
    renderPass = mainRenderPass;
    colorFormat = format;
    sampleCount = samples;
    createAllPipelines();
}

void KavroRenderer::shutdown() noexcept
{
    if (device == VK_NULL_HANDLE) return;
    // The device is idle: everything retired for later frames can go now.
    if (activeThumbnail.has_value() && thumbnailRecorded) {
        try {
            finishThumbnail();
        } catch (...) {
            dropThumbnail();
        }
    }
    dropThumbnail();
    dropScreenshot();
    destroySceneLayer();
    destroyPickTarget();
    dropPendingPick();
    thumbnailQueue.clear();
    retiredBuffers.releaseAll();
    destroyBuffer(screenshotVertexBuffer);
    for (GpuBuffer& buffer : frameVertexBuffers)
        destroyBuffer(buffer);
    for (StrokeSlotBuffer& slot : frameStrokeBuffers) {
        destroyBuffer(slot.buffer);
        slot.regions.clear();
    }
    strokeCache.clear();
    frameGeometry = SceneGeometry{};
    for (auto& [key, entry] : edgeMeshes)
        destroyBuffer(entry.buffer);
    edgeMeshes.clear();
    for (auto& [key, entry] : fillMeshes)
        destroyBuffer(entry.buffer);
    fillMeshes.clear();
    for (GpuBuffer& buffer : previewVertexBuffers)
        destroyBuffer(buffer);

    destroyPipelines();
    drawUniforms.destroy();
    depthLayerFrames.clear();
    preloaded = false;
    depthSequences.clear();
    depthContour.destroy();
    textureCache.release();

    // The allocator is the window's: it is destroyed with the device, after everything allocated here.
    allocator = nullptr;
    renderPass = VK_NULL_HANDLE;
    colorFormat = VK_FORMAT_UNDEFINED;
    shaderDirectory.clear();
    whiteTexture = nullptr;
    backgroundTexture = nullptr;
    handTexture = nullptr;
    pencilTexture = nullptr;
    device = VK_NULL_HANDLE;
    physicalDevice = VK_NULL_HANDLE;
    instance = VK_NULL_HANDLE;
}

void KavroRenderer::beginFrameSlot(uint32_t frameSlot)
{
    currentFrameSlot = frameSlot;
    retiredBuffers.releaseSlot(frameSlot);
    textureCache.beginFrame(frameSlot);
    drawUniforms.beginFrameSlot(frameSlot);
}

VkShaderModule KavroRenderer::createShaderModule(const std::vector<uint32_t>& code)
{
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = code.size() * sizeof(uint32_t);
    info.pCode = code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    checkRendererResult(vkCreateShaderModule(device, &info, nullptr, &module), "vkCreateShaderModule");
    return module;
}

} // namespace kavro_engine
