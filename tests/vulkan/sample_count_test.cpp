// The one sample-count conversion, valid and invalid counts.

#include "vulkan/sample_count.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

TEST(SampleCount, PowersOfTwoUpTo64AreTheirBits)
{
    struct Case {
        uint32_t samples;
        VkSampleCountFlagBits bit;
    };
    const Case cases[] = {{1, VK_SAMPLE_COUNT_1_BIT},  {2, VK_SAMPLE_COUNT_2_BIT},   {4, VK_SAMPLE_COUNT_4_BIT},
                          {8, VK_SAMPLE_COUNT_8_BIT},  {16, VK_SAMPLE_COUNT_16_BIT}, {32, VK_SAMPLE_COUNT_32_BIT},
                          {64, VK_SAMPLE_COUNT_64_BIT}};
    for (const Case& c : cases)
        EXPECT_EQ(sampleCountBit(c.samples), c.bit) << c.samples;
}

// An invalid count is refused, never turned into one sample or an enum value Vulkan does not know:
// either would build a pass and pipelines whose sample counts disagree.
TEST(SampleCount, AnyOtherCountIsRefused)
{
    for (uint32_t samples : {0u, 3u, 5u, 6u, 12u, 128u, 0xFFFFFFFFu}) {
        try {
            sampleCountBit(samples);
            ADD_FAILURE() << samples << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Unsupported Vulkan sample count: " + std::to_string(samples));
        }
    }
}

} // namespace
} // namespace kavro_engine
