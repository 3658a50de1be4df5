// Creation of host-visible, persistently mapped buffers.

#include "render/mapped_buffer.hpp"

#include "vulkan/vulkan_result.hpp"

namespace kavro_engine {

// Fills in the Vulkan and VMA descriptions for an exclusively owned, CPU-to-GPU buffer and lets
// VMA create, bind and map it in one call. The result is checked before the mapped pointer is
// handed out, so on failure mapped keeps its previous value.
void createMappedBuffer(VmaAllocator allocator, VkDeviceSize size, VkBufferUsageFlags usage, const char* label,
                        VkBuffer& buffer, VmaAllocation& allocation, void*& mapped)
{
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = size;
    bufferInfo.usage = usage;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT;
    allocationInfo.usage = VMA_MEMORY_USAGE_CPU_TO_GPU;
    VmaAllocationInfo mappedInfo{};
    checkVkResult(vmaCreateBuffer(allocator, &bufferInfo, &allocationInfo, &buffer, &allocation, &mappedInfo), label);
    mapped = mappedInfo.pMappedData;
}

} // namespace kavro_engine
