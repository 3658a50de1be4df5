// The depth-contour post-process: targets, pipelines and the per-frame recording.

#include "render/depth_contour_post_process.hpp"

#include "vulkan/render_target.hpp"
#include "render/pipeline_builder.hpp"
#include "render/render_constants.hpp"
#include "render/spirv_file.hpp"
#include "vulkan/vulkan_result.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace kavro_engine {
namespace {

// Post-process targets: half-float, at most this many pixels on the longer side.
constexpr double kDepthContourMaxTargetSide = 1280.0;
// Serves both as the size of a uniform slice and as the number of bytes copied out of
// DepthContourParams, so the struct, this number and the shader's block have to change together.
constexpr uint32_t kDepthContourParamsBytes = 160;
// Four floats: the sampling step in x and y, the pass parameter and a constant 1.
constexpr uint32_t kDepthContourBlurPushBytes = 16;
// Feedback pass clear colour (a dark blue-black) and the blur passes' parameters.
constexpr float kDepthContourFeedbackClear[4] = {0.004f, 0.006f, 0.016f, 1.0f};
constexpr float kDepthContourHorizontalBlurParameter = 0.2f;
constexpr float kDepthContourVerticalBlurParameter = 0.0f;
// Continuity of the feedback: how far back or forward in media time a step may go and still feed
// the previous image into the next one.
constexpr double kDepthContourBackwardTolerance = 0.000001;
// Steps smaller than this count as the same moment, so a paused layer is not drawn again. It
// absorbs rounding in the subtraction of two media times.
constexpr double kDepthContourSameTimeTolerance = 0.0000001;
// Longest continuous step in frames of the input's rate. At 10 fps it gives 2.5 / 10 = 0.25 s.
constexpr double kDepthContourContinuousFrames = 2.5;
// Lower bound in seconds for that limit. It takes over above 20 fps, where 2.5 frames last less
// than 0.125 s; at 25 fps they would be only 0.1 s.
constexpr double kDepthContourMinContinuousStep = 0.125;
// The full-screen vertex shader is the renderer's kDepthContourVertexShader.
constexpr std::string_view kDepthContourFeedbackShader = "depth_contour_feedback.frag.spv";
constexpr std::string_view kDepthContourBlurShader = "depth_contour_blur.frag.spv";
constexpr std::string_view kDepthContourLinesVertexShader = "depth_contour_lines.vert.spv";
constexpr std::string_view kDepthContourLinesFragmentShader = "depth_contour_lines.frag.spv";
constexpr std::string_view kDepthContourShaderOpenPrefix = "Cannot open shader: ";
constexpr std::string_view kDepthContourShaderSizePrefix = "Invalid SPIR-V shader size: ";
constexpr std::string_view kDepthContourShaderReadPrefix = "Cannot read shader: ";

constexpr const char* kPostPoolLabel = "vkCreateDescriptorPool depth contour post";
constexpr const char* kPostSetLabel = "vkAllocateDescriptorSets depth contour post";

} // namespace

// --- Pure decisions ---

PostTargetSize fitPostTargetSize(uint32_t width, uint32_t height)
{
    // Sizes 0 and 1 both count as 1, which keeps the division below away from zero.
    const double w = width < 2 ? 1.0 : static_cast<double>(width);
    const double h = height < 2 ? 1.0 : static_cast<double>(height);
    // The cap of 1.0 means small targets are not enlarged. 1920 x 1080 gives 1280 / 1920 = 0.667
    // and so 1280 x 720, while 640 x 480 stays as it is.
    const double scale = std::min(1.0, kDepthContourMaxTargetSide / std::max(w, h));
    // std::round rounds halves away from zero.
    const auto fit = [scale](double value) {
        const double scaled = std::round(value * scale);
        // Keeps a very thin target at one pixel or more: 5000 x 1 scales by 0.256, the height
        // rounds to 0 and comes back as 1.
        return scaled < 2.0 ? 1u : static_cast<uint32_t>(scaled);
    };
    return {fit(w), fit(h)};
}

