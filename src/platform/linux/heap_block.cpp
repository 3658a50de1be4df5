// Heap blocks through glibc: malloc_usable_size, aligned blocks that free() releases, and malloc_trim.

#include "platform/heap_block.hpp"

#include <malloc.h>

#include <cstdlib>

namespace kavro_engine {

std::size_t heapBlockBytes(void* block) noexcept
{
    return block ? malloc_usable_size(block) : 0;
}

void* alignedHeapAllocate(std::size_t size, std::size_t alignment) noexcept
{
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    // aligned_alloc takes a size that is a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded < size) return nullptr;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void alignedHeapFree(void* block) noexcept
{
    std::free(block);
}

std::size_t alignedHeapBlockBytes(void* block, std::size_t) noexcept
{
    return block ? malloc_usable_size(block) : 0;
}

void returnFreeHeapToSystem() noexcept
{
    // glibc keeps freed pages inside each arena (the main one and every thread's); trimming walks them all.
    malloc_trim(0);
}

} // namespace kavro_engine
