// KavroRenderer pipelines: the fixed state shared by every pipeline, the eight builders, the
// preview-pick render pass and the teardown.

#include "render/kavro_renderer.hpp"

#include "render/renderer_result.hpp"
#include "render/spirv_file.hpp"
#include "render/vertex_formats.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_engine {
namespace {

// Both stages of one pipeline; the modules live only while the pipeline is created.
struct ShaderPair {
    VkDevice device = VK_NULL_HANDLE;
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule fragment = VK_NULL_HANDLE;

    explicit ShaderPair(VkDevice owner) : device(owner) {}
    ShaderPair(ShaderPair&& other) noexcept
        : device(other.device), vertex(std::exchange(other.vertex, VK_NULL_HANDLE)),
          fragment(std::exchange(other.fragment, VK_NULL_HANDLE))
    {
    }
    ShaderPair(const ShaderPair&) = delete;
    ShaderPair& operator=(const ShaderPair&) = delete;
    ShaderPair& operator=(ShaderPair&&) = delete;
    ~ShaderPair()
    {
        if (vertex != VK_NULL_HANDLE) vkDestroyShaderModule(device, vertex, nullptr);
        if (fragment != VK_NULL_HANDLE) vkDestroyShaderModule(device, fragment, nullptr);
    }
};

struct VertexInput {
    uint32_t stride = 0;
    std::vector<VkVertexInputAttributeDescription> attributes;
};

struct PipelineDescription {
    const VertexInput* input = nullptr; // null: no bindings and no attributes
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkCullModeFlags cullMode = VK_CULL_MODE_NONE;
    VkFrontFace frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    bool depthTest = false;
    bool blend = true;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineLayout layout = VK_NULL_HANDLE;
};

VkVertexInputAttributeDescription attribute(uint32_t location, VkFormat format, uint32_t offset)
{
    return {location, 0, format, offset};
}

const VertexInput& canvasInput()
{
    static const VertexInput input{sizeof(CanvasVertex),
                                   {attribute(0, VK_FORMAT_R32G32_SFLOAT, 0),
                                    attribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 8),
                                    attribute(2, VK_FORMAT_R32G32_SFLOAT, 24), attribute(3, VK_FORMAT_R32_SFLOAT, 32)}};
    return input;
}

const VertexInput& texturedInput()
{
    static const VertexInput input{sizeof(CanvasVertex),
                                   {attribute(0, VK_FORMAT_R32G32_SFLOAT, 0),
                                    attribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 8),
                                    attribute(2, VK_FORMAT_R32G32_SFLOAT, 24)}};
    return input;
}

const VertexInput& fillInput()
{
    static const VertexInput input{sizeof(FillVertex),
                                   {attribute(0, VK_FORMAT_R32G32B32_SFLOAT, 0),
                                    attribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 12),
                                    attribute(2, VK_FORMAT_R32G32B32A32_SFLOAT, 28),
                                    attribute(3, VK_FORMAT_R32G32_SFLOAT, 44), attribute(4, VK_FORMAT_R32_UINT, 52)}};
    return input;
}

const VertexInput& edgeInput()
{
    static const VertexInput input{sizeof(EdgeVertex),
                                   {attribute(0, VK_FORMAT_R32G32B32_SFLOAT, 0),
                                    attribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 12),
                                    attribute(2, VK_FORMAT_R32G32B32_SFLOAT, 28),
                                    attribute(3, VK_FORMAT_R32_SFLOAT, 40), attribute(4, VK_FORMAT_R32_SFLOAT, 44)}};
    return input;
}

const VertexInput& gizmoInput()
{
    static const VertexInput input{
        sizeof(GizmoVertex),
        {attribute(0, VK_FORMAT_R32G32_SFLOAT, 0), attribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 8)}};
    return input;
}

VkSampleCountFlagBits sampleBits(uint32_t samples)
{
    switch (samples) {
    case 2: return VK_SAMPLE_COUNT_2_BIT;
    case 4: return VK_SAMPLE_COUNT_4_BIT;
    case 8: return VK_SAMPLE_COUNT_8_BIT;
    case 16: return VK_SAMPLE_COUNT_16_BIT;
    default: return VK_SAMPLE_COUNT_1_BIT;
    }
}

VkPipelineLayout createLayout(VkDevice device, const std::vector<VkDescriptorSetLayout>& sets,
                              VkShaderStageFlags pushStages, uint32_t pushSize, const char* label)
{
    VkPushConstantRange range{pushStages, 0, pushSize};
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<uint32_t>(sets.size());
    info.pSetLayouts = sets.data();
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &range;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    checkRendererResult(vkCreatePipelineLayout(device, &info, nullptr, &layout), label);
    return layout;
}

