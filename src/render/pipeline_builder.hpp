#pragma once

// The one builder of the renderer's graphics pipelines and pipeline layouts: the scene pipelines
// and the depth-contour passes differ only in the fields of a PipelineDescription.

#include <volk.h>

#include <cstdint>
#include <vector>

namespace kavro_engine {

struct VertexInputLayout {
    uint32_t stride = 0;
    std::vector<VkVertexInputAttributeDescription> attributes; // all on binding 0
};

enum class PipelineBlend {
    None,     // written as it is (integer targets, full-screen passes)
    Alpha,    // straight colour over the target; alpha accumulates as coverage
    Additive, // colour added, weighted by its alpha
};

struct PipelineDescription {
    const VertexInputLayout* input = nullptr; // null: no bindings and no attributes
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkCullModeFlags cullMode = VK_CULL_MODE_NONE;
    VkFrontFace frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    bool depthTest = false; // test and write, LESS_OR_EQUAL
    PipelineBlend blend = PipelineBlend::Alpha;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineLayout layout = VK_NULL_HANDLE;
};

VkVertexInputAttributeDescription vertexAttribute(uint32_t location, VkFormat format, uint32_t offset);

// Entry points "main"; viewport and scissor are dynamic. Throws "<label> failed".
VkPipeline createGraphicsPipeline(VkDevice device, VkShaderModule vertex, VkShaderModule fragment,
                                  const PipelineDescription& description, const char* label);

// One push-constant range of pushBytes from offset 0 (none when 0). Throws "<label> failed".
VkPipelineLayout createPipelineLayout(VkDevice device, const std::vector<VkDescriptorSetLayout>& sets,
                                      VkShaderStageFlags pushStages, uint32_t pushBytes, const char* label);

} // namespace kavro_engine
