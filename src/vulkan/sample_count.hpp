#pragma once

// Sample counts as Vulkan's flag bits: the one conversion for render passes, images and pipelines.

#include <volk.h>

#include <cstdint>

namespace kavro_engine {

// Vulkan's bit for 1, 2, 4, 8, 16, 32 or 64 samples. Any other count is no sample count at all: it
// throws "Unsupported Vulkan sample count: <count>" rather than building a pass, an image or a
// pipeline whose counts disagree.
VkSampleCountFlagBits sampleCountBit(uint32_t samples);

} // namespace kavro_engine
