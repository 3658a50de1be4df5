#pragma once

// A growing set of descriptor pools of combined image samplers: sets come from the first pool
// with room, and a full pool is joined by another of the same size rather than failing the frame.

#include <volk.h>

#include <cstdint>
#include <vector>

namespace kavro_engine {

struct CountedDescriptorPool {
    VkDescriptorPool pool = VK_NULL_HANDLE;
    uint32_t liveSets = 0; // counted here, since a driver need not refuse sets beyond a pool's size
};

struct DescriptorPools {
    uint32_t setsPerPool = 0;
    std::vector<CountedDescriptorPool> pools;
};

struct DescriptorAllocation {
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE; // the pool the set came from, for freeing it
};

// Adds one pool whose sets may be freed one by one; throws "<label> failed".
CountedDescriptorPool& addDescriptorPool(DescriptorPools& pools, VkDevice device, const char* label);

// One set of the layout. A pool that the driver reports full is counted full and the next pool
// (a new one when none has room) is tried once; throws "<allocateLabel> failed" otherwise.
DescriptorAllocation allocateDescriptorSet(DescriptorPools& pools, VkDevice device, VkDescriptorSetLayout layout,
                                           const char* poolLabel, const char* allocateLabel);

// Returns a set to its pool; a pool that is not in the set is left alone.
void freeDescriptorSet(DescriptorPools& pools, VkDevice device, const DescriptorAllocation& allocation);

// Destroys every pool (and with them their sets).
void destroyDescriptorPools(DescriptorPools& pools, VkDevice device);

} // namespace kavro_engine