VkPipeline createGraphicsPipeline(VkDevice device, const ShaderPair& shaders, const PipelineDescription& d,
                                  const char* label)
{
    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = shaders.vertex;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = shaders.fragment;
    stages[1].pName = "main";

    VkVertexInputBindingDescription binding{0, d.input ? d.input->stride : 0, VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    if (d.input) {
        vertexInput.vertexBindingDescriptionCount = 1;
        vertexInput.pVertexBindingDescriptions = &binding;
        vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(d.input->attributes.size());
        vertexInput.pVertexAttributeDescriptions = d.input->attributes.data();
    }
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = d.topology;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = d.cullMode;
    raster.frontFace = d.frontFace;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = d.samples;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = d.depthTest ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = d.depthTest ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    depth.maxDepthBounds = 1.0f;
    VkPipelineColorBlendAttachmentState attachment{};
    attachment.blendEnable = d.blend ? VK_TRUE : VK_FALSE;
    attachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    attachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    attachment.colorBlendOp = VK_BLEND_OP_ADD;
    attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    attachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = 1;
    blend.pAttachments = &attachment;
    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = d.layout;
    info.renderPass = d.renderPass;
    info.subpass = 0;
    VkPipeline pipeline = VK_NULL_HANDLE;
    checkRendererResult(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline), label);
    return pipeline;
}

template <typename Handle, typename Destroy> void destroyHandle(VkDevice device, Handle& handle, Destroy destroy)
{
    if (handle != VK_NULL_HANDLE) destroy(device, handle, nullptr);
    handle = VK_NULL_HANDLE;
}

constexpr VkShaderStageFlags kVertexAndFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// Loads both files first, so a missing or malformed file fails before any module exists.
ShaderPair loadShaderPair(KavroRenderer& renderer, std::string_view vertexFile, std::string_view fragmentFile)
{
    const std::vector<uint32_t> vertexCode = loadSpirv(renderer.shaderDirectory / vertexFile);
    const std::vector<uint32_t> fragmentCode = loadSpirv(renderer.shaderDirectory / fragmentFile);
    ShaderPair pair(renderer.device);
    pair.vertex = renderer.createShaderModule(vertexCode);
    pair.fragment = renderer.createShaderModule(fragmentCode);
    return pair;
}

} // namespace

void KavroRenderer::createCanvasPipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kCanvasVertexShader, kCanvasFragmentShader);
    canvasLayout = createLayout(device, {}, VK_SHADER_STAGE_VERTEX_BIT, kCanvasPushSize, "vkCreatePipelineLayout");
    PipelineDescription d;
    d.input = &canvasInput();
    d.renderPass = renderPass;
    d.samples = sampleBits(sampleCount);
    d.layout = canvasLayout;
    canvasPipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines");
}

void KavroRenderer::createFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline)
{
    const ShaderPair shaders = loadShaderPair(*this, kFillVertexShader, kFillFragmentShader);
    if (fillLayout == VK_NULL_HANDLE)
        fillLayout = createLayout(device, {}, kVertexAndFragment, kDrawPushSize, "vkCreatePipelineLayout fill");
    PipelineDescription d;
    d.input = &fillInput();
    d.cullMode = doubleSided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    d.frontFace = VK_FRONT_FACE_CLOCKWISE;
    d.depthTest = depthTest;
    d.renderPass = renderPass;
    d.samples = sampleBits(sampleCount);
    d.layout = fillLayout;
    pipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines fill");
}

void KavroRenderer::createModelFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline)
{
    const ShaderPair shaders = loadShaderPair(*this, kFillVertexShader, kModelFillFragmentShader);
    if (modelFillLayout == VK_NULL_HANDLE)
        modelFillLayout = createLayout(device, {textureCache.descriptorSetLayout}, kVertexAndFragment, kDrawPushSize,
                                       "vkCreatePipelineLayout model fill");
    PipelineDescription d;
    d.input = &fillInput();
    d.cullMode = doubleSided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    d.frontFace = VK_FRONT_FACE_CLOCKWISE;
    d.depthTest = depthTest;
    d.renderPass = renderPass;
    d.samples = sampleBits(sampleCount);
    d.layout = modelFillLayout;
    pipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines model fill");
}

void KavroRenderer::createEdgePipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kEdgeVertexShader, kEdgeFragmentShader);
    edgeLayout = createLayout(device, {}, kVertexAndFragment, kDrawPushSize, "vkCreatePipelineLayout edge");
    PipelineDescription d;
    d.input = &edgeInput();
    d.renderPass = renderPass;
    d.samples = sampleBits(sampleCount);
    d.layout = edgeLayout;
    edgePipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines edge");
}

void KavroRenderer::createGizmoPipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kGizmoVertexShader, kGizmoFragmentShader);
    gizmoLayout = createLayout(device, {}, VK_SHADER_STAGE_VERTEX_BIT, kSmallPushSize, "vkCreatePipelineLayout gizmo");
    PipelineDescription d;
    d.input = &gizmoInput();
    d.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    d.renderPass = renderPass;
    d.samples = sampleBits(sampleCount);
    d.layout = gizmoLayout;
    gizmoPipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines gizmo");
}

