#pragma once

// The depth-contour post-process: per visible depth-contour layer a feedback image rendered each
// frame from the depth field, the colour image and the layer's previous result, with the layer's
// contour lines drawn over it, and a blurred copy of it. All work is recorded into the frame's
// command buffer before the main render pass. Main thread only.

#include "render/depth_contour_layer_input.hpp"
#include "render/depth_contour_lines.hpp"
#include "render/descriptor_pools.hpp"
#include "render/frame_retirement.hpp"
#include "render/render_constants.hpp"
#include "render/uniform_ring.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

struct PostTargetSize {
    uint32_t width = 1;
    uint32_t height = 1;
};

// Size of the post-process targets of a project: at most 1280 pixels on the longer side, never
// below 1 x 1; a 1920 x 1080 project gets 1280 x 720.
PostTargetSize fitPostTargetSize(uint32_t width, uint32_t height);

struct DepthContourImage {
    VkImage image = VK_NULL_HANDLE;
    VmaAllocation allocation = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;       // of the post-process render pass
    VkDescriptorSet descriptorSet = VK_NULL_HANDLE;   // binding 0: this image, shared sampler, shader-read layout
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE; // the pool the set came from
};

struct DepthContourLayerTargets {
    // 0 and 1 are the feedback pair, written alternately; 2 the horizontal blur, 3 the blurred result.
    std::array<DepthContourImage, 4> images{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t currentIndex = 0; // the feedback image holding the latest result
    bool hasResult = false;
    double lastMediaSeconds = 0.0;
    uint64_t lastSequenceKey = 0;
    uint64_t lastSettingsHash = 0;
    int64_t lastPalettePreset = 0;
};

struct DepthContourLineBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation allocation = VK_NULL_HANDLE;
    void* mapped = nullptr;
    uint64_t capacity = 0; // bytes
};

struct DepthContourResult {
    VkDescriptorSet feedbackSet = VK_NULL_HANDLE;
    VkDescriptorSet blurredSet = VK_NULL_HANDLE;
    bool valid = false;
};

// How a layer's next frame relates to its last result. Continuous steps feed the previous image
// back; a layer whose time, stream, settings and palette are unchanged is not redrawn at all.
struct DepthContourStep {
    bool continuous = false;
    bool redraw = true;
};

DepthContourStep decideDepthContourStep(const DepthContourLayerTargets& targets, const DepthContourLayerInput& input);

// Reads a SPIR-V file whole. Throws "Cannot open shader: ", "Invalid SPIR-V shader size: " (empty
// or not a multiple of 4 bytes) or "Cannot read shader: " followed by the path.
std::vector<uint32_t> loadDepthContourSpirv(const std::filesystem::path& path);

class DepthContourPostProcess {
public:
    DepthContourPostProcess();
    ~DepthContourPostProcess();
    DepthContourPostProcess(const DepthContourPostProcess&) = delete;
    DepthContourPostProcess& operator=(const DepthContourPostProcess&) = delete;

    // May be called again; releases what an earlier call made first. frameSlotCount is the window's
    // number of frames in flight: what a frame slot retires or writes is reused or released only
    // when that slot comes round again. Throws on any failure, leaving what was made for destroy().
    void initialize(VkDevice device, VmaAllocator allocator, VkDescriptorSetLayout textureSetLayout, VkSampler sampler,
                    const std::filesystem::path& shaderFolder, uint32_t frameSlotCount = kDefaultFrameSlotCount);

    // Makes the targets of the given layers ahead of the frames that use them (the playback
    // preload); from then on layers missing from a frame keep their targets.
    void prepareTargets(uint32_t width, uint32_t height, const std::vector<std::string>& layerKeys);

    // Records the frame's post-process work outside any render pass. `frameSlot` is the window's
    // frame slot, recorded after the window waited for the slot's previous frame.
    void record(VkCommandBuffer cmd, uint32_t width, uint32_t height, uint32_t frameSlot,
                const std::vector<DepthContourLayerInput>& inputs);

    DepthContourResult resultFor(const std::string& layerKey) const;

    // Releases everything at once; expects the device to be idle. Safe to call twice.
    void destroy();

    // Descriptor pools in use; a pool joins whenever the existing ones are full.
    std::size_t descriptorPoolCount() const { return descriptorPools_.pools.size(); }
    // Targets waiting for their frame slot to come round again.
    std::size_t retiredTargetCount() const;

private:
    struct WorkItem {
        const DepthContourLayerInput* input = nullptr;
        DepthContourLayerTargets* targets = nullptr;
        bool continuous = false;
        int32_t next = 0;
        VkDescriptorSet previousSet = VK_NULL_HANDLE;
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 0;
    };

    void createRenderPass();
    void createPipelines();
    VkShaderModule createShaderModule(const std::vector<uint32_t>& code);
    void createTargetImage(DepthContourImage& image, int32_t width, int32_t height);
    void ensureLayerTargets(DepthContourLayerTargets& targets, int32_t width, int32_t height);
    void destroyLayerTargets(DepthContourLayerTargets& targets);
    void ensureLineBuffer(DepthContourLineBuffer& buffer, uint64_t bytes);
    void destroyLineBuffer(DepthContourLineBuffer& buffer);
    void retireTargets(uint32_t frameSlot, DepthContourLayerTargets& targets);
    void recordFeedbackPass(VkCommandBuffer cmd, const WorkItem& item, const DepthContourLineBuffer& lineBuffer);
    void recordBlurPass(VkCommandBuffer cmd, const DepthContourImage& source, const DepthContourImage& target,
                        int32_t width, int32_t height, float stepX, float stepY, float parameter);

    VkDevice device_ = VK_NULL_HANDLE;
    VmaAllocator allocator_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout textureSetLayout_ = VK_NULL_HANDLE;
    VkSampler sampler_ = VK_NULL_HANDLE;
    std::filesystem::path shaderFolder_;
    VkFormat targetFormat_ = VK_FORMAT_R16G16B16A16_SFLOAT;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    DescriptorPools descriptorPools_{kDepthContourSetsPerPool, {}};
    VkPipelineLayout feedbackLayout_ = VK_NULL_HANDLE;
    VkPipeline feedbackPipeline_ = VK_NULL_HANDLE;
    VkPipelineLayout blurLayout_ = VK_NULL_HANDLE;
    VkPipeline blurPipeline_ = VK_NULL_HANDLE;
    VkPipelineLayout linesLayout_ = VK_NULL_HANDLE;
    VkPipeline linesPipeline_ = VK_NULL_HANDLE;
    std::unordered_map<std::string, DepthContourLayerTargets> layers_;
    // One retirement list and one line buffer per frame slot of the window.
    FrameRetirement retired_;
    std::vector<DepthContourLineBuffer> lineBuffers_;
    UniformRing paramsUniforms_; // the feedback passes' parameter blocks, per frame slot
    bool retainUnusedTargets_ = false;
    std::vector<ContourLineVertex> vertices_; // reused across frames
};

} // namespace kavro_engine
