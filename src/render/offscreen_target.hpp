#pragma once

// Recording on an offscreen render target of the window's main render pass: the picture of a
// thumbnail or a screenshot is drawn into it, resolved when the pass is multisampled, and copied
// into its read-back buffer for the CPU.

#include "vulkan/render_target.hpp"

#include <volk.h>

namespace kavro_engine {

// Makes a copy into the buffer visible to host reads once the work has completed.
void recordHostReadBarrier(VkCommandBuffer commandBuffer, VkBuffer buffer);

// Begins the main render pass on the whole target (colour cleared to transparent black, depth to
// 1) and sets the viewport and scissor to the whole target.
void beginOffscreenPass(VkCommandBuffer commandBuffer, VkRenderPass renderPass, const RenderTarget& target);

// After the pass: makes the single-sampled image (the colour image, or the resolve image with
// multisampling) a transfer source and copies it into the read-back buffer.
void recordOffscreenReadback(VkCommandBuffer commandBuffer, const RenderTarget& target);

} // namespace kavro_engine