// Compares the input with what record() stored after the layer's last drawn step. The two answers
// are independent: redraw says whether any pass is recorded, continuous whether the previous image
// may feed into the new one.
DepthContourStep decideDepthContourStep(const DepthContourLayerTargets& targets, const DepthContourLayerInput& input)
{
    const double dt = input.mediaSeconds - targets.lastMediaSeconds;
    const bool sameStream =
        targets.lastSequenceKey == input.sequenceKey && targets.lastPalettePreset == input.palettePreset;
    // An fps below 1, zero included, counts as 1, so the division is defined and the limit is at
    // most 2.5 s.
    const double maxStep = std::max(kDepthContourContinuousFrames / std::max(static_cast<double>(input.fps), 1.0),
                                    kDepthContourMinContinuousStep);
    DepthContourStep step;
    // A jump in media time, another sequence or another palette breaks continuity, because the old
    // image would bleed into unrelated content. A changed settings hash does not: the layer is
    // redrawn but keeps its trail.
    step.continuous = targets.hasResult && sameStream && dt >= -kDepthContourBackwardTolerance && dt <= maxStep;
    // Skipping needs all of it to match: an earlier result, the same time, stream and settings.
    // With equal time and a new settings hash, dt is 0 and the step is both redrawn and
    // continuous.
    step.redraw = !(targets.hasResult && std::abs(dt) <= kDepthContourSameTimeTolerance && sameStream &&
                    targets.lastSettingsHash == input.settingsHash);
    return step;
}

std::vector<uint32_t> loadDepthContourSpirv(const std::filesystem::path& path)
{
    return loadSpirvWords(
        path, {kDepthContourShaderOpenPrefix, kDepthContourShaderSizePrefix, kDepthContourShaderReadPrefix});
}

// --- Lifetime ---

DepthContourPostProcess::DepthContourPostProcess()
{
    // With at least eight buckets at a load factor of 1, the first eight layers fit without a
    // rehash.
    layers_.max_load_factor(1.0f);
    layers_.rehash(8);
}

DepthContourPostProcess::~DepthContourPostProcess()
{
    destroy();
}

// Can be called again on a live object, since it tears down the old state first. The order below
// matters: pipelines need the render pass, and the feedback layout needs the set layout owned by
// paramsUniforms_.
void DepthContourPostProcess::initialize(VkDevice device, VmaAllocator allocator,
                                         VkDescriptorSetLayout textureSetLayout, VkSampler sampler,
                                         const std::filesystem::path& shaderFolder, uint32_t frameSlotCount)
{
    destroy();
    // There must be at least one slot, because record() takes the frame slot modulo the number of
    // line buffers.
    const uint32_t slots = frameSlotCount > 0 ? frameSlotCount : kDefaultFrameSlotCount;
    retired_.reset(slots);
    lineBuffers_.assign(slots, DepthContourLineBuffer{});
    device_ = device;
    allocator_ = allocator;
    textureSetLayout_ = textureSetLayout;
    sampler_ = sampler;
    shaderFolder_ = shaderFolder;
    createRenderPass();
    addDescriptorPool(descriptorPools_, device_, kPostPoolLabel);
    paramsUniforms_.initialize(device_, allocator_, slots, kDepthContourParamsBytes);
    createPipelines();
}

