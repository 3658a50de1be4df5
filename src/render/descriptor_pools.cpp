// Growing descriptor pools shared by the texture cache and the depth-contour post-process.

#include "render/descriptor_pools.hpp"

#include "vulkan/vulkan_result.hpp"

namespace kavro_engine {

// Hands out descriptor sets from a list of equally sized pools and adds a pool when none has room
// by its own count of live sets. Each allocation returns the set with its pool, and the caller
// needs both to free it. The reference to a new pool points into the vector, so it holds only
// until another pool is added. A failed creation leaves the list as it was.
CountedDescriptorPool& addDescriptorPool(DescriptorPools& pools, VkDevice device, const char* label)
{
    const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, pools.setsPerPool};
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = pools.setsPerPool;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    checkRendererResult(vkCreateDescriptorPool(device, &info, nullptr, &pool), label);
    pools.pools.push_back({pool, 0});
    return pools.pools.back();
}

// Makes at most two attempts. A second pool-full result goes to the result check like any other
// error, so the loop cannot run on.
DescriptorAllocation allocateDescriptorSet(DescriptorPools& pools, VkDevice device, VkDescriptorSetLayout layout,
                                           const char* poolLabel, const char* allocateLabel)
{
    for (int attempt = 0;; ++attempt) {
        CountedDescriptorPool* pool = nullptr;
        for (CountedDescriptorPool& candidate : pools.pools) {
            if (candidate.liveSets >= pools.setsPerPool) continue;
            pool = &candidate;
            break;
        }
        if (pool == nullptr) pool = &addDescriptorPool(pools, device, poolLabel);
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = pool->pool;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        const VkResult result = vkAllocateDescriptorSets(device, &info, &set);
        const bool poolFull = result == VK_ERROR_OUT_OF_POOL_MEMORY || result == VK_ERROR_FRAGMENTED_POOL;
        if (poolFull && attempt == 0) {
            // Filling the count makes the next search pass over this pool. Each set freed later
            // lowers the count by one, which opens the pool to allocation again.
            pool->liveSets = pools.setsPerPool;
            continue;
        }
        checkRendererResult(result, allocateLabel);
        // Counted only after success, so a failed allocation takes up no room.
        ++pool->liveSets;
        return {set, pool->pool};
    }
}

void freeDescriptorSet(DescriptorPools& pools, VkDevice device, const DescriptorAllocation& allocation)
{
    if (allocation.set == VK_NULL_HANDLE) return;
    for (CountedDescriptorPool& entry : pools.pools) {
        if (entry.pool != allocation.pool) continue;
        vkFreeDescriptorSets(device, entry.pool, 1, &allocation.set);
        if (entry.liveSets > 0) --entry.liveSets;
        return;
    }
}

// Every set handed out becomes invalid here, so no pending GPU work may still use one. The list is
// emptied even without a device, and setsPerPool stays.
void destroyDescriptorPools(DescriptorPools& pools, VkDevice device)
{
    if (device != VK_NULL_HANDLE)
        for (const CountedDescriptorPool& pool : pools.pools)
            vkDestroyDescriptorPool(device, pool.pool, nullptr);
    pools.pools.clear();
}

} // namespace kavro_engine
