// Fixed-function state of the renderer's graphics pipelines, built from a description.

#include "render/pipeline_builder.hpp"

#include "vulkan/vulkan_result.hpp"

namespace kavro_engine {
namespace {

// Builds pipelines and their layouts by filling Vulkan create-info structs on the stack and
// handing them to the driver. The description supplies what varies, while two shader stages,
// filled polygons, a single colour attachment and subpass 0 are fixed. A layout has to exist
// before the pipeline that names it in its description. Both creation results go through
// checkRendererResult with the caller's label, and the caller owns the returned handles and must
// destroy them.
VkPipelineColorBlendAttachmentState blendState(PipelineBlend blend)
{
    VkPipelineColorBlendAttachmentState attachment{};
    // Set before the early return, because a zero mask would write no channel even with blending
    // off.
    attachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    if (blend == PipelineBlend::None) return attachment;
    attachment.blendEnable = VK_TRUE;
    attachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    attachment.colorBlendOp = VK_BLEND_OP_ADD;
    // Alpha is added unweighted, so coverage builds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    // Colour is weighted by its alpha, so over transparent black the target ends up holding
    // premultiplied colour.
    attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    // Additive keeps the target in full: colour 0.4 at alpha 0.5 over 0.3 gives 0.5.
    const bool additive = blend == PipelineBlend::Additive;
    attachment.dstColorBlendFactor = additive ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    attachment.dstAlphaBlendFactor = additive ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    return attachment;
}

} // namespace

// The second field is the binding number; 0 matches the one binding createGraphicsPipeline
// declares.
VkVertexInputAttributeDescription vertexAttribute(uint32_t location, VkFormat format, uint32_t offset)
{
    return {location, 0, format, offset};
}

// The create info holds only pointers to the local structs, so each of them has to stay in scope
// until vkCreateGraphicsPipelines returns. The attribute array belongs to the caller's input
// layout and must live just as long.
VkPipeline createGraphicsPipeline(VkDevice device, VkShaderModule vertex, VkShaderModule fragment,
                                  const PipelineDescription& d, const char* label)
{
    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;
    stages[1].pName = "main";

    // Filled in even without an input, but attached only when there is one. Without it the vertex
    // shader receives no attributes and has to produce its positions by other means.
    const VkVertexInputBindingDescription binding{0, d.input ? d.input->stride : 0, VK_VERTEX_INPUT_RATE_VERTEX};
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
    // The counts are required although the values are dynamic; the viewport and scissor pointers
    // may then stay null.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = d.cullMode;
    raster.frontFace = d.frontFace;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // Has to match the sample count of the attachments in the subpass.
    multisample.rasterizationSamples = d.samples;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = d.depthTest ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = d.depthTest ? VK_TRUE : VK_FALSE;
    // A fragment at the same depth as the stored one passes, so the later of two coplanar draws
    // wins, and geometry at depth 1 still shows on a target cleared to 1.
    depth.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    depth.maxDepthBounds = 1.0f;
    const VkPipelineColorBlendAttachmentState attachment = blendState(d.blend);
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = 1;
    blend.pAttachments = &attachment;
    // One pipeline then serves targets of any size, but each command buffer must set both before
    // drawing, as beginOffscreenPass does.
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
    info.pDepthStencilState = &depth; // ignored by passes without a depth attachment
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = d.layout;
    info.renderPass = d.renderPass;
    info.subpass = 0;
    VkPipeline pipeline = VK_NULL_HANDLE;
    checkRendererResult(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline), label);
    return pipeline;
}

// The position in the list becomes the set number in the shaders: sets[0] is set 0.
VkPipelineLayout createPipelineLayout(VkDevice device, const std::vector<VkDescriptorSetLayout>& sets,
                                      VkShaderStageFlags pushStages, uint32_t pushBytes, const char* label)
{
    // Vulkan does not allow a range of size 0, so with no push bytes the range is left out below.
    // A size other than 0 has to be a multiple of 4.
    const VkPushConstantRange range{pushStages, 0, pushBytes};
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<uint32_t>(sets.size());
    info.pSetLayouts = sets.empty() ? nullptr : sets.data();
    info.pushConstantRangeCount = pushBytes > 0 ? 1u : 0u;
    info.pPushConstantRanges = pushBytes > 0 ? &range : nullptr;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    checkRendererResult(vkCreatePipelineLayout(device, &info, nullptr, &layout), label);
    return layout;
}

} // namespace kavro_engine