// Does not wait for the GPU, so the caller must make sure that no submitted work still uses these
// objects. Handles are reset as they go, which makes a repeated call harmless.
void DepthContourPostProcess::destroy()
{
    // A null device marks the uninitialised state, which is also what the first initialize()
    // finds.
    if (device_ == VK_NULL_HANDLE) return;
    // Live and retired targets go first: freeing them returns descriptor sets to the pools and
    // uses the device and allocator, all of which have to exist until then.
    for (auto& [key, targets] : layers_)
        destroyLayerTargets(targets);
    layers_.clear();
    retired_.releaseAll();
    retainUnusedTargets_ = false;
    for (DepthContourLineBuffer& buffer : lineBuffers_)
        destroyLineBuffer(buffer);
    lineBuffers_.clear();

    const auto destroyPipeline = [this](VkPipeline& pipeline) {
        if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device_, pipeline, nullptr);
        pipeline = VK_NULL_HANDLE;
    };
    const auto destroyLayout = [this](VkPipelineLayout& layout) {
        if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device_, layout, nullptr);
        layout = VK_NULL_HANDLE;
    };
    destroyPipeline(linesPipeline_);
    destroyPipeline(blurPipeline_);
    destroyPipeline(feedbackPipeline_);
    destroyLayout(blurLayout_);
    destroyLayout(linesLayout_);
    destroyLayout(feedbackLayout_);
    destroyDescriptorPools(descriptorPools_, device_);
    paramsUniforms_.destroy();
    if (renderPass_ != VK_NULL_HANDLE) vkDestroyRenderPass(device_, renderPass_, nullptr);
    renderPass_ = VK_NULL_HANDLE;
    vertices_.clear();

    // Cleared last, since the steps above destroy through these handles.
    device_ = VK_NULL_HANDLE;
    allocator_ = VK_NULL_HANDLE;
    textureSetLayout_ = VK_NULL_HANDLE;
    sampler_ = VK_NULL_HANDLE;
}

// Counts retired layers, not images: one retireTargets() call adds one entry that holds all images
// of a layer.
std::size_t DepthContourPostProcess::retiredTargetCount() const
{
    std::size_t count = 0;
    for (uint32_t slot = 0; slot < retired_.slotCount(); ++slot)
        count += retired_.pendingCount(slot);
    return count;
}

// --- Vulkan objects ---

void DepthContourPostProcess::createRenderPass()
{
    // One render pass serves the feedback and both blur passes, as all their images share format
    // and sample count.
    VkAttachmentDescription attachment{};
    attachment.format = targetFormat_;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // The old contents are dropped on entry, which fits the clear. The previous image must
    // therefore be a different one from the image being drawn.
    attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // Leaves the image in the layout that its descriptor set declares, so the next pass can sample
    // it without a separate barrier.
    attachment.finalLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;

    const VkAttachmentReference colorReference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorReference;

    // Earlier passes sample what this pass writes, and later passes sample its result.
    VkSubpassDependency dependencies[2]{};
    // Entry side: fragment shader reads from earlier commands finish before this pass overwrites
    // an image, as happens when the images are reused from frame to frame.
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    dependencies[0].srcAccessMask = VK_ACCESS_SHADER_READ_BIT;
    dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    // Exit side: colour writes become visible to later fragment shader reads. The chain from
    // feedback to horizontal blur to vertical blur to the final sampling relies on it.
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_SHADER_READ_BIT;

    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 2;
    info.pDependencies = dependencies;
    checkRendererResult(vkCreateRenderPass(device_, &info, nullptr, &renderPass_),
                        "vkCreateRenderPass depth contour post");
}

VkShaderModule DepthContourPostProcess::createShaderModule(const std::vector<uint32_t>& code)
{
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan wants bytes, while the vector counts 32-bit words: 100 words are passed as 400.
    info.codeSize = code.size() * sizeof(uint32_t);
    info.pCode = code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    checkRendererResult(vkCreateShaderModule(device_, &info, nullptr, &module),
                        "vkCreateShaderModule depth contour post");
    return module;
}

namespace {

// The additive line pass reads ContourLineVertex; the full-screen passes have no vertex input.
const VertexInputLayout& contourLineInput()
{
    // Static because the pipeline description stores a pointer to it. The stride is 24 bytes: x
    // and y at offset 0, then the four colour floats at offset 8, so a change to ContourLineVertex
    // has to be repeated here.
    static const VertexInputLayout input{
        sizeof(ContourLineVertex),
        {vertexAttribute(0, VK_FORMAT_R32G32_SFLOAT, 0), vertexAttribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 8)}};
    return input;
}

