// Creation of host-visible, persistently mapped buffers.

#include "vulkan/mapped_buffer.hpp"

namespace kavro_engine {

// Creates a buffer together with its memory in one allocator call and returns both handles with
// the address of the mapping; the caller owns the result.
MappedBuffer createMappedBuffer(VmaAllocator allocator, VkDeviceSize size, VkBufferUsageFlags usage,
                                VmaMemoryUsage memoryUsage, VkResultCheck check, const char* label)
{
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = size;
    bufferInfo.usage = usage;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo allocationInfo{};
    // Asks the allocator to keep the memory mapped, which is what fills pMappedData; memoryUsage
    // has to select host-visible memory for that.
    allocationInfo.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT;
    allocationInfo.usage = memoryUsage;
    MappedBuffer created;
    VmaAllocationInfo mappedInfo{};
    check(vmaCreateBuffer(allocator, &bufferInfo, &allocationInfo, &created.buffer, &created.allocation, &mappedInfo),
          label);
    created.mapped = mappedInfo.pMappedData;
    return created;
}

} // namespace kavro_engine