void KavroRenderer::createTexturePipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kTextureVertexShader, kTextureFragmentShader);
    textureLayout = createLayout(device, {textureCache.descriptorSetLayout}, VK_SHADER_STAGE_VERTEX_BIT, kSmallPushSize,
                                 "vkCreatePipelineLayout texture");
    PipelineDescription d;
    d.input = &texturedInput();
    d.renderPass = renderPass;
    d.samples = sampleBits(sampleCount);
    d.layout = textureLayout;
    texturePipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines texture");
}

void KavroRenderer::createDepthContourPipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kDepthContourVertexShader, kDepthContourFragmentShader);
    depthContourLayout =
        createLayout(device, {textureCache.descriptorSetLayout, textureCache.descriptorSetLayout},
                     VK_SHADER_STAGE_FRAGMENT_BIT, kDrawPushSize, "vkCreatePipelineLayout depth contour");
    PipelineDescription d;
    d.renderPass = renderPass;
    d.samples = sampleBits(sampleCount);
    d.layout = depthContourLayout;
    depthContourPipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines depth contour");
}

void KavroRenderer::createPreviewPickPipeline()
{
    pickDepthFormat = VK_FORMAT_UNDEFINED;
    for (VkFormat candidate : {VK_FORMAT_D32_SFLOAT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D16_UNORM}) {
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(physicalDevice, candidate, &properties);
        if (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) {
            pickDepthFormat = candidate;
            break;
        }
    }
    if (pickDepthFormat == VK_FORMAT_UNDEFINED) throw std::runtime_error(std::string(kNoPickDepthFormatMessage));

    VkAttachmentDescription attachments[2]{};
    attachments[0].format = VK_FORMAT_R32G32B32A32_UINT;
    attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[0].finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    attachments[1].format = pickDepthFormat;
    attachments[1].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[1].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachments[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorRef;
    subpass.pDepthStencilAttachment = &depthRef;
    VkSubpassDependency dependencies[2]{};
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    dependencies[0].dstStageMask =
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    VkRenderPassCreateInfo passInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    passInfo.attachmentCount = 2;
    passInfo.pAttachments = attachments;
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    passInfo.dependencyCount = 2;
    passInfo.pDependencies = dependencies;
    checkRendererResult(vkCreateRenderPass(device, &passInfo, nullptr, &pickRenderPass),
                        "vkCreateRenderPass preview pick");

    const ShaderPair shaders = loadShaderPair(*this, kFillVertexShader, kPickFragmentShader);
    pickLayout = createLayout(device, {}, kVertexAndFragment, kDrawPushSize, "vkCreatePipelineLayout preview pick");
    PipelineDescription d;
    d.input = &fillInput();
    d.frontFace = VK_FRONT_FACE_CLOCKWISE;
    d.depthTest = true;
    d.blend = false; // the target holds unsigned integers
    d.renderPass = pickRenderPass;
    d.layout = pickLayout;
    pickPipeline = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines preview pick");
    d.cullMode = VK_CULL_MODE_BACK_BIT;
    pickPipelineCulled = createGraphicsPipeline(device, shaders, d, "vkCreateGraphicsPipelines preview pick");
}

void KavroRenderer::destroyPipelines()
{
    if (device == VK_NULL_HANDLE) return;
    destroyHandle(device, pickPipeline, vkDestroyPipeline);
    destroyHandle(device, pickPipelineCulled, vkDestroyPipeline);
    destroyHandle(device, pickLayout, vkDestroyPipelineLayout);
    destroyHandle(device, pickRenderPass, vkDestroyRenderPass);
    destroyHandle(device, texturePipeline, vkDestroyPipeline);
    destroyHandle(device, textureLayout, vkDestroyPipelineLayout);
    destroyHandle(device, depthContourPipeline, vkDestroyPipeline);
    destroyHandle(device, depthContourLayout, vkDestroyPipelineLayout);
    destroyHandle(device, fillPipeline, vkDestroyPipeline);
    destroyHandle(device, fillPipelineCulled, vkDestroyPipeline);
    destroyHandle(device, fillLayout, vkDestroyPipelineLayout);
    destroyHandle(device, modelFillPipeline, vkDestroyPipeline);
    destroyHandle(device, modelFillPipelineCulled, vkDestroyPipeline);
    destroyHandle(device, modelFillLayout, vkDestroyPipelineLayout);
    destroyHandle(device, edgePipeline, vkDestroyPipeline);
    destroyHandle(device, edgeLayout, vkDestroyPipelineLayout);
    destroyHandle(device, gizmoPipeline, vkDestroyPipeline);
    destroyHandle(device, gizmoLayout, vkDestroyPipelineLayout);
    destroyHandle(device, canvasPipeline, vkDestroyPipeline);
    destroyHandle(device, canvasLayout, vkDestroyPipelineLayout);
    pickDepthFormat = VK_FORMAT_UNDEFINED;
}

} // namespace kavro_engine
