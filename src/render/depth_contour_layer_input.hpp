#pragma once

// What the frame preparation hands the depth-contour post-process for one visible layer: the
// feedback shader's push-constant block and the layer's textures, identity and depth frames.

#include "assets/depth_sequence_runtime.hpp"

#include <vulkan/vulkan_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kavro_engine {

// The parameter block of the feedback fragment shader, copied to the GPU byte for byte
// (little-endian f32 unless noted) as a uniform block: 160 bytes exceed the push-constant bytes
// every device offers. The line geometry reads its contour values from the same block.
struct DepthContourParams {
    float mediaSeconds = 0.0f;
    float projectAspect = 1.0f; // project width / height
    float hasColor = 0.0f;      // 1 when the depth frame has a colour image
    float holeSeed = 0.0f;      // the hole's u32 seed times 2^-32
    float holeCenterX = 0.0f;   // hole centre plus layer position
    float holeCenterY = 0.0f;
    float holeWidth = 0.0f; // scaled by the layer's scale
    float holeHeight = 0.0f;
    float holeRotationDegrees = 0.0f;
    float holeRoughness = 0.0f;
    float holeFineRoughness = 0.0f;
    float holeToothAmount = 0.0f;
    float holeEdgeDepth = 0.0f;
    float holeFeather = 0.0f;
    float holeRimShadow = 0.0f;
    float cameraShake = 0.0f;
    float rgbMix = 0.0f;
    float rgbBackgroundCutoff = 0.0f;
    float ambient = 0.0f;
    float contourStrength = 0.0f;
    float contourVariation = 0.0f;
    float contourBreakup = 0.0f;
    float contourEchoes = 0.0f;
    float fieldWarp = 0.0f;
    float fibers = 0.0f;
    float palettePeriod = 0.0f;
    float starFeatures = 0.0f; // 1 or 0
    float kavroMix = 0.0f;
    float fiberColorA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fiberColorB[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float feedback = 0.0f; // the post-process writes 0 when a step is not continuous
    float sourceAspect = 1.0f;
    float inverseFieldWidth = 1.0f;
    float inverseFieldHeight = 1.0f;
};

static_assert(sizeof(DepthContourParams) == 160);
static_assert(offsetof(DepthContourParams, contourStrength) == 76);
static_assert(offsetof(DepthContourParams, fiberColorA) == 112);
static_assert(offsetof(DepthContourParams, fiberColorB) == 128);
static_assert(offsetof(DepthContourParams, feedback) == 144);
static_assert(offsetof(DepthContourParams, inverseFieldHeight) == 156);

struct DepthContourLayerInput {
    std::string layerKey;                      // the visual layer's id
    VkDescriptorSet fieldSet = VK_NULL_HANDLE; // depth field of the current frame (UNORM)
    VkDescriptorSet colorSet = VK_NULL_HANDLE; // colour of the current frame (sRGB), or the white texture
    DepthContourParams params;
    uint64_t sequenceKey = 0;  // the same for every frame of one depth stream
    uint64_t settingsHash = 0; // changes with any depth-contour setting
    int64_t palettePreset = 0;
    double mediaSeconds = 0.0;
    float fps = 24.0f;
    std::shared_ptr<const DepthSequenceFrame> frame;
    std::shared_ptr<const DepthSequenceFrame> previousFrame; // one frame period earlier; may be empty
};

} // namespace kavro_engine
