#pragma once

// The main render pass, described once: the window draws its frames in it, and the scene layer
// builds its own pass from the same description, so the renderer's pipelines, made for the
// window's pass, draw in both. Render passes are compatible only when they are identical apart
// from the attachments' layouts and load and store operations; the description is the one place
// that keeps that so.

#include "vulkan/vulkan_result.hpp"

#include <volk.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavro_engine {

// One subpass: colour attachment 0 (with the pass's samples, cleared), with multisampling a
// single-sampled resolve attachment 1, then the depth attachment (cleared, not stored); one
// dependency from outside on the colour output and early fragment tests.
struct MainRenderPassDescription {
    std::vector<VkAttachmentDescription> attachments;
    VkAttachmentReference colorReference{};
    VkAttachmentReference resolveReference{};
    VkAttachmentReference depthReference{};
    bool multisampled = false;
    VkSubpassDependency dependency{};
};

// pictureFinalLayout is the layout the single-sampled picture (the colour attachment, or the resolve
// attachment with multisampling) ends in: present for the window, colour attachment for the layer.
// samples must be a sample count sampleCountBit accepts.
MainRenderPassDescription describeMainRenderPass(VkFormat colorFormat, VkFormat depthFormat, uint32_t samples,
                                                 VkImageLayout pictureFinalLayout);

// Creates the pass; a failure throws through check with label.
VkRenderPass createMainRenderPass(VkDevice device, const MainRenderPassDescription& description, VkResultCheck check,
                                  std::string_view label);

} // namespace kavro_engine
