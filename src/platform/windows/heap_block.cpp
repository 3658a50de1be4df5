// Heap blocks through the C runtime: _msize, and _aligned_malloc's blocks with their own release.

#include "platform/heap_block.hpp"

#include <malloc.h>

namespace kavro_engine {

std::size_t heapBlockBytes(void* block) noexcept
{
    return block ? _msize(block) : 0;
}

void* alignedHeapAllocate(std::size_t size, std::size_t alignment) noexcept
{
    return _aligned_malloc(size == 0 ? 1 : size, alignment);
}

void alignedHeapFree(void* block) noexcept
{
    _aligned_free(block);
}

std::size_t alignedHeapBlockBytes(void* block, std::size_t alignment) noexcept
{
    return block ? _aligned_msize(block, alignment, 0) : 0;
}

} // namespace kavro_engine
