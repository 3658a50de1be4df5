#pragma once

// One depth-contour layer as the frame preparation made it ready for this frame: its textures, the
// depth frames behind them and, once the post-process ran, its result images. Also the input of
// the post-process built from it.

#include "animation/scene_evaluation_records.hpp"
#include "assets/depth_sequence_runtime.hpp"
#include "render/depth_contour_layer_input.hpp"
#include "render/view_transform.hpp"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kavro_engine {

struct Project;

struct DepthLayerFrame {
    std::string layerId;
    VkDescriptorSet fieldSet = VK_NULL_HANDLE; // depth field texture
    VkDescriptorSet colorSet = VK_NULL_HANDLE; // keyed colour texture, or the white texture
    uint32_t frameIndex = 0;
    uint32_t fieldWidth = 0;
    uint32_t fieldHeight = 0;
    float aspect = 1.0f; // source width / max(source height, 1)
    bool hasColor = false;
    VkDescriptorSet feedbackSet = VK_NULL_HANDLE; // post-process result; null until it was recorded
    VkDescriptorSet blurredSet = VK_NULL_HANDLE;
    std::shared_ptr<const DepthSequenceFrame> frame;         // kept alive until the next preparation
    std::shared_ptr<const DepthSequenceFrame> previousFrame; // one frame period earlier
};

// 64-bit FNV-1a over the 32-bit patterns of the 22 look settings that change the post-process's
// picture (starFeatures as 1.0 or 0.0): a new hash restarts the layer's feedback.
uint64_t depthContourSettingsHash(const DepthContourSettings& settings);

// The post-process input of a prepared layer and its evaluated snapshot; the hole is placed in
// world units and the aspect is the project's.
DepthContourLayerInput makeDepthContourLayerInput(const Project& project, const RenderVisualLayerSnapshot& layer,
                                                  const DepthLayerFrame& prepared);

// The 160-byte fragment block of the scene draw's depth-contour pass: the same look values, with
// the aspect of the viewport and the hole placed on screen by the draw's view (offsets 4 to 32).
DepthContourParams depthContourDrawBlock(const RenderVisualLayerSnapshot& layer, const DepthLayerFrame& prepared,
                                         const DrawView& view);

} // namespace kavro_engine
