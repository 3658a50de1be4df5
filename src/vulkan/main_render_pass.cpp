// The main render pass's description and creation.

#include "vulkan/main_render_pass.hpp"

#include "vulkan/sample_count.hpp"

namespace kavro_engine {

namespace {

// Builds a one-subpass render pass in two stages: a plain description of attachments, references
// and dependency, then the Vulkan object made from it. The order in which attachments are appended
// fixes the indices the references use, and the multisampled flag carries the choice of layout
// from the first stage to the second. Each attachment starts from an undefined layout, so its
// earlier contents are dropped; a load operation that keeps them would not work with this helper.
VkAttachmentDescription attachment(VkFormat format, VkSampleCountFlagBits samples, VkAttachmentLoadOp load,
                                   VkAttachmentStoreOp store, VkImageLayout finalLayout)
{
    VkAttachmentDescription description{};
    description.format = format;
    description.samples = samples;
    description.loadOp = load;
    description.storeOp = store;
    // The depth format may carry stencil bits, as VK_FORMAT_D24_UNORM_S8_UINT does, but this pass
    // neither loads nor keeps them.
    description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    description.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    description.finalLayout = finalLayout;
    return description;
}

} // namespace

MainRenderPassDescription describeMainRenderPass(VkFormat colorFormat, VkFormat depthFormat, uint32_t samples,
                                                 VkImageLayout pictureFinalLayout)
{
    MainRenderPassDescription description;
    const VkSampleCountFlagBits sampleBit = sampleCountBit(samples);
    description.multisampled = samples > 1;
    if (description.multisampled) {
        // The multisampled colour is needed only until it is resolved at the end of the subpass,
        // so it is not stored.
        description.attachments.push_back(attachment(colorFormat, sampleBit, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                                     VK_ATTACHMENT_STORE_OP_DONT_CARE,
                                                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
        // Nothing is cleared or loaded here because the resolve overwrites the render area.
        description.attachments.push_back(attachment(colorFormat, VK_SAMPLE_COUNT_1_BIT,
                                                     VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                                                     pictureFinalLayout));
    } else {
        // Without multisampling the colour attachment is itself the picture, so it is both cleared
        // and stored and takes the caller's final layout.
        description.attachments.push_back(attachment(colorFormat, sampleBit, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                                     VK_ATTACHMENT_STORE_OP_STORE, pictureFinalLayout));
    }
    // Depth uses the same sample count as the colour attachment it is drawn with. It is appended
    // last in both cases.
    description.attachments.push_back(attachment(depthFormat, sampleBit, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                                 VK_ATTACHMENT_STORE_OP_DONT_CARE,
                                                 VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL));

    description.colorReference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    // Filled in even without multisampling, when index 1 is the depth attachment, so it may be
    // used only if multisampled is set.
    description.resolveReference = {1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    // The last index is 2 with multisampling and 1 without.
    description.depthReference = {static_cast<uint32_t>(description.attachments.size() - 1),
                                  VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};

    // A reference, so the assignments below write straight into the returned description.
    VkSubpassDependency& dependency = description.dependency;
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstStageMask =
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependency.srcAccessMask = 0;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    return description;
}

// The description must stay alive and unchanged during the call, since the create structures point
// into it. The caller owns the returned pass and destroys it with vkDestroyRenderPass.
VkRenderPass createMainRenderPass(VkDevice device, const MainRenderPassDescription& description, VkResultCheck check,
                                  std::string_view label)
{
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &description.colorReference;
    // A null pointer tells Vulkan that there is no resolve, which keeps the unused reference out
    // of a single-sampled pass.
    subpass.pResolveAttachments = description.multisampled ? &description.resolveReference : nullptr;
    subpass.pDepthStencilAttachment = &description.depthReference;

    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<uint32_t>(description.attachments.size());
    info.pAttachments = description.attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &description.dependency;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    // As check throws on failure, the null handle set above is not returned for a failed creation.
    check(vkCreateRenderPass(device, &info, nullptr, &renderPass), label);
    return renderPass;
}

} // namespace kavro_engine
