// The sample-count conversion.

#include "vulkan/sample_count.hpp"

#include "vulkan/vulkan_constants.hpp"

#include <bit>
#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

constexpr uint32_t kMostSamples = 64;

} // namespace

VkSampleCountFlagBits sampleCountBit(uint32_t samples)
{
    if (samples == 0 || samples > kMostSamples || !std::has_single_bit(samples))
        throw std::runtime_error(std::string(kUnsupportedSampleCount) + std::to_string(samples));
    // Vulkan's flag bit for N samples has the value N.
    return static_cast<VkSampleCountFlagBits>(samples);
}

} // namespace kavro_engine