VkPipeline createPostPipeline(VkDevice device, VkRenderPass renderPass, VkShaderModule vertex, VkShaderModule fragment,
                              VkPipelineLayout layout, bool lineVertices, const char* label)
{
    // The lineVertices flag selects two things at once: lines read the vertex buffer and add to
    // the image, full-screen passes have no vertex input and overwrite it.
    PipelineDescription d;
    d.input = lineVertices ? &contourLineInput() : nullptr;
    d.blend = lineVertices ? PipelineBlend::Additive : PipelineBlend::None;
    d.renderPass = renderPass;
    d.layout = layout;
    return createGraphicsPipeline(device, vertex, fragment, d, label);
}

// Begins the one-attachment pass on the whole framebuffer, cleared to clear, and sets the viewport
// and scissor to all of it.
void beginWholePass(VkCommandBuffer cmd, VkRenderPass renderPass, VkFramebuffer framebuffer, uint32_t width,
                    uint32_t height, const VkClearValue& clear)
{
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = renderPass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, {width, height}};
    begin.clearValueCount = 1;
    begin.pClearValues = &clear;
    vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
    // Set in each pass because the pipelines are built once, while the target size can change
    // later.
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &scissor);
}

} // namespace

void DepthContourPostProcess::createPipelines()
{
    // Every file is read before any module exists, so a missing file leaks nothing.
    const std::string_view files[5] = {kDepthContourVertexShader, kDepthContourFeedbackShader, kDepthContourBlurShader,
                                       kDepthContourLinesVertexShader, kDepthContourLinesFragmentShader};
    // Keeps the order of files, and the pipelines below pick modules by that index: 0 full-screen
    // vertex, 1 feedback, 2 blur, 3 lines vertex, 4 lines fragment.
    std::vector<std::vector<uint32_t>> code;
    for (std::string_view file : files)
        code.push_back(loadDepthContourSpirv(shaderFolder_ / std::filesystem::path(std::string(file))));

    std::vector<VkShaderModule> modules;
    // On failure the modules created so far are destroyed here, as only this local vector knows
    // them. Layouts and pipelines already made sit in members, where destroy() finds them.
    try {
        for (const std::vector<uint32_t>& words : code)
            modules.push_back(createShaderModule(words));
        const VkDescriptorSetLayout set = textureSetLayout_;
        // The 160-byte parameters are a uniform block (set 3), beyond the push-constant bytes every
        // device offers.
        feedbackLayout_ =
            createPipelineLayout(device_, {set, set, set, paramsUniforms_.setLayout()}, VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                 "vkCreatePipelineLayout depth contour feedback");
        // The blur reads a single image and gets its few parameters as push constants, which
        // spares it a uniform slice.
        blurLayout_ = createPipelineLayout(device_, {set}, VK_SHADER_STAGE_FRAGMENT_BIT, kDepthContourBlurPushBytes,
                                           "vkCreatePipelineLayout depth contour blur");
        // The lines need neither sets nor push constants, since position and colour come with each
        // vertex.
        linesLayout_ = createPipelineLayout(device_, {}, VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                            "vkCreatePipelineLayout depth contour lines");
        feedbackPipeline_ = createPostPipeline(device_, renderPass_, modules[0], modules[1], feedbackLayout_, false,
                                               "vkCreateGraphicsPipelines depth contour feedback");
        blurPipeline_ = createPostPipeline(device_, renderPass_, modules[0], modules[2], blurLayout_, false,
                                           "vkCreateGraphicsPipelines depth contour blur");
        linesPipeline_ = createPostPipeline(device_, renderPass_, modules[3], modules[4], linesLayout_, true,
                                            "vkCreateGraphicsPipelines depth contour lines");
    } catch (...) {
        for (VkShaderModule module : modules)
            vkDestroyShaderModule(device_, module, nullptr);
        throw;
    }
    // Finished pipelines no longer need their shader modules.
    for (VkShaderModule module : modules)
        vkDestroyShaderModule(device_, module, nullptr);
}

// Builds one image with its view, framebuffer and descriptor set, so that it can be drawn to in
// one pass and sampled in the next. Each handle is written into image as soon as it exists.
void DepthContourPostProcess::createTargetImage(DepthContourImage& image, int32_t width, int32_t height)
{
    // The namespace is spelled out because the member function of the same name would hide the
    // free one.
    kavro_engine::createTargetImage(allocator_, targetFormat_, 1,
                                    VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                    static_cast<uint32_t>(width), static_cast<uint32_t>(height), checkRendererResult,
                                    "vmaCreateImage depth contour post", image.image, image.allocation);
    kavro_engine::createTargetView(device_, image.image, targetFormat_, VK_IMAGE_ASPECT_COLOR_BIT, checkRendererResult,
                                   "vkCreateImageView depth contour post", image.view);

    VkFramebufferCreateInfo framebufferInfo{};
    framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    framebufferInfo.renderPass = renderPass_;
    framebufferInfo.attachmentCount = 1;
    framebufferInfo.pAttachments = &image.view;
    framebufferInfo.width = static_cast<uint32_t>(width);
    framebufferInfo.height = static_cast<uint32_t>(height);
    framebufferInfo.layers = 1;
    checkRendererResult(vkCreateFramebuffer(device_, &framebufferInfo, nullptr, &image.framebuffer),
                        "vkCreateFramebuffer depth contour post");

    const DescriptorAllocation allocation =
        allocateDescriptorSet(descriptorPools_, device_, textureSetLayout_, kPostPoolLabel, kPostSetLabel);
    image.descriptorSet = allocation.set;
    // The pool is kept beside the set, because freeing a set needs the pool it came from.
    image.descriptorPool = allocation.pool;
    VkDescriptorImageInfo descriptorImage{sampler_, image.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = image.descriptorSet;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &descriptorImage;
    vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
}

// Returns at once when the size already fits, which also preserves the image contents that the
// feedback needs. Otherwise the old images are destroyed immediately, so record() retires them
// beforehand when the size differs.
void DepthContourPostProcess::ensureLayerTargets(DepthContourLayerTargets& targets, int32_t width, int32_t height)
{
    if (targets.width == width && targets.height == height && targets.images[0].image != VK_NULL_HANDLE) return;
    destroyLayerTargets(targets);
    // Stored after the destruction, which resets the whole struct.
    targets.width = width;
    targets.height = height;
    for (DepthContourImage& image : targets.images)
        createTargetImage(image, width, height);
}

// Frees in reverse order of creation and skips null handles, so partly built targets can be passed
// too.
void DepthContourPostProcess::destroyLayerTargets(DepthContourLayerTargets& targets)
{
    for (DepthContourImage& image : targets.images) {
        freeDescriptorSet(descriptorPools_, device_, {image.descriptorSet, image.descriptorPool});
        if (image.framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device_, image.framebuffer, nullptr);
        if (image.view != VK_NULL_HANDLE) vkDestroyImageView(device_, image.view, nullptr);
        if (image.image != VK_NULL_HANDLE) vmaDestroyImage(allocator_, image.image, image.allocation);
    }
    // Drops the dead handles together with the remembered step, so nothing is freed twice and no
    // old result is taken for a current one.
    targets = DepthContourLayerTargets{};
}

// The buffer only grows. One made for 600 vertices holds 14400 bytes and also serves 500; 700
// vertices need 16800 bytes and replace it.
void DepthContourPostProcess::ensureLineBuffer(DepthContourLineBuffer& buffer, uint64_t bytes)
{
    if (buffer.buffer != VK_NULL_HANDLE && buffer.capacity >= bytes) return;
    // Destroyed without retiring, because the buffer belongs to one frame slot and the frame that
    // last used that slot is done by the time it is recorded again.
    destroyLineBuffer(buffer);
    // Room for at least one vertex, as Vulkan does not allow a buffer of size zero.
    const uint64_t size = std::max<uint64_t>(bytes, sizeof(ContourLineVertex));
    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = size;
    bufferInfo.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.usage = VMA_MEMORY_USAGE_AUTO;
    // Stays mapped for its whole life and is meant for writing front to back, which is how
    // record() fills it. Reading through this pointer can be very slow.
    allocationInfo.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT | VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
    VmaAllocationInfo allocated{};
    checkRendererResult(
        vmaCreateBuffer(allocator_, &bufferInfo, &allocationInfo, &buffer.buffer, &buffer.allocation, &allocated),
        "vmaCreateBuffer depth contour lines");
    buffer.mapped = allocated.pMappedData;
    buffer.capacity = size;
}

void DepthContourPostProcess::destroyLineBuffer(DepthContourLineBuffer& buffer)
{
    if (buffer.buffer != VK_NULL_HANDLE) vmaDestroyBuffer(allocator_, buffer.buffer, buffer.allocation);
    buffer = DepthContourLineBuffer{};
}

// --- Per frame ---

// The targets' handles wait in the slot's list: the frames that may still sample them are done
// once the window has waited for this slot again.
void DepthContourPostProcess::retireTargets(uint32_t frameSlot, DepthContourLayerTargets& targets)
{
    // The lambda owns a copy of the handles, so the caller's struct can be cleared and refilled at
    // once. It is mutable because destroyLayerTargets() resets its argument.
    retired_.retire(frameSlot, [this, retiring = targets]() mutable { destroyLayerTargets(retiring); });
    targets = DepthContourLayerTargets{};
}

// Creates layer images ahead of time. It fits the size just as record() does, so for the same
// width and height record() finds matching targets and allocates none.
void DepthContourPostProcess::prepareTargets(uint32_t width, uint32_t height, const std::vector<std::string>& layerKeys)
{
    if (feedbackPipeline_ == VK_NULL_HANDLE) return;
    // From now until destroy(), record() keeps the images of layers that are absent from a frame
    // instead of retiring them.
    retainUnusedTargets_ = true;
    const PostTargetSize size = fitPostTargetSize(width, height);
    for (const std::string& key : layerKeys) {
        if (key.empty()) continue;
        ensureLayerTargets(layers_[key], static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
    }
}

// Runs in stages: decide per layer and collect all vertices, upload them once, record the passes,
// then deal with the layers that were not seen. It begins its own render passes, so cmd must be
// recording outside of one.
void DepthContourPostProcess::record(VkCommandBuffer cmd, uint32_t width, uint32_t height, uint32_t frameSlot,
                                     const std::vector<DepthContourLayerInput>& inputs)
{
    if (feedbackPipeline_ == VK_NULL_HANDLE) return;
    const PostTargetSize size = fitPostTargetSize(width, height);
    const int32_t targetWidth = static_cast<int32_t>(size.width);
    const int32_t targetHeight = static_cast<int32_t>(size.height);
    // Has to come before any retireTargets() call below. Afterwards it would also destroy targets
    // retired in this very frame, which other frames may still sample.
    retired_.releaseSlot(frameSlot);
    paramsUniforms_.beginFrameSlot(frameSlot);

    vertices_.clear();
    std::unordered_set<std::string> seen;
    std::vector<WorkItem> work;
    for (const DepthContourLayerInput& input : inputs) {
        // A skipped input does not count as seen, so its layer is treated as unused at the end.
        if (input.layerKey.empty() || input.fieldSet == VK_NULL_HANDLE || input.colorSet == VK_NULL_HANDLE) continue;
        // Noted before the redraw decision, so that a layer which merely keeps its last result is
        // not cleaned up.
        seen.insert(input.layerKey);
        DepthContourLayerTargets& targets = layers_[input.layerKey];
        const bool hasImages = targets.images[0].image != VK_NULL_HANDLE;
        // A new size retires the old images rather than destroying them, since earlier frames may
        // still read them.
        if (hasImages && (targets.width != targetWidth || targets.height != targetHeight))
            retireTargets(frameSlot, targets);
        ensureLayerTargets(targets, targetWidth, targetHeight);

        // Decided only once the targets are settled, because replacing them resets the state it
        // compares with.
        const DepthContourStep step = decideDepthContourStep(targets, input);
        if (!step.redraw) continue; // keeps its last result
        WorkItem item;
        item.input = &input;
        // The pointer stays valid while later layers are inserted: an unordered map does not move
        // its elements when it rehashes.
        item.targets = &targets;
        item.continuous = step.continuous;
        // Images 0 and 1 alternate, so the pass does not sample the image it draws into. The first
        // result goes to 0, the next to 1, then 0 again.
        item.next = targets.hasResult ? 1 - targets.currentIndex : 0;
        // Without a result the field set fills the binding, which must hold a valid set. The step
        // is then not continuous, and the feedback strength is zeroed.
        item.previousSet = targets.hasResult
                               ? targets.images[static_cast<std::size_t>(targets.currentIndex)].descriptorSet
                               : input.fieldSet;
        // All layers share one vertex array. If the first adds 1200 vertices and the second 600,
        // their ranges are (0, 1200) and (1200, 600).
        const std::size_t first = vertices_.size();
        buildContourLines(input, size.width, size.height, vertices_);
        item.firstVertex = static_cast<uint32_t>(first);
        item.vertexCount = static_cast<uint32_t>(vertices_.size() - first);
        work.push_back(item);
    }

    DepthContourLineBuffer& lineBuffer = lineBuffers_[frameSlot % lineBuffers_.size()];
    // Uploaded after all layers have been collected and before any draw is recorded, because
    // growing replaces the buffer that the draws bind.
    if (!vertices_.empty()) {
        const uint64_t bytes = vertices_.size() * sizeof(ContourLineVertex);
        ensureLineBuffer(lineBuffer, bytes);
        std::memcpy(lineBuffer.mapped, vertices_.data(), bytes);
        // Makes the copied bytes visible to the GPU where the memory is not host-coherent.
        checkRendererResult(vmaFlushAllocation(allocator_, lineBuffer.allocation, 0, bytes),
                            "vmaFlushAllocation depth contour lines");
    }

    for (const WorkItem& item : work) {
        recordFeedbackPass(cmd, item, lineBuffer);
        DepthContourLayerTargets& targets = *item.targets;
        const DepthContourLayerInput& input = *item.input;
        // Remembered only for layers that are really drawn, so the next decision compares with the
        // content of the image and not with the last input.
        targets.currentIndex = item.next;
        targets.hasResult = true;
        targets.lastMediaSeconds = input.mediaSeconds;
        targets.lastSequenceKey = input.sequenceKey;
        targets.lastSettingsHash = input.settingsHash;
        targets.lastPalettePreset = input.palettePreset;
        const DepthContourImage& current = targets.images[static_cast<std::size_t>(targets.currentIndex)];
        // Two separable passes: horizontally from the current image into 2, then vertically from 2
        // into 3. The current image stays unblurred for the next frame's feedback.
        recordBlurPass(cmd, current, targets.images[2], targetWidth, targetHeight, 1.0f, 0.0f,
                       kDepthContourHorizontalBlurParameter);
        recordBlurPass(cmd, targets.images[2], targets.images[3], targetWidth, targetHeight, 0.0f, 1.0f,
                       kDepthContourVerticalBlurParameter);
    }

    for (auto entry = layers_.begin(); entry != layers_.end();) {
        if (seen.count(entry->first) != 0) {
            ++entry;
            continue;
        }
        DepthContourLayerTargets& targets = entry->second;
        // Keeps the images but forgets the result: resultFor() returns nothing, and when the layer
        // comes back it is redrawn without feedback from its old image.
        if (retainUnusedTargets_) {
            targets.hasResult = false;
            targets.lastMediaSeconds = 0.0;
            targets.lastSequenceKey = 0;
            targets.lastSettingsHash = 0;
            targets.lastPalettePreset = 0;
            ++entry;
            continue;
        }
        // The handles move to the slot's list before the entry is erased, as erasing alone would
        // lose them.
        retireTargets(frameSlot, targets);
        entry = layers_.erase(entry);
    }
}

// Gives the sharp current image first and its blurred version second. An unknown layer, or one
// without a result, yields an empty value.
DepthContourResult DepthContourPostProcess::resultFor(const std::string& layerKey) const
{
    const auto entry = layers_.find(layerKey);
    if (entry == layers_.end() || !entry->second.hasResult) return {};
    const DepthContourLayerTargets& targets = entry->second;
    return {targets.images[static_cast<std::size_t>(targets.currentIndex)].descriptorSet,
            targets.images[3].descriptorSet, true};
}

void DepthContourPostProcess::recordFeedbackPass(VkCommandBuffer cmd, const WorkItem& item,
                                                 const DepthContourLineBuffer& lineBuffer)
{
    const DepthContourLayerTargets& targets = *item.targets;
    const DepthContourLayerInput& input = *item.input;
    const uint32_t width = static_cast<uint32_t>(targets.width);
    const uint32_t height = static_cast<uint32_t>(targets.height);

    VkClearValue clear{};
    std::copy(std::begin(kDepthContourFeedbackClear), std::end(kDepthContourFeedbackClear), clear.color.float32);
    beginWholePass(cmd, renderPass_, targets.images[static_cast<std::size_t>(item.next)].framebuffer, width, height,
                   clear);

    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, feedbackPipeline_);
    // A copy, so that a break in continuity can switch the feedback off without touching the
    // caller's input.
    DepthContourParams params = input.params;
    if (!item.continuous) params.feedback = 0.0f;
    // Each layer writes its own slice, and the dynamic offset bound below selects it for set 3.
    const UniformSlice uniforms = paramsUniforms_.write(&params, kDepthContourParamsBytes);
    const VkDescriptorSet sets[4] = {input.fieldSet, input.colorSet, item.previousSet, uniforms.set};
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, feedbackLayout_, 0, 4, sets, 1, &uniforms.offset);
    // Three vertices without a buffer cover the whole target.
    vkCmdDraw(cmd, 3, 1, 0, 0);

    // Drawn in the same pass over the feedback image, so the lines become part of what is blurred
    // and of what the next frame feeds back.
    if (item.vertexCount != 0 && lineBuffer.buffer != VK_NULL_HANDLE) {
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &lineBuffer.buffer, &offset);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, linesPipeline_);
        vkCmdDraw(cmd, item.vertexCount, 1, item.firstVertex, 0);
    }
    vkCmdEndRenderPass(cmd);
}

void DepthContourPostProcess::recordBlurPass(VkCommandBuffer cmd, const DepthContourImage& source,
                                             const DepthContourImage& target, int32_t width, int32_t height,
                                             float stepX, float stepY, float parameter)
{
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    beginWholePass(cmd, renderPass_, target.framebuffer, w, h, VkClearValue{});
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, blurPipeline_);
    // Turns a step of one pixel into texture coordinates. At 1280 x 720 the horizontal pass steps
    // by (1/1280, 0) and the vertical one by (0, 1/720).
    const float push[4] = {stepX / static_cast<float>(w), stepY / static_cast<float>(h), parameter, 1.0f};
    vkCmdPushConstants(cmd, blurLayout_, VK_SHADER_STAGE_FRAGMENT_BIT, 0, kDepthContourBlurPushBytes, push);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, blurLayout_, 0, 1, &source.descriptorSet, 0, nullptr);
    vkCmdDraw(cmd, 3, 1, 0, 0);
    vkCmdEndRenderPass(cmd);
}

} // namespace kavro_engine
